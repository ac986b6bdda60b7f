# libFuzzer targets, built with clang only:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHALVANE_FUZZ=ON
#   cmake --build build-fuzz --target fuzzers
# Each target compiles the few sources it exercises, under AddressSanitizer
# and UndefinedBehaviorSanitizer.
add_custom_target(fuzzers)

# halvane_fuzzer(NAME SOURCES file...)
function(halvane_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  add_dependencies(fuzzers ${name})
endfunction()

halvane_fuzzer(form_fuzz SOURCES src/http/form_fuzz.cpp src/http/form.cpp
                                 src/http/request.cpp)
halvane_fuzzer(ini_file_fuzz SOURCES src/config/ini_file_fuzz.cpp src/config/ini_file.cpp)
