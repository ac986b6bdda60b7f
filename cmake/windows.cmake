# What the Windows build (cmake/mingw-w64.cmake) adds.

# Boost and nlohmann/json are header-only. Their Debian headers are reached
# through a folder of links, since -I/usr/include would bring glibc's headers in.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(folder boost nlohmann)
  file(CREATE_LINK /usr/include/${folder} ${host_headers}/${folder} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)

# Windows 10 and later; UTF-16 system calls; big objects for Beast's templates.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
add_compile_options(-Wa,-mbig-obj)
# One executable without DLLs beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
set(HALVANE_SYSTEM_LIBS ws2_32 mswsock crypt32 bcrypt iphlpapi secur32 winhttp version
                        shell32 ole32 user32 gdi32 advapi32)

# Manifest (UTF-8 code page, DPI awareness, Windows 10/11) and version resource.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/halvane.rc.in ${CMAKE_BINARY_DIR}/halvane.rc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/halvane.manifest ${CMAKE_BINARY_DIR}/halvane.manifest COPYONLY)
enable_language(RC)
set(HALVANE_EXECUTABLE_RESOURCES ${CMAKE_BINARY_DIR}/halvane.rc)

# Tests run under Wine, each with a time-out, since a hung test would stall the run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/windows/wine-run.sh)
set(HALVANE_TEST_TIMEOUT 300)
include(${CMAKE_CURRENT_LIST_DIR}/windows_msi.cmake)
