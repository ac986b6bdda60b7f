# halvane_label_tests(LIST LABELS): gives the tests that gtest_discover_tests put in
# the variable LIST these labels. Its own PROPERTIES option splits a list value
# into separate properties, so the labels are set by a file CTest reads after it.
function(halvane_label_tests list labels)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${list}_labels.cmake)
  file(WRITE ${file} "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# halvane_library(NAME DIRS dir... [DEPS lib...] [LIBS target...] [CONCURRENT])
# Builds halvane_NAME from the sources of the named folders (not recursive) and,
# when the folders hold *_test.cpp files, the test binary NAME_tests beside it.
# Files ending in -win32.cpp (tests: -win32_test.cpp) belong to the Windows build,
# -posix.cpp (-posix_test.cpp) to the others;
# *_fuzz.cpp to fuzz targets.
# CONCURRENT labels the tests "concurrent": the ThreadSanitizer build runs those.
function(halvane_library name)
  cmake_parse_arguments(ARG "CONCURRENT" "" "DIRS;DEPS;LIBS" ${ARGN})
  set(sources)
  set(tests)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${found})
      if(f MATCHES "${HALVANE_OTHER_PLATFORM}_test\\.cpp$")
        # a test of the other platform's files
      elseif(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      elseif(f MATCHES "(${HALVANE_OTHER_PLATFORM}|_fuzz|-desktop)\\.cpp$" OR f MATCHES "/main\\.cpp$")
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  add_library(halvane_${name} STATIC ${sources})
  target_include_directories(halvane_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(halvane_${name} PUBLIC HALVANE_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
  foreach(dep ${ARG_DEPS})
    target_link_libraries(halvane_${name} PUBLIC halvane_${dep})
  endforeach()
  target_link_libraries(halvane_${name} PUBLIC ${ARG_LIBS})
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE halvane_${name} halvane_test_support GTest::gmock GTest::gtest_main)
    set(labels "unit;${name}")
    if(ARG_CONCURRENT)
      list(APPEND labels concurrent)
      add_dependencies(concurrent_tests ${name}_tests)
    endif()
    if(HALVANE_TEST_TIMEOUT)
      # Suites named *DesktopTest need a desktop with a notification area: under Wine a
      # virtual X display each (scripts/windows/wine-run.sh), one at a time, since
      # they share Wine's desktop process.
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120 TEST_FILTER "-*DesktopTest.*"
                           TEST_LIST ${name}_tests_found PROPERTIES TIMEOUT ${HALVANE_TEST_TIMEOUT})
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120 TEST_FILTER "*DesktopTest.*"
                           TEST_LIST ${name}_tests_desktop
                           PROPERTIES TIMEOUT ${HALVANE_TEST_TIMEOUT} ENVIRONMENT HALVANE_WINE_DESKTOP=1
                                      RESOURCE_LOCK wine_desktop)
      halvane_label_tests(${name}_tests_desktop "${labels};desktop")
    else()
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_tests_found)
    endif()
    halvane_label_tests(${name}_tests_found "${labels}")
  endif()
endfunction()
