# WebAssembly build settings (emcmake cmake ...). Only Debian's own
# packages: the header-only JSON library from /usr/include and GoogleTest
# compiled from /usr/src/googletest; emcc's downloading ports stay unused.

# A folder holding only the JSON headers, so the host's /usr/include (with
# its glibc headers) never reaches the wasm compiler.
find_path(TALVO_JSON_ROOT nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TALVO_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${TALVO_WEB_INCLUDE})
file(CREATE_LINK ${TALVO_JSON_ROOT}/nlohmann ${TALVO_WEB_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${TALVO_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Its C++ library has coroutines only under std::experimental, which clang
# warns is going away (engine/core/Coroutine.h takes <coroutine> once it is there).
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Nothing catches an exception (the JSON reader is asked not to throw), so
# none are caught here: emcc's default. Catching them would route every call
# that has cleanups through a JavaScript wrapper, a third of a peak frame.
add_link_options(-sALLOW_MEMORY_GROWTH=1)

# Under node the headless programs see the real file system, so --data-dir,
# --replay and --dump-state work as natively. The browser target links its
# own file system instead.
set(TALVO_NODE_LINK_OPTIONS -sNODERAWFS=1 -sEXIT_RUNTIME=1)

# Debian's emcc runs its JavaScript optimiser with node, which finds the
# parser it needs only there; set for every link, so a plain
# `cmake --build` works.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# node 20's fetch makes the generated loader try to fetch the .wasm file.
find_program(TALVO_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TALVO_NODE};--no-experimental-fetch"
    CACHE STRING "Runs the wasm programs" FORCE)

set(TALVO_NATIVE_TALVO "" CACHE FILEPATH "A native talvo whose bot runs this build's must match (a test)")

if(TALVO_TESTS)
  set(TALVO_GTEST_SRC /usr/src/googletest/googletest)
  add_library(talvo_gtest STATIC ${TALVO_GTEST_SRC}/src/gtest-all.cc ${TALVO_GTEST_SRC}/src/gtest_main.cc)
  target_include_directories(talvo_gtest SYSTEM PUBLIC ${TALVO_GTEST_SRC}/include PRIVATE ${TALVO_GTEST_SRC})
  target_compile_options(talvo_gtest PRIVATE -w -O1)
  add_library(GTest::gtest ALIAS talvo_gtest)
  add_library(talvo_gtest_none INTERFACE)
  add_library(GTest::gtest_main ALIAS talvo_gtest_none)
endif()
