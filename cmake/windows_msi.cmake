# The Windows installer package: halvane-<version>.msi beside the program, built
# by wixl (msitools), and its install test under Wine (label "msi").

find_program(WIXL wixl)
find_program(MSIINFO msiinfo)
if(NOT WIXL OR NOT MSIINFO)
  message(STATUS "wixl or msiinfo not found (Debian: wixl, msitools): no msi target")
  return()
endif()

# Windows Installer compares three fields; the package's version decides
# whether it replaces the one installed.
set(HALVANE_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)
set(HALVANE_MSI ${CMAKE_BINARY_DIR}/halvane-${HALVANE_MSI_VERSION}.msi)
# The same program under a lower version: the test installs it first to see
# the package replace it.
set(earlier_msi ${CMAKE_BINARY_DIR}/msi-test/halvane-earlier.msi)
set(wxs ${CMAKE_SOURCE_DIR}/installer/halvane.wxs)

# The package carries the program without debug information and symbols (a
# twentieth of the size); wixl reads a file's Source relative to its working directory.
set(stage ${CMAKE_BINARY_DIR}/msi-stage)
file(MAKE_DIRECTORY ${stage} ${CMAKE_BINARY_DIR}/msi-test)
add_custom_command(
  OUTPUT ${HALVANE_MSI} ${earlier_msi}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${stage}/halvane.exe $<TARGET_FILE:halvane>
  COMMAND ${WIXL} -a x64 -D Version=${HALVANE_MSI_VERSION} -D Executable=halvane.exe -o ${HALVANE_MSI} ${wxs}
  COMMAND ${WIXL} -a x64 -D Version=0.1.0 -D Executable=halvane.exe -o ${earlier_msi} ${wxs}
  WORKING_DIRECTORY ${stage}
  DEPENDS halvane ${wxs}
  COMMENT "Building halvane-${HALVANE_MSI_VERSION}.msi"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${HALVANE_MSI} ${earlier_msi})

add_test(NAME msi COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows/test-msi.sh ${HALVANE_MSI} ${earlier_msi})
set_tests_properties(msi PROPERTIES LABELS msi TIMEOUT 300)
