# cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch folder> -P product_presets_test.cmake
# Configuring a product preset with the test settings (its defaults, or the development keys and a
# loopback http service given on the command line) fails, and the error says why and how to make
# a test build instead. The check runs before project(), so each configure stops in moments.
include(${SOURCE_DIR}/cmake/product_settings.cmake)
korvane_key_line(test_update_key ${SOURCE_DIR}/tests/fixtures/keys/update.pub)
korvane_key_line(test_catalogue_key ${SOURCE_DIR}/tests/fixtures/keys/catalogue.pub)
set(test_settings -DKORVANE_SERVICE_URL=http://127.0.0.1:8790 -DKORVANE_WEBSITE_URL=https://korvane.example/
                  -DKORVANE_UPDATE_PUBKEY=${test_update_key} -DKORVANE_CATALOGUE_PUBKEY=${test_catalogue_key})

set(failures 0)
foreach(preset windows release)
    foreach(settings default test)
        if(settings STREQUAL "test")
            set(arguments ${test_settings})
            set(reasons "KORVANE_SERVICE_URL \"http://127.0.0.1:8790\" is not an https address"
                        "KORVANE_UPDATE_PUBKEY is the test key of tests/fixtures/keys/update.pub"
                        "KORVANE_CATALOGUE_PUBKEY is the test key of tests/fixtures/keys/catalogue.pub")
        else()
            set(arguments "")
            set(reasons "KORVANE_SERVICE_URL is not set" "KORVANE_UPDATE_PUBKEY is not set"
                        "KORVANE_CATALOGUE_PUBKEY is not set")
        endif()
        set(tree ${WORK_DIR}/${preset}-${settings})
        file(REMOVE_RECURSE ${tree})
        execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} --preset ${preset} ${arguments}
                        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
        file(REMOVE_RECURSE ${tree})
        # CMake wraps its messages: compare with the line breaks and indents taken out.
        string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
        set(name "--preset ${preset} with ${settings} settings")
        if(code EQUAL 0)
            message(STATUS "FAIL ${name}: configured")
            math(EXPR failures "${failures} + 1")
            continue()
        endif()
        foreach(part ${reasons} "This is a product build" "-DKORVANE_TEST_BUILD=ON")
            string(FIND "${said}" "${part}" at)
            if(at EQUAL -1)
                message(STATUS "FAIL ${name}: the error lacks [${part}]:\n${out}${err}")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
        message(STATUS "done ${name}")
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} check(s) failed")
endif()
