// Drawing: the game's peak field and the lobby drawn into a window of SDL's
// offscreen video driver at any size (the view letterboxed to 16:9 inside
// it, as the game does), timed per frame (draw and present; the frame's
// logic is stepped untimed between frames). "Software" is SDL's software
// renderer with our compositor on the given number of workers (0: as many
// as the game takes); "Default" is whatever the game's own choice gives
// here (software GL without a GPU).
//
// Each drawing benchmark also counts, per frame, the pixels the compositor
// blended and filled, the heap allocations of the draw, and the GPU path's
// draw calls and texture uploads where the renderer counts them; and it
// measures the bandwidth floor of the same frame: memcpy of the blended
// bytes (a blend reads and writes each), memset of the filled ones and one
// copy of the view for the present, in the same run.
//
// With TALVO_BENCH_SHOTS=DIR each drawing benchmark writes its last frame
// there as a PNG, to compare the look before and after a change.
#ifdef TALVO_HAVE_SDL
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Allocs.h"
#include "Peak.h"
#include "engine/backend/sdl/Composite.h"
#include "engine/backend/sdl/Png.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/backend/sdl/SdlRender.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Storage.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Draw calls and texture uploads of the renderer's last frame on its GPU
// path; negative on the software path, which has neither.
struct GpuCounts {
    double drawCalls = -1, uploads = -1, reuploads = 0;
};
GpuCounts gpuCounts(eng::sdl::Renderer& r) {
    if (r.software()) return {};
    const eng::draw::DrawStats s = r.stats();
    return {double(s.drawCalls), double(s.textureUploads), double(s.reuploads)};
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<eng::sdl::Renderer> renderer;
    std::string name;
    int w, h;
    eng::sdl::ViewRect view;

    // `driver`: a renderer named as SDL_RENDER_DRIVER would (null: the
    // game's own choice).
    Window(const char* driver, int w_, int h_, int workers = 0) : w(w_), h(h_), view(eng::sdl::letterbox(w_, h_)) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        eng::Storage::setAssetsDir(eng::sdl::findAssetsDir());
        window = SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        if (!window) return;
        sdl = eng::sdl::createRenderer(window);
        if (!sdl) return;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl, &info);
        name = info.name ? info.name : "?";
        renderer = std::make_unique<eng::sdl::Renderer>(sdl);
        if (workers > 0) renderer->compositor().setWorkers(workers);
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
        eng::Screen::width = view.w;
        eng::Screen::height = view.h;
        auto t0 = Clock::now();
        eng::sdl::clearAroundView(sdl, view);
        SDL_Rect v{view.x, view.y, view.w, view.h};
        SDL_RenderSetViewport(sdl, &v);
        renderer->draw(world);
        SDL_RenderPresent(sdl);
        return since(t0);
    }

    void shot(eng::World& world, const std::string& name) {
        const char* dir = std::getenv("TALVO_BENCH_SHOTS");
        if (!dir || !*dir) return;
        frame(world);
        std::vector<uint8_t> px(size_t(view.w) * size_t(view.h) * 4);
        SDL_RenderSetViewport(sdl, nullptr);
        SDL_Rect r{view.x, view.y, view.w, view.h};
        if (SDL_RenderReadPixels(sdl, &r, SDL_PIXELFORMAT_RGBA32, px.data(), view.w * 4) == 0)
            eng::sdl::writePng(std::string(dir) + "/" + name + "-" + std::to_string(w) + "x" + std::to_string(h) +
                                   ".png",
                               view.w, view.h, px.data());
    }
};

// The least time the memory system takes for a frame's pixel traffic: the
// blended pixels copied (read and written), the filled ones set, and the
// view copied once (the present). Best of several tries, in buffers the
// size of the view, so the caches see what the frame sees.
double bandwidthFloor(double blendedPx, double filledPx, int viewW, int viewH) {
    const size_t frame = size_t(viewW) * size_t(viewH) * 4;
    std::vector<uint8_t> a(frame, 1), b(frame, 2);
    auto copyBytes = [&](double bytes) {
        for (size_t left = size_t(bytes); left > 0;) {
            size_t n = std::min(left, frame);
            std::memcpy(b.data(), a.data(), n);
            benchmark::ClobberMemory();
            left -= n;
        }
    };
    auto setBytes = [&](double bytes) {
        for (size_t left = size_t(bytes); left > 0;) {
            size_t n = std::min(left, frame);
            std::memset(b.data(), int(left & 255), n);
            benchmark::ClobberMemory();
            left -= n;
        }
    };
    double best = 1e9;
    for (int i = 0; i < 9; ++i) {
        auto t0 = Clock::now();
        copyBytes(blendedPx * 4);
        setBytes(filledPx * 4);
        copyBytes(double(frame));
        best = std::min(best, since(t0));
    }
    return best;
}

// What every drawing benchmark reports beside its time.
struct FrameCounts {
    double blended = 0, filled = 0, allocs = 0, drawCalls = 0, uploads = 0;
    // Uploads after the first second by cause: new shape masks, new text
    // masks, masks whose atlas page had been cleared.
    double newShapes = 0, newTexts = 0, reuploads = 0;
    size_t shapesMade = 0, textsMade = 0;
    long frames = 0, gpuFrames = 0, lateFrames = 0;
    bool gpuCounted = true;

    void add(Window& win, uint64_t allocsBefore, bool afterFirstSecond) {
        const eng::draw::Painter& painter = win.renderer->painter();
        const size_t shapes = painter.shapesMade(), texts = win.renderer->text().texturesMade();
        if (afterFirstSecond && frames > 0) {
            newShapes += double(shapes - shapesMade);
            newTexts += double(texts - textsMade);
            if (shapes != shapesMade) logMade(painter);
        }
        shapesMade = shapes;
        textsMade = texts;
        allocs += double(bench::allocations() - allocsBefore);
        auto c = win.renderer->compositor().counts();
        blended += double(c.blended);
        filled += double(c.filled);
        GpuCounts g = gpuCounts(*win.renderer);
        if (g.drawCalls < 0) gpuCounted = false;
        drawCalls = std::max(drawCalls, g.drawCalls);
        if (afterFirstSecond) uploads += g.uploads, reuploads += g.reuploads, ++lateFrames;
        ++frames;
    }

    // Which masks a frame after the first second had to make: each is an
    // upload mid-fight on the GPU path.
    static void logMade(const eng::draw::Painter& painter) {
        const uint64_t f = painter.frames();
        painter.forEachShape([&](const eng::draw::Painter::ShapeInfo& m) {
            if (m.made == f)
                std::fprintf(stderr, "  frame %llu made a mask: shape %d, %dx%d, inner %d, corner %d, glow %d\n",
                             (unsigned long long)f, int(m.shape), m.w, m.h, m.inner, m.corner, m.glow);
        });
    }

    void report(benchmark::State& state, Window& win, double seconds, bool software) const {
        const double n = double(std::max(1L, frames));
        state.counters["allocs"] = allocs / n;
        if (gpuCounted) {
            state.counters["draw_calls"] = drawCalls;
            const double late = double(std::max(1L, lateFrames));
            state.counters["uploads"] = uploads / late;
            state.counters["up_new_shapes"] = newShapes / late;
            state.counters["up_new_texts"] = newTexts / late;
            state.counters["up_evicted"] = reuploads / late;
        }
        state.counters["workers"] = win.renderer->compositor().workers();
        if (!software || blended <= 0) return;
        state.counters["blended_Mpx"] = blended / n / 1e6;
        state.counters["filled_Mpx"] = filled / n / 1e6;
        const double floor = bandwidthFloor(blended / n, filled / n, win.view.w, win.view.h);
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["x_floor"] = seconds / n / floor;
    }
};

// Two seconds of game: the lasers' warnings, beams and fading all come
// round once, so every renderer is timed over the same frames.
constexpr int kFrames = 120;
constexpr int kShotFrame = 75;  // the beams are out

void drawPeak(benchmark::State& state, const char* driver, int w, int h, int workers) {
    bench::Peak p;
    Window win(driver, w, h, workers);
    if (!win.ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    const bool software = win.renderer->software();
    if (driver && std::string(driver) != "software" && software) {
        state.SkipWithError("no GPU renderer here");
        return;
    }
    state.SetLabel(win.name);
    for (int i = 0; i < 3; ++i) win.frame(p.h.world);  // textures made
    int n = 0;
    double total = 0;
    FrameCounts counts;
    for (auto _ : state) {
        const uint64_t a0 = bench::allocations();
        const double t = win.frame(p.h.world);
        counts.add(win, a0, n >= 60);
        state.SetIterationTime(t);
        total += t;
        if (++n == kShotFrame) win.shot(p.h.world, software ? "peak-software" : "peak-gpu");
        p.h.step();
        p.fill();
    }
    if (!p.heroAlive()) state.SkipWithError("the hero died: not the peak");
    counts.report(state, win, total, software);
}

// The peak at a 1920x1080 view drawn by one worker and by four, in turns
// on every frame of the same field (two windows, each its own renderer),
// so that a busy spell of the machine falls on both; every tenth frame the
// two views are compared pixel for pixel (untimed).
void BM_DrawPeakWorkers(benchmark::State& state) {
    bench::Peak p;
    Window one("software", 1920, 1080, 1), four("software", 1920, 1080, 4);
    if (!one.ok() || !four.ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    auto pixels = [](Window& w) {
        std::vector<uint8_t> px(size_t(w.view.w) * size_t(w.view.h) * 4);
        SDL_Rect r{w.view.x, w.view.y, w.view.w, w.view.h};
        SDL_RenderSetViewport(w.sdl, nullptr);
        if (SDL_RenderReadPixels(w.sdl, &r, SDL_PIXELFORMAT_RGBA32, px.data(), w.view.w * 4) != 0) px.clear();
        return px;
    };
    for (int i = 0; i < 3; ++i) one.frame(p.h.world), four.frame(p.h.world);
    double t1 = 0, t4 = 0;
    int n = 0, compared = 0, differ = 0;
    // The first second apart: the masks made on the drawing thread then
    // are what four workers cannot share.
    double first1 = 0, first4 = 0;
    for (auto _ : state) {
        const double a = one.frame(p.h.world), b = four.frame(p.h.world);
        if (n < 60) first1 += a, first4 += b;
        t1 += a;
        t4 += b;
        state.SetIterationTime(b);
        if (++n % 10 == 0) {
            std::vector<uint8_t> pa = pixels(one), pb = pixels(four);
            ++compared;
            differ += pa.empty() || pa != pb;
        }
        p.h.step();
        p.fill();
    }
    if (!p.heroAlive()) state.SkipWithError("the hero died: not the peak");
    state.counters["one_ms"] = t1 / double(n) * 1e3;
    state.counters["four_ms"] = t4 / double(n) * 1e3;
    state.counters["x_faster"] = t1 / t4;
    state.counters["x_faster_first_s"] = first1 / std::max(first4, 1e-9);
    state.counters["x_faster_later"] = (t1 - first1) / std::max(t4 - first4, 1e-9);
    state.counters["frames_differing"] = differ;
    state.counters["frames_compared"] = compared;
}
BENCHMARK(BM_DrawPeakWorkers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);

// What four threads of the compositor's kernels get from this machine when
// they share nothing: each its own frame, compositor (one worker) and masks,
// a busy frame of turned and scaled soft masks, blended and added. The
// throughput of four drawing at once against one alone, in turns: the
// ceiling the four-worker peak above is held to by the cores themselves
// (their clock with four busy, the shared cache and memory), not by bands.
namespace kernels {

struct Lane {
    std::vector<uint32_t> px = std::vector<uint32_t>(size_t(1920) * 1080, 0xFF101820u);
    eng::sdl::Mask disc{96, 96, {}}, beam{24, 64, {}};
    eng::sdl::Compositor comp;
    Lane() {
        comp.setWorkers(1);
        // Soft all over, as the game's glows and halos are.
        disc.a.resize(size_t(disc.w) * size_t(disc.h));
        for (int y = 0; y < disc.h; ++y)
            for (int x = 0; x < disc.w; ++x) {
                const float dx = float(x) - 47.5f, dy = float(y) - 47.5f;
                disc.a[size_t(y * disc.w + x)] = uint8_t(255 * std::max(0.f, 1 - std::sqrt(dx * dx + dy * dy) / 48));
            }
        beam.a.resize(size_t(beam.w) * size_t(beam.h));
        for (int y = 0; y < beam.h; ++y)
            for (int x = 0; x < beam.w; ++x)
                beam.a[size_t(y * beam.w + x)] = uint8_t(255 * std::max(0.f, 1 - std::abs(float(x) - 11.5f) / 12));
    }
    void frame() {
        using M = eng::sdl::Compositor::Mode;
        comp.begin(px.data(), 1920, 1080, 1920 * 4);
        for (int i = 0; i < 400; ++i) {
            const float cx = float((i * 197) % 1800 + 60), cy = float((i * 113) % 960 + 60);
            const float a = float(i) * 0.37f, r = 40 + float(i % 5) * 12;
            const eng::Vec2 u{std::cos(a) * r, std::sin(a) * r}, v{-u.y, u.x};
            const eng::Vec2 c[4] = {{cx - u.x - v.x, cy - u.y - v.y}, {cx + u.x - v.x, cy + u.y - v.y},
                                    {cx + u.x + v.x, cy + u.y + v.y}, {cx - u.x + v.x, cy - u.y + v.y}};
            const SDL_Color col{Uint8(60 + i % 180), Uint8(200 - i % 150), 220, Uint8(i % 3 ? 255 : 160)};
            comp.quad(disc, c, 0, 1, 0, 1, col, i % 2 ? M::Glow : M::Blend);
            comp.copy(beam, {0, 0, beam.w, beam.h}, {cx, cy, 30 + float(i % 7) * 8, 140}, col, M::Add);
        }
        comp.finish();
        benchmark::DoNotOptimize(px.data());
    }
};

}  // namespace kernels

void BM_KernelsFourApart(benchmark::State& state) {
    std::vector<std::unique_ptr<kernels::Lane>> lanes;
    for (int i = 0; i < 4; ++i) lanes.push_back(std::make_unique<kernels::Lane>());
    constexpr int kBurst = 20;
    for (auto& l : lanes) l->frame();
    double alone = 0, together = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int f = 0; f < kBurst; ++f) lanes[0]->frame();
        const double a = since(t0);
        t0 = Clock::now();
        std::vector<std::thread> threads;
        for (auto& l : lanes)
            threads.emplace_back([&l] {
                for (int f = 0; f < kBurst; ++f) l->frame();
            });
        for (auto& t : threads) t.join();
        const double b = since(t0);
        alone += a;
        together += b;
        state.SetIterationTime(b);
    }
    state.counters["alone_ms"] = alone / double(state.iterations() * kBurst) * 1e3;
    state.counters["four_at_once_ms"] = together / double(state.iterations() * kBurst) * 1e3;
    state.counters["x_throughput"] = 4 * alone / together;
}
BENCHMARK(BM_KernelsFourApart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void drawLobby(benchmark::State& state, int w, int h, int workers) {
    eng::Harness harness;
    talvo::registerGame();
    harness.load("Shop");
    harness.step(2);
    Window win("software", w, h, workers);
    if (!win.ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    state.SetLabel(win.name);
    // Until what the help hides has its masks too (made a share a frame).
    for (int i = 0; i < 3 || (win.renderer->painter().warming() && i < 300); ++i) win.frame(harness.world);
    int n = 0;
    double total = 0;
    FrameCounts counts;
    for (auto _ : state) {
        const uint64_t a0 = bench::allocations();
        const double t = win.frame(harness.world);
        counts.add(win, a0, n >= 60);
        state.SetIterationTime(t);
        total += t;
        if (++n == kShotFrame) win.shot(harness.world, "lobby-software");
        harness.step();
    }
    counts.report(state, win, total, true);
}

// Heap allocations of whole frames of steady play (the frame's logic and
// its drawing, software path): the lobby standing, and a run a few seconds
// in, after a warm-up in which every cache, pool and texture is made.
void steadyAllocs(benchmark::State& state, const char* scene) {
    eng::Harness harness;
    talvo::registerGame();
    harness.load(scene);
    Window win("software", 1280, 720);
    if (!win.ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    for (int i = 0; i < 240; ++i) {
        harness.step();
        win.frame(harness.world);
    }
    double allocs = 0, frames = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const uint64_t a0 = bench::allocations();
        for (int i = 0; i < 120; ++i) {
            harness.step();
            win.frame(harness.world);
        }
        allocs += double(bench::allocations() - a0);
        frames += 120;
        state.SetIterationTime(since(t0));
    }
    state.counters["allocs_per_frame"] = allocs / frames;
}

void BM_DrawPeakSoftware(benchmark::State& s) {
    drawPeak(s, "software", int(s.range(0)), int(s.range(1)), int(s.range(2)));
}
void BM_DrawPeakDefault(benchmark::State& s) { drawPeak(s, nullptr, 1280, 720, 0); }
// The batched GPU path, where a GL renderer can be had (on a machine
// without a GPU, GL rasterised on the CPU: its time says little, its draw
// calls and uploads are the GPU path's).
void BM_DrawPeakGpu(benchmark::State& s) { drawPeak(s, "opengl", 1280, 720, 0); }
void BM_DrawLobbySoftware(benchmark::State& s) { drawLobby(s, int(s.range(0)), int(s.range(1)), int(s.range(2))); }
void BM_SteadyAllocsLobby(benchmark::State& s) { steadyAllocs(s, "Shop"); }
void BM_SteadyAllocsRun(benchmark::State& s) { steadyAllocs(s, "Stage"); }

// Window width, height, workers (0: the game's own count).
BENCHMARK(BM_DrawPeakSoftware)
    ->ArgNames({"w", "h", "workers"})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 1})
    ->Args({2400, 1080, 0})
    ->Args({3200, 1440, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFrames);
BENCHMARK(BM_DrawPeakDefault)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_DrawPeakGpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_DrawLobbySoftware)
    ->ArgNames({"w", "h", "workers"})
    ->Args({1280, 720, 0})
    ->Args({3200, 1440, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFrames);
BENCHMARK(BM_SteadyAllocsLobby)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SteadyAllocsRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
#endif
