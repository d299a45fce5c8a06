// Drawing: the game's peak field and the lobby drawn into a 1280x720 window
// of SDL's offscreen video driver, timed per frame (draw and present; the
// frame's logic is stepped untimed between frames). "Software" is SDL's
// software renderer, as the game sets it up; "Default" is whatever the
// game's own choice gives here (software GL without a GPU).
// With TALVO_BENCH_SHOTS=DIR each drawing benchmark writes its last frame
// there as a PNG, to compare the look before and after a change.
#ifdef TALVO_HAVE_SDL
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "Peak.h"
#include "engine/backend/sdl/Png.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/backend/sdl/SdlRender.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Storage.h"

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<eng::sdl::Renderer> renderer;
    std::string name;

    explicit Window(bool software) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, software ? "software" : nullptr);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        eng::Storage::setAssetsDir(eng::sdl::findAssetsDir());
        window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
        if (!window) return;
        sdl = eng::sdl::createRenderer(window);
        if (!sdl) return;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl, &info);
        name = info.name ? info.name : "?";
        renderer = std::make_unique<eng::sdl::Renderer>(sdl);
    }
    ~Window() {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    bool ok() const { return renderer != nullptr; }

    // One frame as the window backend shows it; seconds taken.
    double frame(eng::World& world) {
        eng::Screen::width = 1280;
        eng::Screen::height = 720;
        auto t0 = std::chrono::steady_clock::now();
        SDL_RenderSetViewport(sdl, nullptr);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_Rect v{0, 0, 1280, 720};
        SDL_RenderSetViewport(sdl, &v);
        renderer->draw(world);
        SDL_RenderPresent(sdl);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    void shot(eng::World& world, const std::string& name) {
        const char* dir = std::getenv("TALVO_BENCH_SHOTS");
        if (!dir || !*dir) return;
        frame(world);
        std::vector<uint8_t> px(1280 * 720 * 4);
        SDL_RenderSetViewport(sdl, nullptr);
        if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), 1280 * 4) == 0)
            eng::sdl::writePng(std::string(dir) + "/" + name + ".png", 1280, 720, px.data());
    }
};

// Two seconds of game: the lasers' warnings, beams and fading all come
// round once, so every renderer is timed over the same frames.
constexpr int kFrames = 120;
constexpr int kShotFrame = 75;  // the beams are out

void drawPeak(benchmark::State& state, bool software) {
    bench::Peak p;
    Window win(software);
    if (!win.ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    state.SetLabel(win.name);
    for (int i = 0; i < 3; ++i) win.frame(p.h.world);  // textures made
    int n = 0;
    for (auto _ : state) {
        state.SetIterationTime(win.frame(p.h.world));
        if (++n == kShotFrame) win.shot(p.h.world, software ? "peak-software" : "peak-default");
        p.h.step();
        p.fill();
    }
    if (!p.heroAlive()) state.SkipWithError("the hero died: not the peak");
}

void drawLobby(benchmark::State& state, bool software) {
    eng::Harness h;
    talvo::registerGame();
    h.load("Shop");
    h.step(2);
    Window win(software);
    if (!win.ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    state.SetLabel(win.name);
    for (int i = 0; i < 3; ++i) win.frame(h.world);
    int n = 0;
    for (auto _ : state) {
        state.SetIterationTime(win.frame(h.world));
        if (++n == kShotFrame) win.shot(h.world, "lobby-software");
        h.step();
    }
}

void BM_DrawPeakSoftware(benchmark::State& s) { drawPeak(s, true); }
void BM_DrawPeakDefault(benchmark::State& s) { drawPeak(s, false); }
void BM_DrawLobbySoftware(benchmark::State& s) { drawLobby(s, true); }
BENCHMARK(BM_DrawPeakSoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_DrawPeakDefault)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_DrawLobbySoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);

}  // namespace
#endif
