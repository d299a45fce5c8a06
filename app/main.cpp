// The talvo executable: flags, backend choice, the frame loop.
#include <cstdio>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "engine/platform/OverlayAds.h"
#include "scenes/Game.h"
#ifdef TALVO_HAVE_SDL
#include <SDL_main.h>  // on Android the activity calls main as SDL_main

#include "engine/backend/sdl/SdlApp.h"
#endif

// Turns the flags into options, registers and configures the game, then hands control to the
// windowed or the headless loop, whose result is the exit code. Built without SDL, a run asked for
// a window goes headless.
int main(int argc, char** argv) {
#ifdef TALVO_HAVE_SDL
    eng::sdl::installLog();
#endif
    eng::AppOptions options;
    int rc = eng::parseOptions(argc, argv, options);
    // A result of 1 ends the run as a success; other nonzero results become the exit code.
    if (rc == 1) return 0;
    if (rc != 0) return rc;
    talvo::registerGame();
    if (int bad = talvo::configureApp(options)) return bad;
#ifdef TALVO_HAVE_SDL
    if (!options.headless) eng::installDesktopServices();
    if (!options.headless) return eng::runSdl(options, talvo::kFirstScene);
#else
    if (!options.headless) std::fprintf(stderr, "talvo: built without a window; running headless\n");
#endif
    return eng::runHeadless(options, talvo::kFirstScene);
}
