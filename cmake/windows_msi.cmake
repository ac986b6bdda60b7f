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

# wixl reads a file's Source relative to its working directory.
add_custom_command(
  OUTPUT ${HALVANE_MSI} ${earlier_msi}
  COMMAND ${WIXL} -a x64 -D Version=${HALVANE_MSI_VERSION} -D Executable=$<TARGET_FILE_NAME:halvane>
          -o ${HALVANE_MSI} ${wxs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/msi-test
  COMMAND ${WIXL} -a x64 -D Version=0.1.0 -D Executable=$<TARGET_FILE_NAME:halvane> -o ${earlier_msi} ${wxs}
  WORKING_DIRECTORY $<TARGET_FILE_DIR:halvane>
  DEPENDS halvane ${wxs}
  COMMENT "Building halvane-${HALVANE_MSI_VERSION}.msi"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${HALVANE_MSI} ${earlier_msi})

add_test(NAME msi COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows/test-msi.sh ${HALVANE_MSI} ${earlier_msi})
set_tests_properties(msi PROPERTIES LABELS msi TIMEOUT 300)
