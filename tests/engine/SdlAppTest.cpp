// The app loop on SDL's offscreen video driver: events in, onPause / onQuit
// out, pointers from the mouse and from fingers, the wheel, the screenshot
// file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/backend/sdl/Png.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/backend/sdl/SoundModule.h"
#include "AllocCount.h"
#include "ProcessTag.h"

using namespace eng;

namespace {

// The counters are static because runSdl builds and drops the world itself: a test reads them
// after the run, when it has no Probe object to ask. They outlive a run, so SdlEnv clears them
// before the next.
struct Probe : Behaviour<Probe> {
    static inline int quits = 0, updates = 0;
    static inline std::vector<bool> pauses;
    void onQuit() override { ++quits; }
    void onPause(bool p) override { pauses.push_back(p); }
    void onUpdate() override { ++updates; }
};

// Which pointer ids pressed which widget.
std::vector<std::pair<std::string, int>> gDowns;
// The view the scene was built for.
int gLoadW = 0, gLoadH = 0;

void buildTestScene(World& w) {
    gLoadW = Screen::width;
    gLoadH = Screen::height;
    auto& cam = w.create("Main Camera");
    cam.add<Camera>().background = Color::hex(0x000000);
    auto& s = w.create("Red");
    s.transform.localPosition = {4, 2};
    auto& sr = s.add<SpriteRenderer>();
    sr.sprite.shape = Shape::Circle;
    sr.sprite.color = Color::hex(0xFF0000);
    w.create("Probe").add<Probe>();
    auto& canvas = w.create("Canvas");
    canvas.add<RectTransform>();
    canvas.add<Canvas>();
    for (const char* name : {"LeftPad", "RightPad"}) {
        auto& o = w.create(name, &canvas);
        auto& rt = o.add<RectTransform>();
        rt.anchoredPosition = {std::string(name) == "LeftPad" ? -600.f : 600.f, 0};
        rt.size = {300, 300};
        o.add<Image>().color = Color::hex(0x202020);
        std::string n = name;
        o.add<PointerEvents>().add(PointerKind::Down, [n](const PointerData& d) { gDowns.push_back({n, d.pointerId}); });
    }
    // A list above the middle: 1280x720 window pixels x 400..880, y 60..260.
    auto& list = w.create("List", &canvas);
    auto& lrt = list.add<RectTransform>();
    lrt.anchoredPosition = {0, 300};
    lrt.size = {720, 300};
    list.add<Image>().color = Color::hex(0x101010);
    list.add<ScrollView>();
    w.create("Rows", &list).add<RectTransform>().size = {720, 1000};
}

struct SdlEnv {
    SdlEnv() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);  // no GL stack behind the window surface
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        static bool registered = false;
        if (!registered) World::registerScene("SdlAppTest", buildTestScene);
        registered = true;
        Probe::quits = Probe::updates = 0;
        Probe::pauses.clear();
        gDowns.clear();
        dir = std::filesystem::temp_directory_path() / ("talvo-sdl-" + testtools::processTag());
        std::filesystem::create_directories(dir);
        o.scene = "SdlAppTest";
        o.dataDir = dir.string();
    }
    ~SdlEnv() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        Screen::width = 1920;
        Screen::height = 1080;
        Storage::setDataDir("");
    }
    AppOptions o;
    std::filesystem::path dir;
};

void push(Uint32 type, auto fill) {
    // Fields that fill leaves alone stay zero, such as the mouse's `which`. SDL copies the event
    // into its queue, so a local is enough. The app sees it when it next polls, not during this
    // call.
    SDL_Event e{};
    e.type = type;
    fill(e);
    SDL_PushEvent(&e);
}

// Reads back our own PNG: stored deflate blocks, filter 0 rows.
bool readPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
    // A file that is missing or could not be opened reads as empty and ends here as well.
    if (d.size() < 8 || d[1] != 'P' || d[2] != 'N' || d[3] != 'G') return false;
    auto be = [&](size_t i) { return uint32_t(d[i]) << 24 | uint32_t(d[i + 1]) << 16 | uint32_t(d[i + 2]) << 8 | d[i + 3]; };
    std::vector<uint8_t> z;
    // A chunk is a 4-byte length, a 4-byte type, n bytes of data and a 4-byte CRC, hence the step
    // of 12 + n. The first one follows the 8-byte signature.
    for (size_t i = 8; i + 12 <= d.size();) {
        uint32_t n = be(i);
        std::string type(d.begin() + long(i + 4), d.begin() + long(i + 8));
        // The CRC covers the type and the data but not the length, so it starts at i + 4 and runs
        // for n + 4 bytes.
        if (sdl::crc32(&d[i + 4], n + 4) != be(i + 8 + n)) return false;
        if (type == "IHDR") w = int(be(i + 8)), h = int(be(i + 12));
        // The IDAT chunks together form one zlib stream, so their data is joined before any block
        // is read; a block may straddle two chunks.
        if (type == "IDAT") z.insert(z.end(), d.begin() + long(i + 8), d.begin() + long(i + 8 + n));
        i += 12 + n;
    }
    std::vector<uint8_t> raw;
    // Two bytes of zlib header come first. Each stored block then has 5 bytes ahead of its data:
    // the flags, the length and the length's complement. Stopping at the block marked last keeps
    // the checksum at the end from being taken for another block.
    for (size_t p = 2; p + 5 <= z.size();) {
        bool last = z[p] & 1;
        // Deflate stores its length low byte first, unlike the PNG fields that `be` reads.
        size_t len = z[p + 1] | size_t(z[p + 2]) << 8;
        raw.insert(raw.end(), z.begin() + long(p + 5), z.begin() + long(p + 5 + len));
        p += 5 + len;
        if (last) break;
    }
    // A row is one filter byte and four bytes per pixel: 1280x720 needs 720 * 5121 = 3687120
    // bytes. The row copies below rely on this exact size to stay inside raw.
    if (raw.size() != size_t(h) * (size_t(w) * 4 + 1)) return false;
    rgba.clear();
    for (int y = 0; y < h; ++y)
        rgba.insert(rgba.end(), raw.begin() + long(size_t(y) * (size_t(w) * 4 + 1) + 1),
                    raw.begin() + long(size_t(y + 1) * (size_t(w) * 4 + 1)));
    return true;
}

}  // namespace

TEST(SdlApp, LetterboxKeepsSixteenByNine) {
    // The view is the largest 16:9 rectangle that fits, centred, with fractions dropped. 2000x720
    // keeps the height and leaves (2000 - 1280) / 2 = 360 at each side; 1000x1000 keeps the width,
    // giving a height of 562.5, cut to 562, and a top of (1000 - 562) / 2 = 219. An empty output
    // gives an empty view.
    struct { int w, h; sdl::ViewRect v; } cases[] = {
        {1280, 720, {0, 0, 1280, 720}},
        {2000, 720, {360, 0, 1280, 720}},
        {1000, 1000, {0, 219, 1000, 562}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (auto& c : cases) {
        sdl::ViewRect v = sdl::letterbox(c.w, c.h);
        EXPECT_EQ(v.x, c.v.x);
        EXPECT_EQ(v.y, c.v.y);
        EXPECT_EQ(v.w, c.v.w);
        EXPECT_EQ(v.h, c.v.h);
    }
}

// The window backend's own loop (events, view, pacing, the frame's
// present) allocates nothing a frame once it runs: a scene that draws only
// its background, so what is counted is the loop's.
TEST(SdlApp, TheFrameLoopAllocatesNothingAFrame) {
    SdlEnv env;
    World::registerScene("SdlAppEmpty", [](World& w) {
        w.create("Main Camera").add<Camera>().background = Color::hex(0x102030);
        w.create("Probe").add<Probe>();
    });
    env.o.scene = "SdlAppEmpty";
    env.o.frames = 200;
    env.o.fpsCap = 1000;
    env.o.fpsCapSet = true;
    env.o.offline = true;
    long frames = 0, counted = -1;
    env.o.beforeFrame = [&](World&) {
        ++frames;
        if (frames == 60) {
            alloc::allocations = 0;
            alloc::counting = true;
        } else if (frames == 180) {
            alloc::counting = false;
            counted = alloc::allocations.load();
        }
    };
    ASSERT_EQ(runSdl(env.o, "SdlAppEmpty"), 0);
    alloc::counting = false;
    ASSERT_GE(frames, 180);
    EXPECT_EQ(counted, 0);
}

// In software only the bars around the view are cleared (the view is drawn
// whole): every pixel outside the view turns black, none inside it changes.
TEST(SdlApp, TheSoftwareClearTouchesOnlyTheBars) {
    for (auto [w, h] : {std::pair{400, 150}, std::pair{160, 200}, std::pair{320, 180}}) {
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_TRUE(surf);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
        ASSERT_TRUE(r);
        SDL_FillRect(surf, nullptr, 0xFFFFFF);
        const sdl::ViewRect v = sdl::letterbox(w, h);
        sdl::clearAroundView(r, v);
        SDL_RenderFlush(r);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t p = static_cast<uint32_t*>(surf->pixels)[size_t(y) * size_t(surf->pitch / 4) + size_t(x)] & 0xFFFFFF;
                bool inView = x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h;
                wrong += p != (inView ? 0xFFFFFFu : 0u);
            }
        EXPECT_EQ(wrong, 0) << w << "x" << h;
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surf);
    }
}

TEST(SdlApp, ScreenshotAfterNFramesThenQuitsWithOnQuit) {
    SdlEnv env;
    env.o.screenshot = (env.dir / "shot.png").string();
    env.o.frames = 5;
    ASSERT_EQ(runSdl(env.o, "SdlAppTest"), 0);
    EXPECT_EQ(Probe::quits, 1);
    EXPECT_GE(Probe::updates, 4);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(readPng(env.o.screenshot, w, h, px));
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    // The sprite at (4, 2): 72 px per unit from the centre, y up.
    auto at = [&](int x, int yUp) { return &px[(size_t(h - 1 - yUp) * size_t(w) + size_t(x)) * 4]; };
    // 4 * 72 = 288 and 2 * 72 = 144, so this is column 928, row 719 - 504 = 215 of the file. An
    // image written upside down would have the circle near row 503 and fail here.
    const uint8_t* red = at(640 + 288, 360 + 144);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 40);
    const uint8_t* bg = at(640 - 288, 360 + 144);
    EXPECT_LT(bg[0], 40);
}

TEST(SdlApp, MouseAndFingersAreSeparatePointersAndReachTheirWidgets) {
    SdlEnv env;
    env.o.frames = 12;
    std::map<int, Vec2> held;
    env.o.beforeFrame = [&](World& w) {
        if (w.frameCount() == 2) {
            // Left pad: screen x = 640 - 600 * 720/1080 = 240; the right pad at 1040.
            push(SDL_MOUSEBUTTONDOWN, [](SDL_Event& e) {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = SDL_PRESSED;
                e.button.x = 240;
                e.button.y = 300;
            });
            // SDL gives finger positions as fractions of the window, not in pixels as for the
            // mouse, hence the division by 1280.
            push(SDL_FINGERDOWN, [](SDL_Event& e) {
                e.tfinger.fingerId = 77;
                e.tfinger.x = 1040.f / 1280.f;
                e.tfinger.y = 0.5f;
            });
            push(SDL_FINGERDOWN, [](SDL_Event& e) {
                e.tfinger.fingerId = 78;
                e.tfinger.x = 240.f / 1280.f;
                e.tfinger.y = 0.5f;
            });
        }
        // The presses went in at frame 2 and the lift follows at frame 6, so this snapshot has all
        // three pointers down; the one at frame 8 is taken after the lift.
        if (w.frameCount() == 5) held = w.input().heldPointers();
        if (w.frameCount() == 6)
            push(SDL_FINGERUP, [](SDL_Event& e) {
                e.tfinger.fingerId = 77;
                e.tfinger.x = 0.8f;
                e.tfinger.y = 0.5f;
            });
        if (w.frameCount() == 8) held = w.input().heldPointers();
    };
    std::map<int, Vec2> atFive;
    // The wrapper needs its own copy of the first callback: calling env.o.beforeFrame from inside
    // would call the wrapper again without end. The copy runs first, so at frame 5 `held` is
    // already filled when atFive takes it, before frame 8 overwrites it.
    auto after = env.o.beforeFrame;
    env.o.beforeFrame = [&](World& w) {
        after(w);
        if (w.frameCount() == 5) atFive = held;
    };
    ASSERT_EQ(runSdl(env.o, "SdlAppTest"), 0);
    // Checked before the lookups below, since operator[] on a map would add a missing pointer at a
    // default position.
    ASSERT_EQ(atFive.size(), 3u);
    EXPECT_NEAR(atFive[0].x, 240, 1);
    EXPECT_NEAR(atFive[0].y, 720 - 300, 1);  // origin bottom-left
    EXPECT_NEAR(atFive[1].x, 1040, 1);
    EXPECT_NEAR(atFive[2].x, 240, 1);
    // Finger 77 lifted: only the mouse and the other finger are held.
    EXPECT_EQ(held.size(), 2u);
    EXPECT_EQ(held.count(1), 0u);
    // The mouse is pointer 0, and fingers are numbered from 1 in order of arrival whatever SDL's
    // own ids are: 77 becomes 1 and 78 becomes 2. The mouse and a finger can press the same pad,
    // each with its own event.
    std::vector<std::pair<std::string, int>> want{{"LeftPad", 0}, {"RightPad", 1}, {"LeftPad", 2}};
    EXPECT_EQ(gDowns, want);
}

// Wheel turns reach the list under the mouse, in canvas steps; natural
// scrolling (flipped) turns the other way; elsewhere, or from a touch
// screen's emulated mouse, they move nothing.
TEST(SdlApp, TheMouseWheelScrollsTheListUnderTheMouse) {
    SdlEnv env;
    env.o.frames = 16;
    std::vector<float> seen;  // the list's offset, each frame
    auto wheel = [](int x, int y, float notches, Uint32 dir, Uint32 which = 0) {
        push(SDL_MOUSEWHEEL, [=](SDL_Event& e) {
            e.wheel.which = which;
            // A half notch truncates to 0 here, so the last turn of the test moves the list only
            // if the app reads preciseY.
            e.wheel.y = int(notches);
            e.wheel.preciseY = notches;
            e.wheel.direction = dir;
            e.wheel.mouseX = x;
            e.wheel.mouseY = y;
        });
    };
    env.o.beforeFrame = [&](World& w) {
        auto* rows = w.findObject("Canvas/List/Rows");
        // A missing object records -1, which matches none of the expected offsets.
        seen.push_back(rows ? rows->get<RectTransform>()->anchoredPosition.y : -1);
        // The offset in wheel steps: -2 notches bring it to 2, the flipped -1 takes it back to 1,
        // the next two turns leave it there, and half a notch up ends at 0.5. The list starts at
        // its top, so a first turn upwards would have nowhere to go.
        switch (w.frameCount()) {
            case 2: wheel(640, 160, -2, SDL_MOUSEWHEEL_NORMAL); break;
            case 4: wheel(640, 160, -1, SDL_MOUSEWHEEL_FLIPPED); break;
            case 6: wheel(640, 500, -2, SDL_MOUSEWHEEL_NORMAL); break;  // under the list
            case 8: wheel(640, 160, -2, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID); break;
            case 10: wheel(640, 160, 0.5f, SDL_MOUSEWHEEL_NORMAL); break;
            default: break;
        }
    };
    ASSERT_EQ(runSdl(env.o, "SdlAppTest"), 0);
    const float step = ScrollView{}.wheelStep;
    ASSERT_GE(seen.size(), 13u);
    // A turn pushed at frame 2 is not yet visible at frame 3, because the callback runs ahead of
    // that frame's update; it shows at frame 4. The other checks leave the same gap of two.
    EXPECT_FLOAT_EQ(seen[3], 0);
    EXPECT_FLOAT_EQ(seen[4], 2 * step);
    EXPECT_FLOAT_EQ(seen[6], step) << "flipped: the same turn goes the other way";
    EXPECT_FLOAT_EQ(seen[10], step) << "neither off the list nor from a touch screen";
    EXPECT_FLOAT_EQ(seen[12], 0.5f * step);
}

// At a size that is not 16:9, in a window or in full screen, the game keeps
// a centred 16:9 view and a click lands on the widget drawn under it.
TEST(SdlApp, ANonWideOutputKeepsTheLetterboxedViewAndThePointerMapping) {
    struct Case {
        const char* name;
        bool fullscreen;
        int w, h;            // the window that comes out
        int askW = 0, askH = 0;  // the size asked for, where it is another
    };
    SDL_Rect display{};
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        SDL_GetDisplayBounds(0, &display);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    ASSERT_NE(display.w * 9, display.h * 16) << "the offscreen display is expected not to be 16:9";
    // Full screen takes the display whatever size is asked.
    for (Case c : {Case{"window", false, 1000, 1000}, Case{"full screen", true, display.w, display.h, 640, 480}}) {
        SCOPED_TRACE(c.name);
        SdlEnv env;
        env.o.frames = 8;
        env.o.fullscreen = c.fullscreen;
        env.o.windowW = c.askW ? c.askW : c.w;
        env.o.windowH = c.askH ? c.askH : c.h;
        sdl::ViewRect v = sdl::letterbox(c.w, c.h);
        int screenW = 0, screenH = 0, winW = 0, winH = 0;
        env.o.beforeFrame = [&](World& w) {
            if (w.frameCount() == 1) {
                screenW = Screen::width;
                screenH = Screen::height;
                for (Uint32 id = 1; id < 64; ++id)  // the app's one window
                    if (SDL_Window* win = SDL_GetWindowFromID(id)) {
                        SDL_GetWindowSize(win, &winW, &winH);
                        break;
                    }
            }
            if (w.frameCount() != 2) return;
            // The pads' centres: 600 canvas units either side of the middle.
            float half = 600.f * float(v.h) / 1080.f;
            for (float dx : {-half, half})
                push(SDL_MOUSEBUTTONDOWN, [&, dx](SDL_Event& e) {
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.state = SDL_PRESSED;
                    e.button.x = int(float(v.x) + float(v.w) / 2 + dx);
                    e.button.y = v.y + v.h / 2;
                });
        };
        gLoadW = gLoadH = 0;
        ASSERT_EQ(runSdl(env.o, "SdlAppTest"), 0);
        EXPECT_EQ(winW, c.w);
        EXPECT_EQ(winH, c.h);
        EXPECT_EQ(screenW, v.w);
        EXPECT_EQ(screenH, v.h);
        // The scene is loaded as the window is made, for the view it will have.
        EXPECT_EQ(gLoadW, v.w);
        EXPECT_EQ(gLoadH, v.h);
        std::vector<std::pair<std::string, int>> want{{"LeftPad", 0}, {"RightPad", 0}};
        EXPECT_EQ(gDowns, want);
    }
}

TEST(SdlApp, FocusAndMinimiseBecomePauseAndEveryWayOutRunsOnQuit) {
    static std::vector<bool> soundHeld;
    {
        SdlEnv env;
        env.o.seconds = 5;  // a bound; the quit comes first
        env.o.beforeFrame = [](World& w) {
            auto win = [](Uint8 ev) {
                push(SDL_WINDOWEVENT, [ev](SDL_Event& e) { e.window.event = ev; });
            };
            auto app = [](Uint32 type) {
                push(type, [](SDL_Event&) {});
            };
            // Sound holds exactly while the app is away.
            auto* mixer = dynamic_cast<sdl::SoundDevice*>(&AudioBackend::current());
            soundHeld.push_back(mixer && mixer->paused());
            if (w.frameCount() == 2) win(SDL_WINDOWEVENT_FOCUS_LOST);
            if (w.frameCount() == 4) win(SDL_WINDOWEVENT_FOCUS_GAINED);
            if (w.frameCount() == 6) win(SDL_WINDOWEVENT_MINIMIZED);
            if (w.frameCount() == 8) win(SDL_WINDOWEVENT_RESTORED);
            if (w.frameCount() == 10) app(SDL_APP_WILLENTERBACKGROUND);
            if (w.frameCount() == 12) app(SDL_APP_DIDENTERFOREGROUND);
            if (w.frameCount() == 14) {
                win(SDL_WINDOWEVENT_FOCUS_LOST);  // away twice over: one pause
                win(SDL_WINDOWEVENT_MINIMIZED);
            }
            if (w.frameCount() == 16) win(SDL_WINDOWEVENT_RESTORED);
            if (w.frameCount() == 18) win(SDL_WINDOWEVENT_FOCUS_GAINED);
            if (w.frameCount() == 20) win(SDL_WINDOWEVENT_CLOSE);
        };
        ASSERT_EQ(runSdl(env.o, "SdlAppTest"), 0);
        EXPECT_EQ(Probe::pauses, (std::vector<bool>{true, false, true, false, true, false, true, false}));
        // Frame n's check sees the events pushed at frame n - 1.
        std::vector<bool> want(size_t(21), false);
        for (size_t f : {3, 4, 7, 8, 11, 12, 15, 16, 17, 18}) want[f] = true;
        ASSERT_GE(soundHeld.size(), want.size());
        soundHeld.resize(want.size());
        EXPECT_EQ(soundHeld, want);
        EXPECT_EQ(Probe::quits, 1);
        EXPECT_LT(Probe::updates, 60);
    }
    // The signals of a terminal or a session that goes away quit the same way.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::signal(sig, SIG_DFL);  // as a terminal's job has it, even if this test runs under nohup
        SdlEnv env;
        env.o.seconds = 5;
        env.o.beforeFrame = [sig](World& w) {
            if (w.frameCount() == 3) std::raise(sig);
        };
        ASSERT_EQ(runSdl(env.o, "SdlAppTest"), 0);
        EXPECT_EQ(Probe::quits, 1);
        EXPECT_LT(Probe::updates, 60);
    }
}

TEST(SdlApp, AFailedOrMissedScreenshotOrABusyDataFolderEndsWithStatusOne) {
    {
        SdlEnv env;
        // SdlEnv creates the data folder but not this one inside it, so the file cannot be opened
        // for writing.
        env.o.screenshot = (env.dir / "no-such-folder" / "shot.png").string();
        env.o.frames = 2;
        LogCapture log;
        EXPECT_EQ(runSdl(env.o, "SdlAppTest"), 1);
        EXPECT_TRUE(log.contains("talvo: could not write the screenshot " + env.o.screenshot));
        EXPECT_EQ(Probe::quits, 1);
    }
    {
        // The run quits (a bot at the end of its run) before the frame asked for.
        SdlEnv env;
        env.o.screenshot = (env.dir / "late.png").string();
        env.o.frames = 50;
        env.o.beforeFrame = [](World& w) {
            if (w.frameCount() == 6) w.requestQuit();
        };
        LogCapture log;
        EXPECT_EQ(runSdl(env.o, "SdlAppTest"), 1);
        EXPECT_TRUE(log.contains("talvo: the run ended at frame 6 before frame 50: no screenshot written to " +
                                 env.o.screenshot))
            << (log.lines().empty() ? "" : log.lines().back());
        EXPECT_FALSE(std::filesystem::exists(env.o.screenshot));
        EXPECT_EQ(Probe::quits, 1);
    }
    {
        SdlEnv env;
        env.o.frames = 2;
        // Declared after env, so the folder exists when the lock is taken and the lock is released
        // before the folder is removed. With the lock held here, runSdl must give up before the
        // first update.
        DataDirLock other(env.dir.string());
        LogCapture log;
        EXPECT_EQ(runSdl(env.o, "SdlAppTest"), 1);
        EXPECT_TRUE(log.containsSubstring("another copy of the game is already running"));
        EXPECT_EQ(Probe::updates, 0);
    }
}

// Log lines reach SDL's log (the system log on a phone) as the app's info
// messages, and the in-memory capture still sees them.
TEST(SdlApp, LogLinesGoThroughSdlsLog) {
    struct Seen {
        std::vector<std::string> msgs;
        // Starting values that differ from the expected ones, so the checks fail if SDL's callback
        // is not reached.
        int category = -1;
        SDL_LogPriority priority = SDL_LOG_PRIORITY_VERBOSE;
    } seen;
    SDL_LogOutputFunction oldFn;
    void* oldData;
    SDL_LogGetOutputFunction(&oldFn, &oldData);
    SDL_LogSetOutputFunction(
        [](void* d, int category, SDL_LogPriority p, const char* m) {
            auto* s = static_cast<Seen*>(d);
            s->msgs.emplace_back(m);
            s->category = category;
            s->priority = p;
        },
        &seen);
    sdl::installLog();
    {
        LogCapture cap;
        Log::line("저장 완료");
        // With stderr off a line skips SDL's log too, yet the capture still gets it: the second
        // message is expected in cap and not in seen.
        Log::setStderr(false);
        Log::line("파일 없음");
        Log::setStderr(true);
        EXPECT_EQ(cap.lines(), (std::vector<std::string>{"저장 완료", "파일 없음"}));
    }
    // The recording callback is still installed here, so "after" would show up in seen.msgs if the
    // engine's log still led to SDL.
    Log::setOutput({});
    Log::line("after");
    // SDL holds a pointer to the local `seen`, so the old callback must be back before this
    // function returns.
    SDL_LogSetOutputFunction(oldFn, oldData);
    EXPECT_EQ(seen.msgs, std::vector<std::string>{"저장 완료"});
    EXPECT_EQ(seen.category, SDL_LOG_CATEGORY_APPLICATION);
    EXPECT_EQ(seen.priority, SDL_LOG_PRIORITY_INFO);
}

// The sound module loads once the first frame is shown: the first frame
// runs on the stand-in, every later one on the module's device, and music
// started before it plays on it. Without the module the game runs on
// silently and says so once. Controllers are looked for after the first
// frame too.
TEST(SdlApp, SoundAndControllersComeAfterTheFirstFrameAndAMissingModuleLeavesItSilent) {
    struct Seen {
        bool pending, device, silent, musicPlaying, controllers;
    };
    static std::vector<Seen> seen;
    static AudioSource* music = nullptr;
    auto look = [](World& w) {
        AudioBackend& b = AudioBackend::current();
        if (w.frameCount() == 0) {
            music = &w.create("Music").add<AudioSource>();
            music->clip = "sounds/lobby.ogg";
            music->loop = true;
            music->play();
        }
        seen.push_back({dynamic_cast<sdl::PendingAudio*>(&b) != nullptr, dynamic_cast<sdl::SoundDevice*>(&b) != nullptr,
                        dynamic_cast<RecordingAudio*>(&b) != nullptr, music->playing(),
                        SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0});
    };
    {
        seen.clear();
        SdlEnv env;
        env.o.frames = 4;
        env.o.beforeFrame = look;
        LogCapture log;
        ASSERT_EQ(runSdl(env.o, "SdlAppTest"), 0);
        ASSERT_GE(seen.size(), 4u);
        EXPECT_TRUE(seen[0].pending && seen[0].musicPlaying);
        EXPECT_FALSE(seen[0].controllers);
        for (size_t i = 1; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(seen[i].device);
            EXPECT_TRUE(seen[i].controllers);
            EXPECT_TRUE(seen[i].musicPlaying) << "the music asked for before the device plays on it";
        }
        EXPECT_FALSE(log.containsSubstring("sound: "));
    }
    {
        seen.clear();
        SdlEnv env;
        env.o.frames = 4;
        env.o.beforeFrame = look;
        const std::string missing = (env.dir / "no-such-sound.so").string();
        setenv("TALVO_SOUND_MODULE", missing.c_str(), 1);
        LogCapture log;
        const int rc = runSdl(env.o, "SdlAppTest");
        unsetenv("TALVO_SOUND_MODULE");
        ASSERT_EQ(rc, 0);
        ASSERT_GE(seen.size(), 4u);
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_TRUE(seen[i].silent && !seen[i].device) << i;
        EXPECT_TRUE(log.containsSubstring("sound: " + missing + " not loaded")) << (log.lines().empty() ? "" : log.lines().back());
        EXPECT_EQ(Probe::quits, 1);
    }
}
