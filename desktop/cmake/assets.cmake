# tovrel_asset_table(<target> <folder> <function> [DEPENDS files...])
# Packs <folder> into a static library whose function <function>() returns its AssetTable.
function(tovrel_asset_table target folder function)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${function}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND embed_assets ${folder} ${out} ${function}
    DEPENDS embed_assets ${ARG_DEPENDS}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_link_libraries(${target} PUBLIC tovrel_host)
endfunction()

set(TOVREL_REPO_DIR ${CMAKE_CURRENT_SOURCE_DIR}/..)
file(GLOB_RECURSE TOVREL_WEB_SOURCES CONFIGURE_DEPENDS
  ${TOVREL_REPO_DIR}/src/* ${TOVREL_REPO_DIR}/public/*)
set(web_stamp ${CMAKE_CURRENT_BINARY_DIR}/web-build.stamp)
if(TOVREL_WEB_BUILD)
  add_custom_command(
    OUTPUT ${web_stamp}
    COMMAND npm run --silent build
    COMMAND ${CMAKE_COMMAND} -E touch ${web_stamp}
    WORKING_DIRECTORY ${TOVREL_REPO_DIR}
    DEPENDS ${TOVREL_WEB_SOURCES} ${TOVREL_REPO_DIR}/index.html ${TOVREL_REPO_DIR}/package.json
            ${TOVREL_REPO_DIR}/vite.config.ts
    COMMENT "Building the web client"
    VERBATIM)
else()
  # Embeds the dist/ that another build made: packed again whenever that build changes it.
  file(GLOB_RECURSE TOVREL_DIST_FILES CONFIGURE_DEPENDS ${TOVREL_DIST_DIR}/*)
  add_custom_command(OUTPUT ${web_stamp} COMMAND ${CMAKE_COMMAND} -E touch ${web_stamp}
    DEPENDS ${TOVREL_DIST_FILES} VERBATIM)
endif()

tovrel_asset_table(tovrel_assets ${TOVREL_DIST_DIR} tovrel_embedded_assets DEPENDS ${web_stamp})
