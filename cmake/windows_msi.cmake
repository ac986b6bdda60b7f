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
# With a code-signing certificate configured, the program is signed before the
# package takes it in, and then each package.
set(stage ${CMAKE_BINARY_DIR}/msi-stage)
file(MAKE_DIRECTORY ${stage} ${CMAKE_BINARY_DIR}/msi-test)
include(${CMAKE_CURRENT_LIST_DIR}/windows_signing.cmake)
halvane_sign_commands(sign_program ${stage}/halvane.exe)
halvane_sign_commands(sign_msi ${HALVANE_MSI})
halvane_sign_commands(sign_earlier_msi ${earlier_msi})
add_custom_command(
  OUTPUT ${HALVANE_MSI} ${earlier_msi}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${stage}/halvane.exe $<TARGET_FILE:halvane>
  ${sign_program}
  COMMAND ${WIXL} -a x64 -D Version=${HALVANE_MSI_VERSION} -D Executable=halvane.exe -o ${HALVANE_MSI} ${wxs}
  ${sign_msi}
  COMMAND ${WIXL} -a x64 -D Version=0.1.0 -D Executable=halvane.exe -o ${earlier_msi} ${wxs}
  ${sign_earlier_msi}
  WORKING_DIRECTORY ${stage}
  DEPENDS halvane ${wxs} ${HALVANE_SIGN_DEPENDS}
  COMMENT "Building halvane-${HALVANE_MSI_VERSION}.msi"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${HALVANE_MSI} ${earlier_msi})

add_test(NAME msi COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows/test-msi.sh ${HALVANE_MSI} ${earlier_msi})
# An administrator's rollout: settings as properties and by group policy, the
# hosts entries, the upgrade, the removal; the installed program's signature
# when HALVANE_SIGN_VERIFY_CA names the root to check it against.
set(HALVANE_SIGN_VERIFY_CA "" CACHE FILEPATH "root certificate the deploy test verifies the signature against")
add_test(NAME msi_deploy COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows/test-deploy.sh ${HALVANE_MSI}
                                 ${earlier_msi} ${HALVANE_SIGN_VERIFY_CA})
# The installer and the group-policy template carry every setting of the program.
add_test(NAME msi_settings COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/windows/check_installer_settings.py
                                   ${CMAKE_SOURCE_DIR})
set_tests_properties(msi msi_deploy msi_settings PROPERTIES LABELS msi TIMEOUT 300)
