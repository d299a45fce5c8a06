#include "engine/backend/web/WebApp.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "engine/audio/Audio.h"
#include "engine/backend/web/WebAudio.h"
#include "engine/backend/web/WebView.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/FingerIds.h"
#include "engine/platform/Network.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Storage.h"

// ------------------------------------------------------------ page calls
// The page's script (app/web/shell.js) keeps the state these read.

EM_JS(int, web_lock_state, (), {
    // 0 held, 1 another tab has it, 2 no lock API (the game runs anyway).
    var s = Module.talvoLock;
    return s === "held" ? 0 : s === "busy" ? 1 : 2;
});

// The files to the browser's database (a read-only tab's page keeps them back).
EM_JS(void, web_flush_saves, (), {
    if (Module.talvoFlush) Module.talvoFlush();
});

EM_JS(int, web_online, (), { return navigator.onLine ? 1 : 0; });

// Whether the page's data (the fonts, the sounds) is in place, or has failed.
EM_JS(int, web_data_ready, (), { return Module.talvo.dataReady ? 1 : 0; });

EM_JS(void, web_read_only_notice, (), {
    if (Module.talvoReadOnly) Module.talvoReadOnly();
});

EM_JS(void, web_first_frame, (), {
    if (Module.talvoFirstFrame) Module.talvoFirstFrame();
});

// Marks on the page's timeline: the start-up's steps, for the measures.
EM_JS(void, web_mark, (const char* name), {
    performance.mark(UTF8ToString(name));
});

EM_JS(void, web_exited, (int rc), {
    if (Module.talvoExited) Module.talvoExited(rc);
});

// Back gestures, pagehide and pageshow reach the game through these
// (html5.h has no handlers for them).
EM_JS(void, web_install_page_events, (), {
    Module.talvoInstallPageEvents();
});

namespace eng {
namespace web {
namespace {

// Keys the game reads, by their place on the keyboard (layout-free).
bool mapKey(const char* code, Key& out) {
    static const std::map<std::string, Key> keys = {
        {"KeyQ", Key::Q},         {"KeyW", Key::W},        {"KeyE", Key::E},       {"KeyR", Key::R},
        {"KeyA", Key::A},         {"ArrowUp", Key::Up},    {"ArrowDown", Key::Down}, {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right}, {"Escape", Key::Escape}, {"Space", Key::Space}, {"Enter", Key::Enter},
        {"NumpadEnter", Key::Enter}, {"F1", Key::F1}};
    auto it = keys.find(code);
    if (it == keys.end()) return false;
    out = it->second;
    return true;
}

class App {
public:
    explicit App(AppOptions& o, std::string scene) : o_(o), scene_(std::move(scene)) {}
    int start();
    void tick();
    World* world() { return world_.get(); }
    std::string viewJson() const;

    // Events (html5 callbacks and the page's own).
    void touch(int type, const EmscriptenTouchEvent& e);
    void mouse(int type, const EmscriptenMouseEvent& e);
    void wheel(const EmscriptenWheelEvent& e);
    bool key(int type, const EmscriptenKeyboardEvent& e);
    void back() { backQueued_ = true; }
    // The page's data has come: a first frame waiting for it is drawn now.
    void dataArrived() {
        if (frames_ == 0) tick();
    }
    void setHidden(bool hidden);
    void setFocused(bool focused);

private:
    void updateView();
    void updatePause();
    void releaseAll();
    void finish(int rc);
    Vec2 fromClient(double cx, double cy) const;

    AppOptions& o_;
    std::string scene_;
    std::unique_ptr<World> world_;
    std::unique_ptr<WebView> view_;
    WebAudio* audio_ = nullptr;
    ViewRect rect_;
    int outW_ = 0, outH_ = 0;
    double dpr_ = 1;
    double last_ = 0;
    double netCheck_ = 0;
    long long frames_ = 0;
    double frameMs_ = 0, drawMs_ = 0;  // CPU time of the last frame's step and its drawing
    bool hidden_ = false, focused_ = true, paused_ = false;
    bool dataReady_ = false;
    bool backQueued_ = false, backHeld_ = false;
    bool mouseDown_ = false;
    bool quitQueued_ = false, done_ = false;
    FingerIds<long> fingers_;
};

App* gApp = nullptr;

// The page's canvas fills the window; its drawing buffer follows the CSS
// size at the device's pixel ratio, so a phone's screen is drawn at full
// resolution.
void App::updateView() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    dpr_ = emscripten_get_device_pixel_ratio();
    int w = int(std::lround(cssW * dpr_)), h = int(std::lround(cssH * dpr_));
    if (w != outW_ || h != outH_) {
        emscripten_set_canvas_element_size("#canvas", w, h);
        outW_ = w;
        outH_ = h;
    }
    rect_ = letterbox(outW_, outH_);
    if (rect_.w > 0 && rect_.h > 0) {
        Screen::width = rect_.w;
        Screen::height = rect_.h;
    }
    Screen::dpi = float(96 * dpr_);  // a CSS inch is 96 CSS pixels
}

// Client (CSS) pixels of the page to the game's view: device pixels, origin
// at the view's bottom left.
Vec2 App::fromClient(double cx, double cy) const {
    double px = cx * dpr_, py = cy * dpr_;
    return {float(px - rect_.x), float(double(rect_.h) - (py - rect_.y))};
}

void App::touch(int type, const EmscriptenTouchEvent& e) {
    if (!world_) return;
    Input& in = world_->input();
    for (int i = 0; i < e.numTouches; ++i) {
        const EmscriptenTouchPoint& t = e.touches[i];
        if (!t.isChanged) continue;
        Vec2 p = fromClient(double(t.clientX), double(t.clientY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            in.pointerDown(fingers_.id(t.identifier, true), p);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            if (int id = fingers_.id(t.identifier, false); id > 0) in.pointerMove(id, p);
        } else if (int id = fingers_.id(t.identifier, false); id > 0) {
            // An end or a cancel (the system took the touch): the finger lifts.
            in.pointerUp(id, p);
            fingers_.lift(t.identifier);
        }
    }
}

void App::mouse(int type, const EmscriptenMouseEvent& e) {
    if (!world_) return;
    Input& in = world_->input();
    Vec2 p = fromClient(double(e.clientX), double(e.clientY));
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e.button == 0) {
        mouseDown_ = true;
        in.pointerDown(0, p);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && mouseDown_) {
        in.pointerMove(0, p);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && e.button == 0 && mouseDown_) {
        mouseDown_ = false;
        in.pointerUp(0, p);
    }
}

void App::wheel(const EmscriptenWheelEvent& e) {
    if (!world_) return;
    // Pixels (about 100 a notch), lines (3 a notch) or pages; the page's y
    // grows downwards, the game's notches away from the user.
    double per = e.deltaMode == DOM_DELTA_PIXEL ? 100.0 : e.deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
    world_->input().wheel(fromClient(double(e.mouse.clientX), double(e.mouse.clientY)),
                          Vec2{float(e.deltaX / per), float(-e.deltaY / per)});
}

bool App::key(int type, const EmscriptenKeyboardEvent& e) {
    Key k{};
    if (!world_ || !mapKey(e.code, k)) return false;
    Input& in = world_->input();
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (!e.repeat) in.keyDown(k);
        if (k == Key::Escape) in.backPressed();
    } else {
        in.keyUp(k);
    }
    return true;
}

void App::releaseAll() {
    Input& in = world_->input();
    for (int k = 0; k < int(Key::Count); ++k) in.keyUp(Key(k));
    // A finger on the glass when the page hides never gets its end.
    for (auto [id, at] : std::map<int, Vec2>(in.heldPointers())) in.pointerUp(id, at);
    fingers_.clear();
    mouseDown_ = false;
}

// Hidden, frozen or out of focus: one app pause, as on the desktop. The
// frame that delivers it runs now, since a hidden page gets no animation
// frames and may be frozen or discarded before it sees another: the game
// saves in it, and the save goes to the database at once.
void App::updatePause() {
    bool p = hidden_ || !focused_;
    if (p == paused_ || !world_) return;
    paused_ = p;
    world_->queuePause(p);
    if (audio_) audio_->pauseAll(p);
    if (p) {
        releaseAll();
        tick();
        web_flush_saves();
    }
}

void App::setHidden(bool hidden) {
    hidden_ = hidden;
    updatePause();
}

void App::setFocused(bool focused) {
    focused_ = focused;
    updatePause();
}

void App::finish(int rc) {
    if (done_) return;
    done_ = true;
    emscripten_cancel_main_loop();
    world_->sendQuit();
    if (o_.afterRun) o_.afterRun(*world_);
    web_flush_saves();
    web_exited(rc);
}

void App::tick() {
    if (done_ || !world_) return;
    // The first frame is the first to draw text: it waits for the fonts.
    if (frames_ == 0 && !dataReady_) {
        if (!web_data_ready()) return;
        dataReady_ = true;
        last_ = emscripten_get_now();
    }
    World& world = *world_;
    updateView();
    if (backQueued_) {
        // The gesture is a press and a release: held for this one frame.
        backQueued_ = false;
        world.input().keyDown(Key::Escape);
        world.input().backPressed();
        backHeld_ = true;
    }
    if (!o_.offline && world.realNow() >= netCheck_) {
        Network::reachability = web_online() ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
        netCheck_ = world.realNow() + 2;
    }
    if (o_.beforeFrame) o_.beforeFrame(world);
    double now = emscripten_get_now();
    double dt = (now - last_) / 1000.0;
    last_ = now;
    world.frame(o_.frameStep ? o_.frameStep(world, dt) : dt);
    double stepped = emscripten_get_now();
    frameMs_ = stepped - now;
    if (backHeld_) {
        world.input().keyUp(Key::Escape);
        backHeld_ = false;
    }
    if (world.quitRequested()) {
        finish(0);
        return;
    }
    if (!hidden_ && view_) view_->draw(world, outW_, outH_, rect_);
    drawMs_ = emscripten_get_now() - stepped;
    ++frames_;
    if (frames_ == 1) web_first_frame();
    bool timeUp = (o_.frames >= 0 && frames_ >= o_.frames) || (o_.seconds >= 0 && world.realNow() >= o_.seconds);
    if (timeUp && !quitQueued_) {
        world.queueQuit();
        quitQueued_ = true;
    }
}

DataDirLock::State lockProbe(const std::string&) {
    switch (web_lock_state()) {
        case 0: return DataDirLock::State::Held;
        case 1: return DataDirLock::State::Busy;
        default: return DataDirLock::State::Unavailable;
    }
}

int App::start() {
    web_mark("talvo:main");
    if (!o_.dataDir.empty()) Storage::setDataDir(o_.dataDir);
    Storage::setPlatformDataDir(kDataDir);
    Storage::setAssetsDir(kAssetsDir);
    Storage::setAfterWrite([](const std::string&) { web_flush_saves(); });
    if (!o_.seedSet) o_.seed = uint64_t(emscripten_get_now() * 1000.0) ^ uint64_t(emscripten_random() * 4294967296.0);
    Random::seed(o_.seed);
    if (!World::hasScene(scene_)) {
        Log::line("unknown scene: " + scene_);
        return 2;
    }
    // One game per save: another tab holds it, so this one plays without
    // writing (the other tab's progress is never overwritten).
    DataDirLock::setPlatformLock({lockProbe, nullptr});  // held for the page's life
    static std::unique_ptr<DataDirLock> lock;
    lock = std::make_unique<DataDirLock>(Storage::dataDir());
    if (lock->state() == DataDirLock::State::Busy) {
        Log::line(lock->busyMessage() + "; this tab does not save");
        Storage::setReadOnly(true);
        web_read_only_notice();
    }
    // The canvas takes its size before the context is made, so that its
    // drawing buffer is made once.
    updateView();
    view_ = WebView::create();
    if (!view_) Log::line("talvo: no WebGL here; nothing is drawn");
    web_mark("talvo:view");
    auto audio = std::make_unique<WebAudio>();
    audio_ = audio.get();
    AudioBackend::set(std::move(audio));

    world_ = std::make_unique<World>();
    world_->beforeQuit = o_.beforeQuit;
    updateView();
    Network::reachability = o_.offline || !web_online() ? Reachability::NotReachable : Reachability::ViaLocalNetwork;
    world_->loadSceneNow(scene_);
    web_mark("talvo:scene");
    last_ = emscripten_get_now();

    const char* canvas = "#canvas";
    auto onTouch = [](int t, const EmscriptenTouchEvent* e, void*) -> EM_BOOL {
        gApp->touch(t, *e);
        return EM_TRUE;  // no page scroll or zoom, no made-up mouse events
    };
    emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, onTouch);
    auto onMouse = [](int t, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
        gApp->mouse(t, *e);
        return EM_FALSE;
    };
    emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, onMouse);
    // Moves and releases outside the canvas still belong to the press.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_wheel_callback(canvas, nullptr, EM_TRUE, [](int, const EmscriptenWheelEvent* e, void*) -> EM_BOOL {
        gApp->wheel(*e);
        return EM_TRUE;
    });
    auto onKey = [](int t, const EmscriptenKeyboardEvent* e, void*) -> EM_BOOL { return gApp->key(t, *e); };
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE,
                                             [](int, const EmscriptenVisibilityChangeEvent* e, void*) -> EM_BOOL {
                                                 gApp->setHidden(e->hidden);
                                                 return EM_FALSE;
                                             });
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE,
                                 [](int, const EmscriptenFocusEvent*, void*) -> EM_BOOL {
                                     gApp->setFocused(false);
                                     return EM_FALSE;
                                 });
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE,
                                  [](int, const EmscriptenFocusEvent*, void*) -> EM_BOOL {
                                      gApp->setFocused(true);
                                      return EM_FALSE;
                                  });
    web_install_page_events();
    emscripten_set_main_loop([] { gApp->tick(); }, 0, 0);
    // The first frame now rather than at the next animation frame: the
    // browser shows it with its next paint either way.
    tick();
    return 0;
}

std::string App::viewJson() const {
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"outW\":%d,\"outH\":%d,\"dpr\":%.17g,\"frames\":%lld,"
                  "\"paused\":%s,\"frameMs\":%.4f,\"drawMs\":%.4f,\"drawCalls\":%d}",
                  rect_.x, rect_.y, rect_.w, rect_.h, outW_, outH_, dpr_, frames_, paused_ ? "true" : "false",
                  frameMs_, drawMs_, view_ ? view_->stats().drawCalls : 0);
    return buf;
}

}  // namespace

World* currentWorld() { return gApp ? gApp->world() : nullptr; }

}  // namespace web

int runWeb(AppOptions& options, const std::string& firstScene) {
    static std::unique_ptr<web::App> app;
    app = std::make_unique<web::App>(options, options.scene.empty() ? firstScene : options.scene);
    web::gApp = app.get();
    return app->start();
}

}  // namespace eng

// Called by the page's script.
extern "C" {
EMSCRIPTEN_KEEPALIVE void talvo_web_back() {
    if (eng::web::gApp) eng::web::gApp->back();
}
EMSCRIPTEN_KEEPALIVE void talvo_web_data_arrived() {
    if (eng::web::gApp) eng::web::gApp->dataArrived();
}
EMSCRIPTEN_KEEPALIVE void talvo_web_hidden(int hidden) {
    if (eng::web::gApp) eng::web::gApp->setHidden(hidden != 0);
}
// The game's view in the canvas and the measures of the last frame, as JSON
// (for the tests and the frame-time report).
EMSCRIPTEN_KEEPALIVE const char* talvo_web_view() {
    static std::string out;
    out = eng::web::gApp ? eng::web::gApp->viewJson() : "null";
    return out.c_str();
}
}
