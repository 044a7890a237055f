# Authenticode signatures of the Windows programs and the installer, where the publisher has a
# certificate: KOVALT_SIGN_PKCS12 (a PKCS#12 file with the key and its certificate) and
# KOVALT_SIGN_PASSWORD_FILE (a file holding its password) sign with osslsigncode (Debian package).
# KOVALT_AUTHENTICODE_COMMAND, followed by files, signs them in place (or does nothing, unsigned).
set(KOVALT_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file of the Authenticode certificate; empty: unsigned")
set(KOVALT_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File with the password of KOVALT_SIGN_PKCS12")
if(KOVALT_SIGN_PKCS12)
    find_program(KOVALT_OSSLSIGNCODE osslsigncode)
    if(NOT KOVALT_OSSLSIGNCODE)
        message(FATAL_ERROR "KOVALT_SIGN_PKCS12 is set but osslsigncode is missing (Debian package osslsigncode)")
    endif()
    if(NOT EXISTS "${KOVALT_SIGN_PKCS12}")
        message(FATAL_ERROR "KOVALT_SIGN_PKCS12: ${KOVALT_SIGN_PKCS12} does not exist")
    endif()
    set(KOVALT_AUTHENTICODE_COMMAND "${CMAKE_COMMAND}" "-DOSSLSIGNCODE=${KOVALT_OSSLSIGNCODE}"
        "-DPKCS12=${KOVALT_SIGN_PKCS12}" "-DPASSWORD_FILE=${KOVALT_SIGN_PASSWORD_FILE}"
        -P "${CMAKE_SOURCE_DIR}/cmake/KovaltSign.cmake")
    message(STATUS "Authenticode: kovalt05.exe, kovalt05-admin.exe and setupkovalt05.exe are signed with ${KOVALT_SIGN_PKCS12}")
else()
    set(KOVALT_AUTHENTICODE_COMMAND "${CMAKE_COMMAND}" -E true)
    message(STATUS "Authenticode: no certificate (KOVALT_SIGN_PKCS12), the Windows programs and the installer are unsigned")
endif()
