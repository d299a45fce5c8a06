// The talvo executable: flags, backend choice, the frame loop.
#include <cstdio>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "engine/platform/OverlayAds.h"
#include "scenes/Game.h"
#ifdef TALVO_HAVE_WEB
#include <emscripten.h>

#include "engine/Engine.h"
#include "engine/backend/web/WebApp.h"
#include "game/bot/RunRecord.h"

// The browser tests read the game's state through this: the JSON that
// --dump-state writes, of the world as it is now.
extern "C" EMSCRIPTEN_KEEPALIVE const char* talvo_state() {
    static std::string json;
    eng::World* w = eng::web::currentWorld();
    json = w ? talvo::stateJson(*w) : "null";
    return json.c_str();
}

// Where a widget is, for the tests' fingers: the centre of its rectangle in
// the view's pixels (origin bottom left) and whether it is on screen; a path
// under "Canvas" first, else from the scene's roots. Null when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* talvo_where(const char* path) {
    static std::string out;
    eng::World* w = eng::web::currentWorld();
    eng::Object* canvas = w ? w->findObject("Canvas") : nullptr;
    eng::Object* o = canvas ? canvas->child(path) : nullptr;
    if (!o && w) o = w->findObject(path);
    auto* rt = o ? o->get<eng::RectTransform>() : nullptr;
    if (!rt) return "null";
    eng::Vec2 c = rt->screenRect().center();
    out = "{\"x\":" + std::to_string(c.x) + ",\"y\":" + std::to_string(c.y) +
          ",\"shown\":" + (o->activeInScene() ? "true" : "false") + "}";
    return out.c_str();
}
#endif
#ifdef TALVO_HAVE_SDL
#include <SDL_main.h>  // on Android the activity calls main as SDL_main

#include "engine/backend/sdl/SdlApp.h"
#endif

int main(int argc, char** argv) {
#ifdef TALVO_HAVE_SDL
    eng::sdl::installLog();
#endif
    // Static: in a browser main returns while the game goes on running,
    // and the game's hooks keep pointing at these.
    static eng::AppOptions options;
    int rc = eng::parseOptions(argc, argv, options);
    if (rc == 1) return 0;
    if (rc != 0) return rc;
    talvo::registerGame();
    if (int bad = talvo::configureApp(options)) return bad;
#if defined(TALVO_HAVE_WEB)
    if (!options.headless) {
        eng::installDesktopServices();
        return eng::runWeb(options, talvo::kFirstScene);
    }
#elif defined(TALVO_HAVE_SDL)
    if (!options.headless) eng::installDesktopServices();
    if (!options.headless) return eng::runSdl(options, talvo::kFirstScene);
#else
    if (!options.headless) std::fprintf(stderr, "talvo: built without a window; running headless\n");
#endif
    return eng::runHeadless(options, talvo::kFirstScene);
}
