// The talvo executable: flags, backend choice, the frame loop.
#include <cstdio>
#include <cstdlib>

#include "app/PeakRun.h"

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/AppOptions.h"
#include "engine/platform/OverlayAds.h"
#include "scenes/Game.h"
#ifdef TALVO_HAVE_WEB
#include <emscripten.h>
#include <emscripten/html5.h>

#include "engine/Engine.h"
#include "engine/backend/web/WebApp.h"
#include "engine/backend/web/WebView.h"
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

// The peak's frames timed in the browser, drawn through WebGL; the page
// calls it instead of starting the game (?peak=N).
extern "C" EMSCRIPTEN_KEEPALIVE const char* talvo_peak(int frames) {
    static std::string out;
    talvo::registerGame();
    eng::Storage::setAssetsDir(eng::web::kAssetsDir);
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    double dpr = emscripten_get_device_pixel_ratio();
    int w = int(cssW * dpr + 0.5), h = int(cssH * dpr + 0.5);
    emscripten_set_canvas_element_size("#canvas", w, h);
    auto view = eng::web::WebView::create();
    eng::ViewRect rect = eng::letterbox(w, h);
    eng::draw::DrawStats last;
    // Uploads after the first second too: each is a stall mid-fight.
    long long uploads = 0, uploaded = 0, lateUploads = 0, drawn = 0;
    talvo::PeakTimes t = talvo::runPeak(frames, [&](eng::World& world) {
        if (!view) return;
        view->draw(world, w, h, rect);
        last = view->stats();
        uploads += last.textureUploads;
        uploaded += last.uploadedBytes;
        if (drawn++ >= 60) lateUploads += last.textureUploads;
    });
    out = t.json();
    out.insert(out.size() - 1, ",\"drawCalls\":" + std::to_string(last.drawCalls) + ",\"uploads\":" +
                                   std::to_string(uploads) + ",\"uploadedBytes\":" + std::to_string(uploaded) +
                                   ",\"lateUploads\":" + std::to_string(lateUploads));
    return out.c_str();
}
#endif
#ifdef TALVO_HAVE_SDL
#include <SDL_main.h>  // on Android the activity calls main as SDL_main

#include "engine/backend/sdl/SdlApp.h"
#endif

int main(int argc, char** argv) {
    // TALVO_PEAK_FRAMES=N: the peak's frames timed without drawing (the
    // browser tests' native side), printed as one line of JSON.
    if (const char* n = std::getenv("TALVO_PEAK_FRAMES")) {
        talvo::registerGame();
        std::printf("peak: %s\n", talvo::runPeak(std::atoi(n)).json().c_str());
        return 0;
    }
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
