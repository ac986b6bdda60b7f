# Authenticode signatures with osslsigncode, made when a code-signing
# certificate and its key are configured (cache variables, or the environment
# variables of the same names when the cache holds none):
#   HALVANE_SIGN_CERT           the certificate, PEM, followed by any intermediates
#   HALVANE_SIGN_KEY            its private key, PEM or DER, unencrypted
#   HALVANE_SIGN_TIMESTAMP_URL  optional RFC 3161 time-stamping server
# halvane_sign_commands(OUT file) sets OUT to the COMMAND arguments of an
# add_custom_command that sign `file` in place; empty when signing is off.
# HALVANE_SIGN_DEPENDS lists the files a signature depends on.

foreach(var HALVANE_SIGN_CERT HALVANE_SIGN_KEY HALVANE_SIGN_TIMESTAMP_URL)
  if(NOT ${var} AND DEFINED ENV{${var}})
    set(${var} "$ENV{${var}}" CACHE STRING "" FORCE)
  endif()
  set(${var} "${${var}}" CACHE STRING "code signing: see cmake/windows_signing.cmake")
endforeach()

set(HALVANE_SIGN_DEPENDS)
set(HALVANE_SIGNING OFF)
if(HALVANE_SIGN_CERT OR HALVANE_SIGN_KEY)
  if(NOT HALVANE_SIGN_CERT OR NOT HALVANE_SIGN_KEY)
    message(FATAL_ERROR "code signing needs both HALVANE_SIGN_CERT and HALVANE_SIGN_KEY")
  endif()
  find_program(OSSLSIGNCODE osslsigncode)
  if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR "code signing is configured but osslsigncode is not installed (Debian: osslsigncode)")
  endif()
  set(HALVANE_SIGNING ON)
  set(HALVANE_SIGN_DEPENDS ${HALVANE_SIGN_CERT} ${HALVANE_SIGN_KEY})
  message(STATUS "Signing halvane.exe and the MSI with ${HALVANE_SIGN_CERT}")
endif()

function(halvane_sign_commands out file)
  if(NOT HALVANE_SIGNING)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(timestamp)
  if(HALVANE_SIGN_TIMESTAMP_URL)
    set(timestamp -ts ${HALVANE_SIGN_TIMESTAMP_URL})
  endif()
  # osslsigncode writes a new file; the signed one then takes the old one's place.
  set(${out}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${file}.signed
      COMMAND ${OSSLSIGNCODE} sign -certs ${HALVANE_SIGN_CERT} -key ${HALVANE_SIGN_KEY} -h sha256
              -n halvane ${timestamp} -in ${file} -out ${file}.signed
      COMMAND ${CMAKE_COMMAND} -E rename ${file}.signed ${file}
      PARENT_SCOPE)
endfunction()
