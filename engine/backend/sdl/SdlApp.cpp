#include "engine/backend/sdl/SdlApp.h"

#include <cstdio>

#include "engine/backend/headless/HeadlessApp.h"

namespace eng {

// The window backend lands separately; until then the app shell runs headless.
int runSdl(AppOptions& options, const std::string& firstScene) {
    std::fprintf(stderr, "talvo: window backend not built yet; running headless\n");
    return runHeadless(options, firstScene);
}

}  // namespace eng
