#include "engine/backend/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

#if defined(__linux__) && !defined(__ANDROID__)
#include <pthread.h>
#include <sched.h>
#endif

#include "engine/audio/Audio.h"
#include "engine/backend/sdl/Png.h"
#include "engine/backend/sdl/SoundModule.h"
#include "engine/backend/sdl/SdlRender.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Network.h"
#include "engine/platform/FingerIds.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Storage.h"

namespace eng {
namespace sdl {

void clearAroundView(SDL_Renderer* r, ViewRect v) {
    SDL_RenderSetViewport(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RendererInfo info{};
    int w = 0, h = 0;
    if (SDL_GetRendererInfo(r, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE) ||
        SDL_GetRendererOutputSize(r, &w, &h) != 0) {
        SDL_RenderClear(r);
        return;
    }
    // In software every cleared pixel is a write: only the bars.
    const SDL_Rect bars[4] = {{0, 0, w, v.y},
                              {0, v.y + v.h, w, h - v.y - v.h},
                              {0, v.y, v.x, v.h},
                              {v.x + v.w, v.y, w - v.x - v.w, v.h}};
    for (const SDL_Rect& b : bars)
        if (b.w > 0 && b.h > 0) SDL_RenderFillRect(r, &b);
}

namespace {

// Linux desktops: without a DRM device any GL there is would rasterise on
// the CPU (a virtual display, a container, a machine without a GPU).
bool gpuDevicePresent() {
#if defined(__linux__) && !defined(__ANDROID__)
    for (const char* dev : {"/dev/dri/renderD128", "/dev/dri/renderD129", "/dev/dri/card0", "/dev/dri/card1"})
        if (Storage::exists(dev)) return true;
    return false;
#else
    // Other platforms are taken to have a GPU; createRenderer still falls back to software when no
    // accelerated renderer can be made.
    return true;
#endif
}

// A GL renderer whose driver rasterises on the CPU draws the game slower
// than the software renderer with the compositor, at twice the memory.
bool rasterisesOnCpu(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    // Comparing six letters lets "opengles" and "opengles2" through as well; any other driver
    // leaves here, before GL is asked for anything.
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || SDL_strncasecmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time through SDL, so this file needs no GL header and no link to the GL
    // library. The query reads the current context, which is why createRenderer asks right after
    // making the renderer.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString ? reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"})
        if (SDL_strstr(name, soft)) return true;
    return false;
}

SDL_Renderer* softwareRenderer(SDL_Window* window) {
    // A plain window framebuffer: no GL context behind the software renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

bool softwareAhead() {
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (named && *named) return SDL_strcasecmp(named, "software") == 0;
    return !gpuDevicePresent();
}

// A driver named through the hint is tried without the device and CPU checks, so a GL driver that
// rasterises on the CPU can still be chosen on purpose. Each path ends in the software renderer,
// so null means that this failed too.
SDL_Renderer* createRenderer(SDL_Window* window) {
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (named && *named) {
        if (SDL_strcasecmp(named, "software") == 0) return softwareRenderer(window);
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC))
            return r;
        return softwareRenderer(window);
    }
    if (!gpuDevicePresent()) return softwareRenderer(window);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (r && rasterisesOnCpu(r)) {
        // A window takes one renderer at a time, so this one has to go before the software
        // renderer can be created.
        SDL_DestroyRenderer(r);
        r = nullptr;
    }
    return r ? r : softwareRenderer(window);
}

std::string findAssetsDir() {
#ifdef __ANDROID__
    return "";  // relative paths open inside the APK's assets
#else
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    // Without a base path from SDL the directory that Storage already has is returned, and run
    // sets it again.
    return base.empty() ? Storage::assetsDir() : Storage::locateAssets(base);
#endif
}

void installLog() {
    // A string_view need not end in a zero byte, so the precision bounds the read; passing the
    // text as an argument also keeps a percent sign in it from being taken as a format.
    Log::setOutput([](std::string_view t) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%.*s", int(t.size()), t.data());
    });
}

namespace {

// Keys the game reads; everything else is ignored.
bool mapKey(SDL_Keycode k, Key& out) {
    // out is written only along with a true result, so callers test the result before they use the
    // key.
    switch (k) {
        case SDLK_q: out = Key::Q; return true;
        case SDLK_w: out = Key::W; return true;
        case SDLK_e: out = Key::E; return true;
        case SDLK_r: out = Key::R; return true;
        case SDLK_a: out = Key::A; return true;
        case SDLK_UP: out = Key::Up; return true;
        case SDLK_DOWN: out = Key::Down; return true;
        case SDLK_LEFT: out = Key::Left; return true;
        case SDLK_RIGHT: out = Key::Right; return true;
        // The Android back button, which open asks SDL to deliver as a key, acts as Escape.
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: out = Key::Escape; return true;
        case SDLK_SPACE: out = Key::Space; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out = Key::Enter; return true;
        case SDLK_F1: out = Key::F1; return true;
        default: return false;
    }
}

// Controller buttons as the keys they stand for.
bool mapButton(Uint8 b, Key& out) {
    // Buttons become the same Key values as the keyboard's, so the input code needs no separate
    // path for a controller.
    switch (b) {
        case SDL_CONTROLLER_BUTTON_X: out = Key::Q; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = Key::W; return true;
        case SDL_CONTROLLER_BUTTON_B: out = Key::E; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = Key::R; return true;
        case SDL_CONTROLLER_BUTTON_A: out = Key::A; return true;
        case SDL_CONTROLLER_BUTTON_START:
        case SDL_CONTROLLER_BUTTON_BACK: out = Key::Escape; return true;
        default: return false;
    }
}

// The process's peak resident memory, where the system tells it.
void printPeakMemory() {
    // Where there is no proc file system the open fails and nothing is printed.
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) std::printf("peak resident memory: %.1f MB\n", double(kb) / 1024);
    }
    std::fclose(f);
}

// Starts f on a thread of its own, on another core than this one: a new
// thread may wait on its parent's core until the parent blocks, however
// idle the others are (in most starts measured here, the loading thread
// began only once SDL had made the window). Once running it may go
// anywhere.
template <class F>
std::thread startElsewhere(F&& f) {
#if defined(__linux__) && !defined(__ANDROID__)
    cpu_set_t all;
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof all, &all) == 0) {
        cpu_set_t others = all;
        CPU_CLR(here, &others);
        if (CPU_COUNT(&others) > 0) {
            // Free again only once moved: had it widened its cores before
            // the narrowing below, it and every thread it starts (the
            // compositor's workers) would keep to the narrowed set.
            auto moved = std::make_shared<std::atomic<bool>>(false);
            std::thread t([all, moved, f = std::forward<F>(f)]() mutable {
                moved->wait(false);
                sched_setaffinity(0, sizeof all, &all);
                f();
            });
            pthread_setaffinity_np(t.native_handle(), sizeof others, &others);
            moved->store(true);
            moved->notify_one();
            return t;
        }
    }
#endif
    return std::thread(std::forward<F>(f));
}

class App {
public:
    App(AppOptions& o) : o_(o) {}
    int run(const std::string& firstScene);

private:
    bool init();
    // The window and the renderer; the game's renderer is attached to it by
    // the caller, once the thread that made it is done.
    bool openWindow();
    void attachRenderer();
    // Where the window goes, its size and flags (the view it is asked for).
    SDL_Rect windowPlace(Uint32& flags) const;
    void close();
    // Returns false when the rest of this frame's events should wait (the
    // app is going to the background and must save first).
    bool handle(const SDL_Event& e);
    void updateView();
    void updatePause();
    void updateAxis();
    Vec2 fromWindow(float wx, float wy) const;
    Vec2 fromOutput(float px, float py) const;
    void releaseKeys();
    bool screenshot(const std::string& path);
    void attachSound();
    void openControllers();

    AppOptions& o_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    SoundDevice* audio_ = nullptr;     // once the sound module is loaded
    PendingAudio* pending_ = nullptr;  // until then
    World* world_ = nullptr;
    bool vsync_ = false;
    Uint64 opened_ = 0;
    int refresh_ = 60;
    float dpi_ = 0;
    ViewRect view_;
    int outW_ = 0, outH_ = 0, winW_ = 0, winH_ = 0;
    bool focused_ = true, minimized_ = false, background_ = false, paused_ = false;
    bool quitQueued_ = false;
    bool mouseDown_ = false;
    FingerIds<SDL_FingerID> fingers_;
    // Open controllers in the order they were added; the first one supplies the stick.
    std::vector<SDL_GameController*> pads_;
    Vec2 stick_;
};

bool App::init() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers arrive as fingers only
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours catch SIGHUP too (QuitSignals)
    // Controllers come after the first frame (openControllers): finding
    // them is most of SDL_Init's time, and a pad found then arrives as an
    // added device like one plugged in later.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        SDL_Log("window: %s", SDL_GetError());
        return false;
    }
    opened_ = SDL_GetPerformanceCounter();
    return true;
}

SDL_Rect App::windowPlace(Uint32& flags) const {
    flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Rect display{};
    if (o_.fullscreen && SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) {
        // Full screen from the start: a borderless window over the whole
        // display, so that where no window manager grants full screen (a bare
        // X server) the window really has the size the game draws for.
        flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_FULLSCREEN_DESKTOP;
        return display;
    }
    return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o_.windowW, o_.windowH};
}

bool App::openWindow() {
    Uint32 flags = 0;
    const SDL_Rect at = windowPlace(flags);
    window_ = SDL_CreateWindow("Talvo", at.x, at.y, at.w, at.h, flags);
    if (!window_) {
        SDL_Log("window: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    sdlRenderer_ = createRenderer(window_);
    if (!sdlRenderer_) {
        SDL_Log("renderer: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) refresh_ = mode.refresh_rate;
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0) dpi_ = ddpi;
    SDL_DisableScreenSaver();
    return true;
}

void App::attachRenderer() {
    if (dpi_ > 0) Screen::dpi = dpi_;
    Screen::sleepTimeout = Screen::kNeverSleep;
    if (!renderer_) renderer_ = std::make_unique<Renderer>();
    renderer_->attach(sdlRenderer_);
}

void App::close() {
    // The mixer closes before SDL does; later sound calls only record.
    AudioBackend::set(std::make_unique<RecordingAudio>());
    audio_ = nullptr;
    pending_ = nullptr;
    for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
    pads_.clear();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    sdlRenderer_ = nullptr;
    window_ = nullptr;
    SDL_EnableScreenSaver();
    SDL_Quit();
}

void App::attachSound() {
    if (!pending_) return;
    std::string error;
    std::unique_ptr<SoundDevice> device = openSoundModule(soundModulePath(), Storage::assetsDir(), error);
    if (!device) {
        Log::line("sound: " + error + "; playing on without sound");
        AudioBackend::set(std::make_unique<RecordingAudio>());
        pending_ = nullptr;
        return;
    }
    // Decoding may start at once: the first frame is shown.
    pending_->replayOnto(*device);
    audio_ = device.get();
    AudioBackend::set(std::move(device));
    pending_ = nullptr;
}

void App::openControllers() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_Log("controllers: %s", SDL_GetError());
}

// Asked afresh on each pass of the loop, so a resize needs no event of its own. An output without
// area leaves Screen at its last usable size.
void App::updateView() {
    SDL_GetRendererOutputSize(sdlRenderer_, &outW_, &outH_);
    SDL_GetWindowSize(window_, &winW_, &winH_);
    view_ = letterbox(outW_, outH_);
    if (view_.w > 0 && view_.h > 0) {
        Screen::width = view_.w;
        Screen::height = view_.h;
    }
}

// Output pixels to view coordinates with y upwards from the bottom edge. With a 1600 x 900 view at
// x = 200, y = 0, the pixel (300, 100) becomes (100, 800). Points on the black bars are not
// clamped and land outside the view's range.
Vec2 App::fromOutput(float px, float py) const {
    return {px - float(view_.x), float(view_.h) - (py - float(view_.y))};
}

// Mouse events come in window units. An 800-wide window with a 1600-wide output scales x by 2
// before the view is applied; a window size of 0 scales by 1 to avoid the division.
Vec2 App::fromWindow(float wx, float wy) const {
    float sx = winW_ > 0 ? float(outW_) / float(winW_) : 1, sy = winH_ > 0 ? float(outH_) / float(winH_) : 1;
    return fromOutput(wx * sx, wy * sy);
}

void App::releaseKeys() {
    // Releases keys whether held or not, as App keeps no list of those down. It counts on the Key
    // values running from 0 up to Count without gaps.
    for (int k = 0; k < int(Key::Count); ++k) world_->input().keyUp(Key(k));
}

// Away from the app (background, minimised, another window focused) the
// components hear onPause(true) and every sound holds where it is.
void App::updatePause() {
    bool p = background_ || minimized_ || !focused_;
    if (p == paused_) return;
    paused_ = p;
    world_->queuePause(p);
    if (audio_) audio_->pauseAll(p);
    if (pending_) pending_->pauseAll(p);
    if (p) releaseKeys();
}

// The controller's left stick; the arrow keys stay keys (the game reads both).
void App::updateAxis() {
    // Cleared first, so that a stick inside the dead zone or a removed controller brings the axis
    // back to zero.
    stick_ = {};
    if (!pads_.empty()) {
        SDL_GameController* p = pads_.front();
        // SDL's stick y grows downwards, the game's upwards, hence the minus sign.
        Vec2 s{float(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f,
               -float(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY)) / 32767.0f};
        // Radial dead zone, rescaled so the stick starts from zero.
        const float dead = 0.2f;
        float l = s.length();
        // A length of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The cap at 1 matters on diagonals, where
        // the raw length can exceed 1.
        if (l > dead) stick_ = s.normalized() * std::min(1.0f, (l - dead) / (1 - dead));
    }
    world_->input().axis = stick_;
}

bool App::handle(const SDL_Event& e) {
    Input& in = world_->input();
    Key k{};
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            if (!quitQueued_) world_->queueQuit();
            quitQueued_ = true;
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            background_ = true;
            updatePause();
            return false;  // run the frame (and its save) before the system suspends us
        case SDL_APP_DIDENTERFOREGROUND:
            background_ = false;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (!quitQueued_) world_->queueQuit();
                    quitQueued_ = true;
                    return false;
                case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: minimized_ = false; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            // The key first: a new press of the back key undoes a screen's
            // hold on the last one.
            if (!e.key.repeat && mapKey(e.key.keysym.sym, k)) in.keyDown(k);
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.backPressed();
            break;
        case SDL_KEYUP:
            if (mapKey(e.key.keysym.sym, k)) in.keyUp(k);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            in.pointerDown(0, fromWindow(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            in.pointerMove(0, fromWindow(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            in.pointerUp(0, fromWindow(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // Fractions come from touchpads and smooth wheels; some systems
            // report natural scrolling as flipped.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            in.wheel(fromWindow(float(e.wheel.mouseX), float(e.wheel.mouseY)),
                     Vec2{e.wheel.preciseX, e.wheel.preciseY} * flip);
            break;
        }
        case SDL_FINGERDOWN:
            in.pointerDown(fingers_.id(e.tfinger.fingerId, true),
                           fromOutput(e.tfinger.x * float(outW_), e.tfinger.y * float(outH_)));
            break;
        case SDL_FINGERMOTION:
            if (int id = fingers_.id(e.tfinger.fingerId, false); id > 0)
                in.pointerMove(id, fromOutput(e.tfinger.x * float(outW_), e.tfinger.y * float(outH_)));
            break;
        case SDL_FINGERUP:
            if (int id = fingers_.id(e.tfinger.fingerId, false); id > 0) {
                in.pointerUp(id, fromOutput(e.tfinger.x * float(outW_), e.tfinger.y * float(outH_)));
                fingers_.lift(e.tfinger.fingerId);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(p);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    break;
                }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (mapButton(e.cbutton.button, k)) {
                in.keyDown(k);
                if (k == Key::Escape) in.backPressed();
            }
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (mapButton(e.cbutton.button, k)) in.keyUp(k);
            break;
        default: break;
    }
    updatePause();
    return true;
}

bool App::screenshot(const std::string& path) {
    std::vector<uint8_t> px(size_t(view_.w) * size_t(view_.h) * 4);
    SDL_Rect r{view_.x, view_.y, view_.w, view_.h};
    // r is in output pixels, so the viewport is first set back to the whole output. Reading just
    // the view leaves the black bars out of the picture.
    SDL_RenderSetViewport(sdlRenderer_, nullptr);
    // RGBA32 means the bytes R, G, B, A in memory on either endianness, the order writePng takes.
    bool ok = SDL_RenderReadPixels(sdlRenderer_, &r, SDL_PIXELFORMAT_RGBA32, px.data(), view_.w * 4) == 0 &&
              sdl::writePng(path, view_.w, view_.h, px.data());
    if (ok)
        SDL_Log("screenshot written: %s", path.c_str());
    else
        Log::line("talvo: could not write the screenshot " + path);
    return ok;
}

int App::run(const std::string& firstScene) {
    if (!o_.dataDir.empty()) Storage::setDataDir(o_.dataDir);
    Storage::setAssetsDir(findAssetsDir());
    if (!o_.seedSet) o_.seed = uint64_t(SDL_GetPerformanceCounter());
    Random::seed(o_.seed);
    if (!init()) {
        close();
        return 1;
    }
    const char* env = SDL_getenv("TALVO_DATA_DIR");
    if (o_.dataDir.empty() && !(env && *env)) {
#if defined(__linux__) && !defined(__ANDROID__)
        // Ours, not SDL's: an empty or relative XDG_DATA_HOME, or no HOME,
        // must not put the save in whatever folder the game started from.
        std::string notice;
        std::string dir = Storage::desktopDataDir(notice);
        Storage::setPlatformDataDir(dir, notice);
#else
        // On Android this is the app's internal storage.
        if (char* pref = SDL_GetPrefPath("", "talvo")) {
            Storage::setPlatformDataDir(pref);
            SDL_free(pref);
        }
#endif
    }
    if (std::string notice = Storage::dataDirNotice(); !notice.empty()) Log::line(notice);
    DataDirLock lock(Storage::dataDir());
    if (std::string no = lock.refusal(); !no.empty()) {
        if (!openWindow()) {
            close();
            return 1;
        }
        Log::line(no);
        // Someone who double-clicked has no terminal to read: say it in a box.
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string d = driver ? driver : "";
        if (d != "offscreen" && d != "dummy")
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Talvo", no.c_str(), window_);
        close();
        return 1;
    }
    // The sound module comes once the first frame is shown (attachSound).
    auto pending = std::make_unique<PendingAudio>();
    pending_ = pending.get();
    AudioBackend::set(std::move(pending));
    QuitSignals signals;
    int rc = 0;
    {
        World world;
        world.beforeQuit = o_.beforeQuit;
        world_ = &world;
        std::string scene = o_.scene.empty() ? firstScene : o_.scene;
        const bool known = World::hasScene(scene);
        // While SDL makes the window and its renderer, a thread reads the
        // fonts and loads the scene for the window's expected view (a view
        // that comes out otherwise, on a scaled display, is taken as a resize
        // before the first frame). Nothing else touches the world until it
        // is done.
        std::thread early;
        if (known) {
            Uint32 flags = 0;
            const SDL_Rect at = windowPlace(flags);
            const ViewRect v = letterbox(at.w, at.h);
            if (v.w > 0 && v.h > 0) {
                Screen::width = v.w;
                Screen::height = v.h;
            }
            Network::reachability = o_.offline ? Reachability::NotReachable : Network::probe();
            // The software path is made ready beside the load, on a thread
            // of its own: its workers and tables took about half a
            // millisecond of the first frame, as long as the load.
            const bool software = softwareAhead();
            early = startElsewhere([&, software] {
                renderer_ = std::make_unique<Renderer>();
                std::thread ready;
                if (software) ready = startElsewhere([r = renderer_.get()] { r->prepareSoftware(); });
                world.loadSceneNow(scene);
                if (ready.joinable()) ready.join();
            });
        }
        const bool opened = openWindow();
        if (early.joinable()) early.join();
        if (!opened) {
            // As if the scene had never been loaded: nothing hears a quit or saves.
            world_ = nullptr;
            close();
            return 1;
        }
        attachRenderer();
        if (!known) {
            Log::line("unknown scene: " + scene);
            rc = 2;
        } else {
            updateView();
            // The first frame is mostly its masks and texts, made on all the
            // compositor's workers at once before its calls go out: they
            // start with it.

            const long long shotAt = o_.screenshot.empty() ? -1 : (o_.frames >= 0 ? o_.frames : 60);
            const long long quitAt = shotAt >= 0 ? -1 : o_.frames;
            // Where vsync paces the loop, only guard against a present that
            // does not block; otherwise keep to the cap.
            const bool vsyncPaced = vsync_ && !o_.fpsCapSet;
            const double period = 1.0 / double(vsyncPaced ? std::max(refresh_, 30) : o_.fpsCap);
            const double freq = double(SDL_GetPerformanceFrequency());
            Uint64 last = SDL_GetPerformanceCounter();
            double next = double(last) / freq;
            double netCheck = 0;
            long long frames = 0, late = 0;
            Uint64 lastShown = 0;
            while (!world.quitRequested()) {
                SDL_Event e;
                while (SDL_PollEvent(&e))
                    if (!handle(e)) break;
                if (QuitSignals::received() && !quitQueued_) {
                    world.queueQuit();
                    quitQueued_ = true;
                }
                updateView();
                updateAxis();
                if (!o_.offline && world.realNow() >= netCheck) {
                    Network::reachability = Network::probe();
                    netCheck = world.realNow() + 2;
                }
                if (o_.beforeFrame) o_.beforeFrame(world);
                Uint64 now = SDL_GetPerformanceCounter();
                double dt = double(now - last) / freq;
                world.frame(o_.frameStep ? o_.frameStep(world, dt) : dt);
                last = now;
                if (world.quitRequested()) break;

                if (!minimized_) {
                    clearAroundView(sdlRenderer_, view_);
                    SDL_Rect v{view_.x, view_.y, view_.w, view_.h};
                    SDL_RenderSetViewport(sdlRenderer_, &v);
                    renderer_->draw(world);
                }
                ++frames;
                if (frames == shotAt) {
                    if (!screenshot(o_.screenshot)) rc = 1;
                    world.queueQuit();
                }
                if ((quitAt >= 0 && frames >= quitAt) || (o_.seconds >= 0 && world.realNow() >= o_.seconds))
                    if (!quitQueued_) {
                        world.queueQuit();
                        quitQueued_ = true;
                    }
                if (!minimized_) SDL_RenderPresent(sdlRenderer_);
                if (o_.timing) {
                    Uint64 shown = SDL_GetPerformanceCounter();
                    if (frames == 1) {
                        std::printf("first frame shown: %.1f ms after the window opened\n",
                                    double(shown - opened_) / freq * 1000);
                        std::fflush(stdout);
                    } else if (double(shown - lastShown) / freq > 0.025) {
                        ++late;
                    }
                    lastShown = shown;
                }
                // What the first frame did not need; nothing would be heard or
                // played on the way out. Controllers before sound: their start
                // adds SDL hints, which SDL's audio thread reads unguarded as
                // it starts.
                if (frames == 1 && !quitQueued_) {
                    openControllers();
                    attachSound();
                }

                // Deadline pacing: sleep to the next frame's start time.
                next += period;
                double t = double(SDL_GetPerformanceCounter()) / freq;
                double left = next - t;
                if (left > 0 && (!vsyncPaced || left > period * 0.5))
                    SDL_Delay(Uint32(left * 1000));
                else if (left < -period || vsyncPaced)
                    next = std::max(next, t);
            }
            // Quit before the frame (a bot at game over, a closed window):
            // the file asked for does not exist, and a script must know it.
            if (shotAt >= 0 && frames < shotAt) {
                Log::line("talvo: the run ended at frame " + std::to_string(frames) + " before frame " +
                          std::to_string(shotAt) + ": no screenshot written to " + o_.screenshot);
                rc = 1;
            }
            if (o_.timing && frames > 1)
                std::printf("frames: %lld, later than 25 ms: %lld (%.2f%%)\n", frames, late,
                            100.0 * double(late) / double(frames - 1));
            if (o_.timing) printPeakMemory();
        }
        world.sendQuit();
        QuitSignals::quitDone();
        if (o_.afterRun) o_.afterRun(world);
        world_ = nullptr;
    }
    close();
    return rc ? rc : o_.exitStatus;
}

}  // namespace
}  // namespace sdl

int runSdl(AppOptions& options, const std::string& firstScene) {
    sdl::App app(options);
    return app.run(firstScene);
}

}  // namespace eng

// Sanitizer builds: the desktop's system libraries (message bus, GL
// drivers) keep some allocations for the life of the process; they are not
// ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its name, hence the C linkage. Each line holds one
    // pattern, matched as a substring, so libLLVM also covers library names with a version behind
    // it.
    return "leak:libdbus-1.so\nleak:libLLVM\nleak:swrast_dri\nleak:libGLX_mesa\nleak:libEGL_mesa\nleak:libgallium\n";
}
