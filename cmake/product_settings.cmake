# The settings a product build is made with. A product build installs, as administrator, any
# update that verifies with KORVANE_UPDATE_PUBKEY, and trusts any catalogue that verifies with
# KORVANE_CATALOGUE_PUBKEY. The development keys' secret halves are in tests/fixtures/keys for
# everyone to read, and a plain-http service address can be answered by any program on the path
# (on loopback, by any local program listening on the port): with either, anyone could serve a
# "signed" update. Only a test build (KORVANE_TEST_BUILD) may be made with them. A Windows product
# build also needs the release's Authenticode certificate: Smart App Control and SmartScreen block
# or warn about unsigned programs, the installer and its uninstaller among them.
#
# Included by CMakeLists.txt before project(), and by tests/build with `cmake -P`: plain functions
# over strings and files, nothing that needs a compiler.

# korvane_key_line(<out> <file>): the key line of a minisign public key file (the line after the
# "untrusted comment:" line), or "" when the file has none.
function(korvane_key_line out file)
    set(line "")
    if(EXISTS "${file}")
        file(STRINGS "${file}" candidates REGEX "^RW")
        if(candidates)
            list(GET candidates 0 line)
            string(STRIP "${line}" line)
        endif()
    endif()
    set(${out} "${line}" PARENT_SCOPE)
endfunction()

# korvane_fixture_key_files(<out> <folder>): the test fixtures' public key files, sorted.
function(korvane_fixture_key_files out folder)
    file(GLOB files "${folder}/*.pub")
    list(SORT files)
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

# korvane_fixture_key_in_use(<out> <folder> <key>...): the name of the fixture file whose key is
# one of <key>..., or "" when none is.
function(korvane_fixture_key_in_use out folder)
    korvane_fixture_key_files(files "${folder}")
    set(found "")
    foreach(file IN LISTS files)
        korvane_key_line(fixture "${file}")
        if(fixture STREQUAL "")
            continue()
        endif()
        foreach(key IN LISTS ARGN)
            if(key STREQUAL fixture)
                get_filename_component(found "${file}" NAME)
                break()
            endif()
        endforeach()
        if(NOT found STREQUAL "")
            break()
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# korvane_product_settings_problems(<out>
#     SERVICE_URL <url> WEBSITE_URL <url> UPDATE_PUBKEY <key> CATALOGUE_PUBKEY <key>
#     FIXTURE_KEYS <folder>)
# Sets <out> to the list of reasons these settings cannot make a product build, each one sentence;
# an empty list when they can.
function(korvane_product_settings_problems out)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SERVICE_URL;WEBSITE_URL;UPDATE_PUBKEY;CATALOGUE_PUBKEY;FIXTURE_KEYS" "")
    set(problems "")

    foreach(setting SERVICE_URL WEBSITE_URL)
        set(url "${arg_${setting}}")
        string(TOLOWER "${url}" lowered)
        if(url STREQUAL "")
            list(APPEND problems "KORVANE_${setting} is not set")
        elseif(NOT lowered MATCHES "^https://[^/?#@ ]+")
            list(APPEND problems "KORVANE_${setting} \"${url}\" is not an https address")
        endif()
    endforeach()

    set(keys_usable TRUE)
    foreach(setting UPDATE_PUBKEY CATALOGUE_PUBKEY)
        set(key "${arg_${setting}}")
        if(key STREQUAL "")
            list(APPEND problems "KORVANE_${setting} is not set")
            set(keys_usable FALSE)
        elseif(NOT key MATCHES "^RW[A-Za-z0-9+/]+$")
            # A minisign key line: "RW" and the Base64 of the algorithm, key id and key (56 characters).
            list(APPEND problems "KORVANE_${setting} \"${key}\" is not a minisign public key line (the line that starts with RW)")
            set(keys_usable FALSE)
        else()
            string(LENGTH "${key}" length)
            if(NOT length EQUAL 56)
                list(APPEND problems "KORVANE_${setting} \"${key}\" is not a minisign public key line (56 characters, not ${length})")
                set(keys_usable FALSE)
            endif()
        endif()
    endforeach()

    if(keys_usable)
        if(arg_UPDATE_PUBKEY STREQUAL arg_CATALOGUE_PUBKEY)
            list(APPEND problems "KORVANE_UPDATE_PUBKEY and KORVANE_CATALOGUE_PUBKEY are the same key: updates and the catalogue must be signed with different keys")
        endif()
        foreach(setting UPDATE_PUBKEY CATALOGUE_PUBKEY)
            korvane_fixture_key_in_use(fixture "${arg_FIXTURE_KEYS}" "${arg_${setting}}")
            if(NOT fixture STREQUAL "")
                list(APPEND problems "KORVANE_${setting} is the test key of tests/fixtures/keys/${fixture}, whose secret key is in the repository")
            endif()
        endforeach()
    endif()

    set(${out} "${problems}" PARENT_SCOPE)
endfunction()

# korvane_toolchain_targets_windows(<out> <toolchain file>): whether a build configured with this
# toolchain file (or with none, "") makes Windows programs. Known before project() has loaded the
# toolchain: a CMAKE_SYSTEM_NAME given on the command line, the toolchain file's own
# set(CMAKE_SYSTEM_NAME Windows), or a Windows host building for itself.
function(korvane_toolchain_targets_windows out toolchain)
    set(windows FALSE)
    if(DEFINED CMAKE_SYSTEM_NAME)
        if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
            set(windows TRUE)
        endif()
    elseif(NOT toolchain STREQUAL "")
        if(EXISTS "${toolchain}")
            file(STRINGS "${toolchain}" lines REGEX "^[ \t]*set[ \t]*\\([ \t]*CMAKE_SYSTEM_NAME[ \t]+\"?Windows\"?[ \t]*\\)")
            if(lines)
                set(windows TRUE)
            endif()
        endif()
    elseif(CMAKE_HOST_WIN32)
        set(windows TRUE)
    endif()
    set(${out} ${windows} PARENT_SCOPE)
endfunction()

# korvane_signing_settings_problems(<out>
#     CERT <file> KEY <file> PASSWORD_FILE <file> TIMESTAMP_URL <url> OSSLSIGNCODE <program>)
# Sets <out> to the reasons these Authenticode settings cannot sign a Windows product build, each
# one sentence; an empty list when they can. CERT is a PKCS#12 file (.pfx, .p12) that holds the
# certificate chain and its key, or a certificate file (PEM or DER) whose private key is KEY.
# PASSWORD_FILE (optional) holds the password of the PKCS#12 file or of the key. TIMESTAMP_URL
# (optional) is an RFC 3161 time-stamp server; http is usual for them, their answers are signed.
function(korvane_signing_settings_problems out)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "CERT;KEY;PASSWORD_FILE;TIMESTAMP_URL;OSSLSIGNCODE" "")
    # Read through "${...}": an unset argument must read as "", never as the variable's name.
    set(cert "${arg_CERT}")
    set(key "${arg_KEY}")
    set(password_file "${arg_PASSWORD_FILE}")
    set(timestamp_url "${arg_TIMESTAMP_URL}")
    set(osslsigncode "${arg_OSSLSIGNCODE}")
    set(problems "")

    if(osslsigncode STREQUAL "" OR osslsigncode MATCHES "-NOTFOUND$")
        list(APPEND problems "osslsigncode, which signs the programs, was not found (scripts/bootstrap installs it)")
    endif()

    string(TOLOWER "${cert}" cert_lowered)
    if(cert STREQUAL "")
        list(APPEND problems "KORVANE_SIGN_CERT is not set")
    elseif(NOT EXISTS "${cert}" OR IS_DIRECTORY "${cert}")
        list(APPEND problems "KORVANE_SIGN_CERT \"${cert}\" is not a file")
    elseif(cert_lowered MATCHES "\\.(pfx|p12)$")
        if(NOT key STREQUAL "")
            list(APPEND problems "KORVANE_SIGN_KEY is set, but KORVANE_SIGN_CERT \"${cert}\" is a PKCS#12 file, which holds the key itself: leave KORVANE_SIGN_KEY empty")
        endif()
    elseif(key STREQUAL "")
        list(APPEND problems "KORVANE_SIGN_KEY is not set, and KORVANE_SIGN_CERT \"${cert}\" is a certificate file without its private key")
    elseif(NOT EXISTS "${key}" OR IS_DIRECTORY "${key}")
        list(APPEND problems "KORVANE_SIGN_KEY \"${key}\" is not a file")
    endif()

    if(NOT password_file STREQUAL "" AND (NOT EXISTS "${password_file}" OR IS_DIRECTORY "${password_file}"))
        list(APPEND problems "KORVANE_SIGN_PASSWORD_FILE \"${password_file}\" is not a file")
    endif()

    string(TOLOWER "${timestamp_url}" timestamp_lowered)
    if(NOT timestamp_url STREQUAL "" AND NOT timestamp_lowered MATCHES "^https?://[^/?#@ ]+")
        list(APPEND problems "KORVANE_SIGN_TIMESTAMP_URL \"${timestamp_url}\" is not an http or https address")
    endif()

    set(${out} "${problems}" PARENT_SCOPE)
endfunction()

# korvane_product_settings_message(<out> <problems>): the whole configure error for <problems>.
function(korvane_product_settings_message out problems)
    set(text "This is a product build (KORVANE_TEST_BUILD is OFF), and its settings cannot ship:\n")
    foreach(problem IN LISTS problems)
        string(APPEND text "  - ${problem}.\n")
    endforeach()
    string(APPEND text
        "A product build needs https addresses for KORVANE_SERVICE_URL and KORVANE_WEBSITE_URL, and "
        "KORVANE_UPDATE_PUBKEY and KORVANE_CATALOGUE_PUBKEY set to the release's two minisign public "
        "key lines, which differ from each other and from the test keys of tests/fixtures/keys.\n"
        "A Windows product build also signs korvane.exe, korvane.com, its uninstaller and "
        "KorvaneSetup.exe (Authenticode, with osslsigncode): KORVANE_SIGN_CERT names the release's "
        "certificate, a PKCS#12 file (.pfx, .p12) or a certificate file whose private key is "
        "KORVANE_SIGN_KEY; KORVANE_SIGN_PASSWORD_FILE may hold their password and "
        "KORVANE_SIGN_TIMESTAMP_URL an RFC 3161 time-stamp server.\n"
        "For development and tests, configure a test build instead: a test preset (dev, run, "
        "windows-ci, windows-test, sanitize, tsan), or -DKORVANE_TEST_BUILD=ON, which allows the "
        "test keys and a loopback http address and says so in `korvane --version`.")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# korvane_configure_settings(<fixture key folder>): the settings' cache variables, with the test
# defaults in a test build, and the configure error of a product build that cannot ship. Sets
# KORVANE_BUILD_TEST_LABEL: what `korvane --version` adds in brackets ("" in a product build).
function(korvane_configure_settings fixture_keys)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fixture_keys}/update.pub ${fixture_keys}/catalogue.pub)
    set(default_SERVICE_URL "")
    set(default_WEBSITE_URL "")
    set(default_UPDATE_PUBKEY "")
    set(default_CATALOGUE_PUBKEY "")
    if(KORVANE_TEST_BUILD)
        set(default_SERVICE_URL "http://127.0.0.1:8790")
        set(default_WEBSITE_URL "http://127.0.0.1:8790/")
        korvane_key_line(default_UPDATE_PUBKEY ${fixture_keys}/update.pub)
        korvane_key_line(default_CATALOGUE_PUBKEY ${fixture_keys}/catalogue.pub)
    endif()
    set(KORVANE_SERVICE_URL "${default_SERVICE_URL}" CACHE STRING "Base address of the web service (https)")
    set(KORVANE_WEBSITE_URL "${default_WEBSITE_URL}" CACHE STRING "Address of the product's website (https)")
    set(KORVANE_APP_ID "com.korvane.app" CACHE STRING "Reverse-domain application identifier")
    set(KORVANE_UPDATE_PUBKEY "${default_UPDATE_PUBKEY}" CACHE STRING "minisign public key line that signs updates")
    set(KORVANE_CATALOGUE_PUBKEY "${default_CATALOGUE_PUBKEY}" CACHE STRING
        "minisign public key line that signs the tweak catalogue")

    # The Authenticode settings of a Windows build (cmake/signing.cmake signs with them). A test
    # build signs with a certificate of its own, made in the build tree, and ignores them.
    korvane_toolchain_targets_windows(targets_windows "${CMAKE_TOOLCHAIN_FILE}")
    if(targets_windows)
        set(KORVANE_SIGN_CERT "" CACHE FILEPATH
            "Authenticode certificate of a product build: a PKCS#12 file (.pfx, .p12), or a certificate file with KORVANE_SIGN_KEY")
        set(KORVANE_SIGN_KEY "" CACHE FILEPATH "Private key of KORVANE_SIGN_CERT when that is not a PKCS#12 file")
        set(KORVANE_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of KORVANE_SIGN_CERT or KORVANE_SIGN_KEY (optional)")
        set(KORVANE_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures (optional)")
        find_program(KORVANE_OSSLSIGNCODE osslsigncode)
    endif()

    if(NOT KORVANE_TEST_BUILD)
        korvane_product_settings_problems(problems
            SERVICE_URL "${KORVANE_SERVICE_URL}" WEBSITE_URL "${KORVANE_WEBSITE_URL}"
            UPDATE_PUBKEY "${KORVANE_UPDATE_PUBKEY}" CATALOGUE_PUBKEY "${KORVANE_CATALOGUE_PUBKEY}"
            FIXTURE_KEYS ${fixture_keys})
        if(targets_windows)
            korvane_signing_settings_problems(signing_problems
                CERT "${KORVANE_SIGN_CERT}" KEY "${KORVANE_SIGN_KEY}" PASSWORD_FILE "${KORVANE_SIGN_PASSWORD_FILE}"
                TIMESTAMP_URL "${KORVANE_SIGN_TIMESTAMP_URL}" OSSLSIGNCODE "${KORVANE_OSSLSIGNCODE}")
            list(APPEND problems ${signing_problems})
            if(NOT signing_problems AND KORVANE_SIGN_TIMESTAMP_URL STREQUAL "")
                message(WARNING "KORVANE_SIGN_TIMESTAMP_URL is not set: the signatures carry no time stamp and stop "
                                "verifying when the certificate expires.")
            endif()
        endif()
        if(problems)
            korvane_product_settings_message(text "${problems}")
            message(FATAL_ERROR "${text}")
        endif()
        set(KORVANE_BUILD_TEST_LABEL "" PARENT_SCOPE)
        return()
    endif()

    # A tree first configured as a product build and then switched to a test build takes the test
    # defaults for what was left empty.
    foreach(setting SERVICE_URL WEBSITE_URL UPDATE_PUBKEY CATALOGUE_PUBKEY)
        if("${KORVANE_${setting}}" STREQUAL "")
            get_property(help CACHE KORVANE_${setting} PROPERTY HELPSTRING)
            set(KORVANE_${setting} "${default_${setting}}" CACHE STRING "${help}" FORCE)
        endif()
    endforeach()
    korvane_fixture_key_in_use(fixture ${fixture_keys} "${KORVANE_UPDATE_PUBKEY}" "${KORVANE_CATALOGUE_PUBKEY}")
    if(fixture STREQUAL "")
        set(KORVANE_BUILD_TEST_LABEL "test build" PARENT_SCOPE)
    else()
        set(KORVANE_BUILD_TEST_LABEL "test build: development keys" PARENT_SCOPE)
    endif()
endfunction()
