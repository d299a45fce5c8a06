# The browser build (emcmake): talvo_web is the game with the web backend,
# written as site/talvo.{js,wasm}, and site/talvo.data with the sounds and the
# fonts cut to what the Korean texts need. tools/build-web drives it and
# finishes the site (page, manifest, icons, service worker).
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/backend/web/*.cpp)
add_library(engine_web STATIC EXCLUDE_FROM_ALL ${WEB_SOURCES})
target_link_libraries(engine_web PUBLIC engine_gl engine)

set(TALVO_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_ASSETS ${CMAKE_BINARY_DIR}/web-assets)
file(GLOB WEB_SOUNDS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sounds/*)
file(GLOB WEB_FONTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fonts/*.ttf)
# One file the page fetches itself from its head (tools/web-data): the game
# starts without it, and its first frame waits for it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${TALVO_SITE}/talvo.data
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/subset-fonts ${WEB_ASSETS}/fonts
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TALVO_SITE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web-data ${TALVO_SITE}/talvo.data
          ${CMAKE_SOURCE_DIR}/assets/sounds=/assets/sounds ${WEB_ASSETS}/fonts=/assets/fonts
  DEPENDS ${WEB_SOUNDS} ${WEB_FONTS} ${CMAKE_SOURCE_DIR}/tools/subset-fonts ${CMAKE_SOURCE_DIR}/tools/web-data
  COMMENT "Sounds and font subsets for the browser" VERBATIM)
add_custom_target(web_assets DEPENDS ${TALVO_SITE}/talvo.data)

# Built by name (tools/build-web), not with the rest: the node tests need
# neither it nor the font subsetter.
add_executable(talvo_web EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_compile_definitions(talvo_web PRIVATE TALVO_HAVE_WEB=1)
target_link_libraries(talvo_web PRIVATE game engine_web)
add_dependencies(talvo_web web_assets)
set_target_properties(talvo_web PROPERTIES OUTPUT_NAME talvo SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TALVO_SITE})
set(WEB_SHELL ${CMAKE_SOURCE_DIR}/app/web/shell.js)
target_link_options(talvo_web PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -lGL -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,ccall,addRunDependency,removeRunDependency
  "SHELL:--pre-js ${WEB_SHELL}")
set_property(TARGET talvo_web APPEND PROPERTY LINK_DEPENDS ${WEB_SHELL})

# The page, the manifest, the icons (drawn by the native talvo_icon, when
# TALVO_ICON_TOOL names one) and the service worker with its file list.
set(TALVO_ICON_TOOL "" CACHE FILEPATH "A native talvo_icon, to draw the web app's icons")
add_custom_command(TARGET talvo_web POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web-site ${TALVO_SITE} ${CMAKE_SOURCE_DIR}/app/web "${TALVO_ICON_TOOL}"
  VERBATIM)
