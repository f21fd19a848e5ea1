# Signs one Windows program in place with Authenticode (osslsigncode). Not run directly: the build
# tree's signing/sign.cmake sets the settings below and includes this file, and is run as
#
#   cmake -DFILE=<program> [-DDESCRIPTION=<name shown by Windows>] -P <build>/signing/sign.cmake
#
# after a program is linked, and by makensis for the installer and for the uninstaller it packs.
# Settings: KORVANE_OSSLSIGNCODE, KORVANE_SIGN_CERT (PKCS#12 when it ends in .pfx or .p12),
# KORVANE_SIGN_KEY, KORVANE_SIGN_PASSWORD_FILE, KORVANE_SIGN_TIMESTAMP_URL, KORVANE_SIGN_INFO_URL.
if(NOT DEFINED FILE OR NOT EXISTS "${FILE}")
    message(FATAL_ERROR "sign: no program to sign (FILE=\"${FILE}\")")
endif()
if(NOT DEFINED DESCRIPTION OR DESCRIPTION STREQUAL "")
    set(DESCRIPTION "Korvane")
endif()

set(arguments sign -h sha256 -n "${DESCRIPTION}")
if(NOT KORVANE_SIGN_INFO_URL STREQUAL "")
    list(APPEND arguments -i "${KORVANE_SIGN_INFO_URL}")
endif()
string(TOLOWER "${KORVANE_SIGN_CERT}" cert_lowered)
if(cert_lowered MATCHES "\\.(pfx|p12)$")
    list(APPEND arguments -pkcs12 "${KORVANE_SIGN_CERT}")
else()
    list(APPEND arguments -certs "${KORVANE_SIGN_CERT}" -key "${KORVANE_SIGN_KEY}")
endif()
if(NOT KORVANE_SIGN_PASSWORD_FILE STREQUAL "")
    list(APPEND arguments -readpass "${KORVANE_SIGN_PASSWORD_FILE}")
endif()
if(NOT KORVANE_SIGN_TIMESTAMP_URL STREQUAL "")
    list(APPEND arguments -ts "${KORVANE_SIGN_TIMESTAMP_URL}")
endif()

# osslsigncode writes a new file; the signed copy replaces the program only once it is whole.
set(signed "${FILE}.signing")
file(REMOVE "${signed}")
execute_process(COMMAND "${KORVANE_OSSLSIGNCODE}" ${arguments} -in "${FILE}" -out "${signed}"
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT code EQUAL 0 OR NOT EXISTS "${signed}")
    file(REMOVE "${signed}")
    message(FATAL_ERROR "sign: osslsigncode could not sign ${FILE} (exit ${code}):\n${output}")
endif()
file(CHMOD "${signed}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                        WORLD_READ WORLD_EXECUTE)
file(RENAME "${signed}" "${FILE}")
