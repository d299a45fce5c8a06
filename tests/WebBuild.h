#pragma once
// What the web build's tests cannot do under node: start threads, capture
// the process's own output, keep two holders of a flock apart (it always
// succeeds there) or make a FIFO.
#include <gtest/gtest.h>

#ifdef __EMSCRIPTEN__
inline constexpr bool kWebBuild = true;
#define SKIP_IN_WEB_BUILD(what) GTEST_SKIP() << "the web build has no " what
#else
inline constexpr bool kWebBuild = false;
#define SKIP_IN_WEB_BUILD(what) static_cast<void>(0)
#endif
