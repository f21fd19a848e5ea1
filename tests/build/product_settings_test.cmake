# cmake -DSOURCE_DIR=<source> -P product_settings_test.cmake
# Which settings a product build refuses, and the reason it gives for each.
include(${SOURCE_DIR}/cmake/product_settings.cmake)
set(fixtures ${SOURCE_DIR}/tests/fixtures/keys)
korvane_key_line(test_update_key ${fixtures}/update.pub)
korvane_key_line(test_catalogue_key ${fixtures}/catalogue.pub)
if(NOT test_update_key MATCHES "^RW" OR NOT test_catalogue_key MATCHES "^RW")
    message(FATAL_ERROR "the test keys of ${fixtures} could not be read")
endif()

# Two well-formed key lines that are not the fixtures'.
set(key_a "RWQ0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ")
set(key_b "RWRzyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA9")
set(https "https://api.korvane.example")
set(site "https://korvane.example/")

# name | service | website | update key | catalogue key | the one reason expected ("" = accepted)
set(cases
    "all good|${https}|${site}|${key_a}|${key_b}|"
    "an upper-case scheme is still https|HTTPS://API.KORVANE.EXAMPLE|${site}|${key_a}|${key_b}|"
    "http service|http://127.0.0.1:8790|${site}|${key_a}|${key_b}|KORVANE_SERVICE_URL \"http://127.0.0.1:8790\" is not an https address"
    "http website|${https}|http://korvane.example/|${key_a}|${key_b}|KORVANE_WEBSITE_URL \"http://korvane.example/\" is not an https address"
    "https without a host|https://|${site}|${key_a}|${key_b}|KORVANE_SERVICE_URL \"https://\" is not an https address"
    "service missing||${site}|${key_a}|${key_b}|KORVANE_SERVICE_URL is not set"
    "update key missing|${https}|${site}||${key_b}|KORVANE_UPDATE_PUBKEY is not set"
    "catalogue key missing|${https}|${site}|${key_a}||KORVANE_CATALOGUE_PUBKEY is not set"
    "keys equal|${https}|${site}|${key_a}|${key_a}|KORVANE_UPDATE_PUBKEY and KORVANE_CATALOGUE_PUBKEY are the same key"
    "update key is the test update key|${https}|${site}|${test_update_key}|${key_b}|KORVANE_UPDATE_PUBKEY is the test key of tests/fixtures/keys/update.pub"
    "catalogue key is the test catalogue key|${https}|${site}|${key_a}|${test_catalogue_key}|KORVANE_CATALOGUE_PUBKEY is the test key of tests/fixtures/keys/catalogue.pub"
    "update key is the test catalogue key|${https}|${site}|${test_catalogue_key}|${key_b}|KORVANE_UPDATE_PUBKEY is the test key of tests/fixtures/keys/catalogue.pub"
    "a key that is not a key line|${https}|${site}|untrusted comment: minisign public key|${key_b}|KORVANE_UPDATE_PUBKEY \"untrusted comment: minisign public key\" is not a minisign public key line"
    "a key line cut short|${https}|${site}|RWQ0123456789|${key_b}|KORVANE_UPDATE_PUBKEY \"RWQ0123456789\" is not a minisign public key line")

set(failures 0)
foreach(case IN LISTS cases)
    # Fields by position: an empty one between two bars would vanish from a list.
    set(row "^([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)$")
    if(NOT case MATCHES "${row}")
        message(FATAL_ERROR "malformed case: ${case}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(service "${CMAKE_MATCH_2}")
    set(website "${CMAKE_MATCH_3}")
    set(update "${CMAKE_MATCH_4}")
    set(catalogue "${CMAKE_MATCH_5}")
    set(expected "${CMAKE_MATCH_6}")
    korvane_product_settings_problems(problems
        SERVICE_URL "${service}" WEBSITE_URL "${website}" UPDATE_PUBKEY "${update}" CATALOGUE_PUBKEY "${catalogue}"
        FIXTURE_KEYS ${fixtures})
    list(LENGTH problems count)
    if(expected STREQUAL "")
        set(ok FALSE)
        if(count EQUAL 0)
            set(ok TRUE)
        endif()
    else()
        set(ok FALSE)
        if(count EQUAL 1)
            string(FIND "${problems}" "${expected}" at)
            if(at EQUAL 0)
                set(ok TRUE)
            endif()
        endif()
    endif()
    if(ok)
        message(STATUS "ok   ${name}")
    else()
        message(STATUS "FAIL ${name}: expected [${expected}], got [${problems}]")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

# The Authenticode settings of a Windows product build. The files they name are made here: only
# whether each exists, and which kind of certificate it is by its name, is checked.
set(dir ${CMAKE_CURRENT_BINARY_DIR}/signing-settings)
file(REMOVE_RECURSE ${dir})
foreach(name cert.pem key.pem release.pfx RELEASE.P12 password.txt)
    file(WRITE ${dir}/${name} "${name}\n")
endforeach()
set(tool /usr/bin/osslsigncode)
set(ts http://timestamp.korvane.example/rfc3161)

# name | certificate | key | password file | time-stamp server | osslsigncode | the one reason expected
set(signing_cases
    "a certificate file with its key|${dir}/cert.pem|${dir}/key.pem|||${tool}|"
    "PKCS#12 with a password and a time-stamp server|${dir}/release.pfx||${dir}/password.txt|${ts}|${tool}|"
    "an upper-case .P12 is PKCS#12 too|${dir}/RELEASE.P12||||${tool}|"
    "an https time-stamp server|${dir}/release.pfx|||https://ts.korvane.example|${tool}|"
    "certificate missing||${dir}/key.pem|||${tool}|KORVANE_SIGN_CERT is not set"
    "certificate not there|${dir}/gone.pem|${dir}/key.pem|||${tool}|KORVANE_SIGN_CERT \"${dir}/gone.pem\" is not a file"
    "certificate is a folder|${dir}|${dir}/key.pem|||${tool}|KORVANE_SIGN_CERT \"${dir}\" is not a file"
    "a certificate file without its key|${dir}/cert.pem||||${tool}|KORVANE_SIGN_KEY is not set"
    "key not there|${dir}/cert.pem|${dir}/gone.key|||${tool}|KORVANE_SIGN_KEY \"${dir}/gone.key\" is not a file"
    "PKCS#12 and a key beside it|${dir}/release.pfx|${dir}/key.pem|||${tool}|KORVANE_SIGN_KEY is set, but KORVANE_SIGN_CERT"
    "password file not there|${dir}/release.pfx||${dir}/gone.txt||${tool}|KORVANE_SIGN_PASSWORD_FILE \"${dir}/gone.txt\" is not a file"
    "time-stamp server not an address|${dir}/release.pfx|||timestamp.korvane.example|${tool}|KORVANE_SIGN_TIMESTAMP_URL \"timestamp.korvane.example\" is not an http or https address"
    "osslsigncode not found|${dir}/release.pfx||||KORVANE_OSSLSIGNCODE-NOTFOUND|osslsigncode, which signs the programs, was not found")
foreach(case IN LISTS signing_cases)
    set(row "^([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|([^|]*)$")
    if(NOT case MATCHES "${row}")
        message(FATAL_ERROR "malformed case: ${case}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_7}")
    korvane_signing_settings_problems(problems CERT "${CMAKE_MATCH_2}" KEY "${CMAKE_MATCH_3}"
        PASSWORD_FILE "${CMAKE_MATCH_4}" TIMESTAMP_URL "${CMAKE_MATCH_5}" OSSLSIGNCODE "${CMAKE_MATCH_6}")
    list(LENGTH problems count)
    set(ok FALSE)
    if(expected STREQUAL "")
        if(count EQUAL 0)
            set(ok TRUE)
        endif()
    elseif(count EQUAL 1)
        string(FIND "${problems}" "${expected}" at)
        if(at EQUAL 0)
            set(ok TRUE)
        endif()
    endif()
    if(ok)
        message(STATUS "ok   signing: ${name}")
    else()
        message(STATUS "FAIL signing: ${name}: expected [${expected}], got [${problems}]")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

# Which builds are Windows ones, known before project() loads the toolchain: the signing
# settings are asked of those only.
file(WRITE ${dir}/linux-toolchain.cmake "set(CMAKE_SYSTEM_NAME Linux)\nset(CMAKE_C_COMPILER gcc)\n")
file(WRITE ${dir}/quoted-toolchain.cmake "  set( CMAKE_SYSTEM_NAME \"Windows\" )\n")
# toolchain file | targets Windows
foreach(case "${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake|TRUE" "${dir}/quoted-toolchain.cmake|TRUE"
             "${dir}/linux-toolchain.cmake|FALSE" "|FALSE" "${dir}/gone-toolchain.cmake|FALSE")
    string(REGEX MATCH "^([^|]*)\\|(.*)$" _ "${case}")
    set(toolchain "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    korvane_toolchain_targets_windows(windows "${toolchain}")
    if(windows STREQUAL expected)
        message(STATUS "ok   targets Windows with [${toolchain}]: ${windows}")
    else()
        message(STATUS "FAIL targets Windows with [${toolchain}]: expected ${expected}, got ${windows}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
file(REMOVE_RECURSE ${dir})

# The configure error names every reason and how to make a test build instead.
korvane_product_settings_problems(problems SERVICE_URL "http://127.0.0.1:8790" WEBSITE_URL "${site}"
    UPDATE_PUBKEY "${test_update_key}" CATALOGUE_PUBKEY "${test_catalogue_key}" FIXTURE_KEYS ${fixtures})
korvane_product_settings_message(text "${problems}")
foreach(part "KORVANE_SERVICE_URL \"http://127.0.0.1:8790\" is not an https address"
             "KORVANE_UPDATE_PUBKEY is the test key of tests/fixtures/keys/update.pub"
             "KORVANE_CATALOGUE_PUBKEY is the test key of tests/fixtures/keys/catalogue.pub"
             "KORVANE_SIGN_CERT names the release's certificate"
             "-DKORVANE_TEST_BUILD=ON")
    string(FIND "${text}" "${part}" at)
    if(at EQUAL -1)
        message(STATUS "FAIL the message lacks [${part}]:\n${text}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()
