# The page, built by Vite and compiled into the program (no file of it is read at run time).
# Every preset builds it into its own binary folder, so presets never race on ui/dist. The
# packages come from `npm ci` in ui/ (scripts/bootstrap).
find_program(KORVANE_NODE node REQUIRED)

set(_page_dir ${CMAKE_BINARY_DIR}/page)
set(_page_cpp ${CMAKE_BINARY_DIR}/generated/page_assets.cpp)
set(_ui ${CMAKE_SOURCE_DIR}/ui)

# The build also writes the built-in catalogue beside the page (ui/scripts/catalogue.mjs), from catalogue/.
file(GLOB_RECURSE _page_inputs CONFIGURE_DEPENDS ${_ui}/src/* ${_ui}/public/* ${CMAKE_SOURCE_DIR}/catalogue/*)
list(APPEND _page_inputs ${_ui}/index.html ${_ui}/vite.config.ts ${_ui}/tsconfig.json ${_ui}/package.json
     ${_ui}/package-lock.json ${_ui}/scripts/catalogue.mjs ${CMAKE_SOURCE_DIR}/cmake/embed_page.mjs)

add_custom_command(
    OUTPUT ${_page_cpp}
    COMMAND ${CMAKE_COMMAND} -E echo "-- page build (vite) into ${_page_dir}"
    COMMAND ${KORVANE_NODE} ${_ui}/node_modules/vite/bin/vite.js build --logLevel warn
            --outDir ${_page_dir} --emptyOutDir
    COMMAND ${KORVANE_NODE} ${CMAKE_SOURCE_DIR}/cmake/embed_page.mjs ${_page_dir} ${_page_cpp}
    DEPENDS ${_page_inputs}
    WORKING_DIRECTORY ${_ui}
    COMMENT "Building and embedding the page"
    VERBATIM)

if(NOT EXISTS ${_ui}/node_modules/vite/bin/vite.js)
    message(WARNING "ui/node_modules is missing: run scripts/bootstrap before building (it runs npm ci)")
endif()

target_sources(korvane_core PRIVATE ${_page_cpp})
