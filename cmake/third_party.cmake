# Libraries from the host's packages, gathered in one interface target.
add_library(korvane_third_party INTERFACE)

if(WIN32)
    # The cross compiler does not search /usr/include; the header-only JSON library is copied
    # into the build tree instead.
    set(_json_dir ${CMAKE_BINARY_DIR}/third_party/include)
    if(NOT EXISTS ${_json_dir}/nlohmann/json.hpp)
        file(COPY /usr/include/nlohmann DESTINATION ${_json_dir})
    endif()
    target_include_directories(korvane_third_party SYSTEM INTERFACE ${_json_dir})
    # libgcrypt checks signatures; linked statically with its error library, which needs Winsock.
    find_library(GCRYPT_STATIC libgcrypt.a REQUIRED)
    find_library(GPG_ERROR_STATIC libgpg-error.a REQUIRED)
    target_link_libraries(korvane_third_party INTERFACE ${GCRYPT_STATIC} ${GPG_ERROR_STATIC} ws2_32)
    target_link_libraries(korvane_third_party INTERFACE advapi32 shell32 user32 ole32 uuid setupapi taskschd)
else()
    find_package(SQLite3 REQUIRED)
    find_package(nlohmann_json 3.10 REQUIRED)
    find_package(Threads REQUIRED)
    find_package(PkgConfig REQUIRED)
    # cpp-httplib: the simulated host's HTTP client and serve mode (Debian builds it as a library).
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    # libgcrypt checks signatures.
    pkg_check_modules(GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
    target_link_libraries(korvane_third_party INTERFACE SQLite::SQLite3 nlohmann_json::nlohmann_json
                                                        Threads::Threads PkgConfig::HTTPLIB PkgConfig::GCRYPT)
endif()
