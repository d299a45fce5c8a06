// The software compositor on its own: every span kernel and every worker
// count give the pixels of one thread with the one-pixel kernel, over
// frames that use every call, clip and mode at odd sizes and pitches.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "engine/backend/sdl/Composite.h"

using namespace eng;
using sdl::Compositor;
using K = Compositor::Kernel;
using M = Compositor::Mode;

namespace {

struct KernelScope {
    K saved = Compositor::kernel;
    explicit KernelScope(K k) { Compositor::kernel = k; }
    ~KernelScope() { Compositor::kernel = saved; }
};

sdl::Mask softDisc(int w, int h) {
    sdl::Mask m{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (float(x) + 0.5f) / float(w) * 2 - 1, dy = (float(y) + 0.5f) / float(h) * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            m.a[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp(1.2f - d, 0.0f, 1.0f) * 255);
        }
    return m;
}

// Columns broken into runs: empty, soft and full texels in turn, each
// column's pattern shifted, so a beam down one meets holes and several
// full runs.
sdl::Mask rungs(int w, int h) {
    sdl::Mask m{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
    const uint8_t kinds[] = {0, 90, 255, 255, 200, 0, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.a[size_t(y) * size_t(w) + size_t(x)] = kinds[size_t(y / 3 + x) % 7];
    return m;
}

// A frame of a few hundred calls of every kind, from a fixed seed: shapes
// across band edges, off the frame, under clips, in every mode and alpha.
struct Scene {
    sdl::Mask disc = softDisc(37, 23), glyphs = softDisc(5, 61), ladder = rungs(9, 44);
    void draw(Compositor& c, int w, int h, unsigned seed) const {
        std::mt19937 rng(seed);
        auto f = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto col = [&] {
            return SDL_Color{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng() % 4 ? rng() : 255)};
        };
        const M modes[] = {M::Blend, M::Add, M::Glow};
        c.clear({20, 30, 40, 255});
        for (int i = 0; i < 300; ++i) {
            const M m = modes[rng() % 3];
            const float x = f(-20, float(w) + 20), y = f(-20, float(h) + 20);
            switch (rng() % 7) {
                case 0: c.fill({x, y, f(0, 60), f(0, 40)}, col(), m); break;
                case 1: {
                    const sdl::Mask& mk = rng() % 2 ? disc : glyphs;
                    SDL_Rect src{int(rng() % 3), int(rng() % 3), mk.w - 3, mk.h - 3};
                    // Unscaled (the direct path) or scaled.
                    float sw = rng() % 2 ? float(src.w) : f(2, 90), sh = rng() % 2 ? float(src.h) : f(2, 70);
                    c.copy(mk, src, {std::round(x), std::round(y), sw, sh}, col(), m);
                    break;
                }
                case 2: {
                    const float a = f(0, 6.3f), len = f(3, 120), thick = f(2, 30);
                    Vec2 along{std::cos(a) * len, std::sin(a) * len}, across{-std::sin(a) * thick, std::cos(a) * thick};
                    Vec2 q[4] = {{x, y}, Vec2{x, y} + along, Vec2{x, y} + along + across, Vec2{x, y} + across};
                    c.quad(disc, q, f(0, 0.3f), f(0.7f, 1), f(0, 0.3f), f(0.7f, 1), col(), m);
                    break;
                }
                case 3: c.triangle({x, y}, {x + f(-50, 50), y + f(-50, 50)}, {x + f(-50, 50), y + f(-50, 50)}, col(), m); break;
                case 4: {
                    SDL_Rect r{int(f(-10, float(w))), int(f(-10, float(h))), int(f(0, float(w))), int(f(0, float(h)))};
                    c.clip(rng() % 3 ? &r : nullptr);
                    break;
                }
                case 5: {
                    // A beam's stretched middle: one texel column (soft, or in
                    // runs with holes), rows flipped, at any turn or none.
                    const float a = rng() % 3 ? f(0, 6.3f) : float(rng() % 4) * 1.5707964f, len = f(3, 200);
                    const float thick = f(2, 30), u = f(0.2f, 0.8f);
                    Vec2 along{std::cos(a) * len, std::sin(a) * len}, across{-std::sin(a) * thick, std::cos(a) * thick};
                    Vec2 q[4] = {{x, y}, Vec2{x, y} + along, Vec2{x, y} + along + across, Vec2{x, y} + across};
                    c.quad(rng() % 2 ? disc : ladder, q, u, u, 1, 0, col(), m);
                    break;
                }
                default: c.fill({x, y, f(0, 200), f(0, 3)}, col(), M::Blend); break;  // thin, often opaque
            }
        }
        c.clip(nullptr);
    }
};

// w x h with a pitch wider than the row, the padding marked to see that
// no call writes into it.
struct Frame {
    int w, h, pitch;
    std::vector<uint32_t> px;
    Frame(int w_, int h_) : w(w_), h(h_), pitch((w_ + 3) * 4), px(size_t(w_ + 3) * size_t(h_), 0xDEADBEEFu) {}
};

Frame drawn(const Scene& s, int w, int h, unsigned seed, Compositor& c, int frames = 1) {
    Frame f(w, h);
    for (int i = 0; i < frames; ++i) {
        c.begin(f.px.data(), w, h, f.pitch);
        s.draw(c, w, h, seed + unsigned(i));
        c.finish();
    }
    return f;
}

}  // namespace

TEST(Compositor, EveryKernelAndWorkerCountDrawsTheSamePixels) {
    const Scene scene;
    struct Size {
        int w, h;
    };
    // Odd widths leave every kernel a tail; 9 rows fall into one band.
    for (Size sz : {Size{203, 117}, Size{61, 9}, Size{640, 361}}) {
        for (unsigned seed : {1u, 7u}) {
            Frame ref = [&] {
                KernelScope k(K::Scalar);
                Compositor c;
                c.setWorkers(1);
                return drawn(scene, sz.w, sz.h, seed, c);
            }();
            std::set<uint32_t> colours;
            for (int y = 0; y < sz.h; ++y)
                for (int x = 0; x < sz.w + 3; ++x) {
                    uint32_t p = ref.px[size_t(y) * size_t(sz.w + 3) + size_t(x)];
                    if (x >= sz.w)
                        ASSERT_EQ(p, 0xDEADBEEFu) << "wrote past the row at " << x << "," << y;
                    else
                        colours.insert(p);
                }
            ASSERT_GT(colours.size(), size_t(std::min(200, sz.w * sz.h / 20)));  // a busy frame, not a blank one
            for (K k : {K::Scalar, K::Sse2, K::Avx2, K::Neon}) {
                if (!Compositor::available(k)) continue;
                KernelScope scope(k);
                Compositor c;
                for (int workers : {1, 2, 4, 8}) {
                    c.setWorkers(workers);
                    // Two frames on the same compositor: the second starts
                    // from the pool and recording left by the first.
                    Frame f = drawn(scene, sz.w, sz.h, seed - 1, c, 2);
                    size_t differ = 0;
                    for (size_t i = 0; i < f.px.size(); ++i) differ += f.px[i] != ref.px[i];
                    EXPECT_EQ(differ, 0u) << sz.w << "x" << sz.h << " seed " << seed << " kernel " << int(k) << ", "
                                          << workers << " workers";
                }
            }
        }
    }
}

// The workers draw while the calls are still coming: a recording that
// pauses (as the drawing thread does while it makes a mask), a frame of
// more calls than one batch holds (drawn in parts, in order), a frame
// begun again before it was finished, a compositor moved between frames
// and one dropped mid-frame all give the pixels of one thread.
TEST(Compositor, WorkersDrawWhileTheCallsComeInAnyFrame) {
    const Scene scene;
    const int w = 203, h = 117;
    auto slowly = [&](Compositor& c, unsigned seed) {
        for (int i = 0; i < 6; ++i) {
            scene.draw(c, w, h, seed + unsigned(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto many = [&](Compositor& c, unsigned seed) {
        for (int i = 0; i < 240; ++i) scene.draw(c, w, h, seed + unsigned(i));  // about 72,000 calls
    };
    auto frame = [&](Compositor& c, auto&& what, unsigned seed) {
        Frame f(w, h);
        c.begin(f.px.data(), w, h, f.pitch);
        what(c, seed);
        c.finish();
        return f.px;
    };
    Compositor one;
    one.setWorkers(1);
    const auto refSlow = frame(one, slowly, 3), refMany = frame(one, many, 5);
    Compositor four;
    four.setWorkers(4);
    EXPECT_EQ(frame(four, slowly, 3), refSlow);
    EXPECT_EQ(frame(four, many, 5), refMany);

    // Begun again unfinished: what was recorded is dropped.
    Frame lost(w, h);
    four.begin(lost.px.data(), w, h, lost.pitch);
    scene.draw(four, w, h, 9);
    EXPECT_EQ(frame(four, slowly, 3), refSlow);

    Compositor moved = std::move(four);
    EXPECT_EQ(frame(moved, slowly, 3), refSlow);
    {
        Frame f(w, h);  // outlives the compositor, as a frame must
        Compositor dropped;
        dropped.setWorkers(4);
        dropped.begin(f.px.data(), w, h, f.pitch);
        scene.draw(dropped, w, h, 11);
    }  // gone mid-frame: its threads stop instead of drawing on
}

// Known blends, one pixel each, through every kernel (a pixel in the
// middle of a row wide enough to take each kernel's vector steps).
TEST(Compositor, BlendsMatchTheirFormulas) {
    struct Case {
        M mode;
        uint32_t dst;
        SDL_Color col;
        uint8_t cover;
        uint32_t want;
    };
    const Case cases[] = {
        {M::Blend, 0xFF000000, {255, 255, 255, 255}, 128, 0xFF808080},  // half coverage of white on black
        {M::Blend, 0xFF204060, {200, 100, 50, 0}, 255, 0xFF204060},     // no alpha: untouched
        {M::Blend, 0xFF102030, {90, 80, 70, 255}, 255, 0xFF5A5046},     // opaque: the colour
        {M::Add, 0xFFF0F0F0, {100, 10, 0, 255}, 255, 0xFFFFFAF0},       // saturates at 255
        {M::Add, 0xFF000000, {200, 200, 200, 128}, 255, 0xFF646464},    // 200 * 128 / 255
        {M::Glow, 0xFF000000, {100, 100, 100, 255}, 255, 0xFF969696},   // 100 + 50
        {M::Glow, 0xFFF00000, {255, 0, 0, 255}, 255, 0xFFFF0000},
    };
    for (K k : {K::Scalar, K::Sse2, K::Avx2, K::Neon}) {
        if (!Compositor::available(k)) continue;
        KernelScope scope(k);
        for (const Case& cs : cases) {
            std::vector<uint32_t> px(21, cs.dst);
            sdl::Mask m{21, 1, std::vector<uint8_t>(21, cs.cover)};
            Compositor c;
            c.setWorkers(1);
            c.begin(px.data(), 21, 1, 21 * 4);
            c.copy(m, {0, 0, 21, 1}, {0, 0, 21, 1}, cs.col, cs.mode);
            c.finish();
            for (int x : {0, 9, 20}) EXPECT_EQ(px[size_t(x)], cs.want) << "kernel " << int(k) << " mode " << int(cs.mode) << " x " << x;
        }
    }
}

// Every channel and alpha value under every coverage, in every mode, over
// pixels of many shades: the vector kernels' products by a call's colour
// (its constants made once a call) give the one-pixel kernel's pixels.
TEST(Compositor, EveryColourUnderEveryCoverageGivesTheOnePixelKernelsPixels) {
    // Each coverage once (in steps that mix them), then full and empty runs.
    const int w = 256 + 64 + 32;
    sdl::Mask m{w, 1, std::vector<uint8_t>(size_t(w), 0)};
    for (int x = 0; x < 256; ++x) m.a[size_t(x)] = uint8_t(x * 73);
    std::fill_n(m.a.begin() + 256, 64, uint8_t(255));
    std::vector<uint32_t> under(m.a.size());
    for (int x = 0; x < w; ++x)
        under[size_t(x)] = 0xFF000000u | uint32_t(x * 37 & 255) << 16 | uint32_t(x * 101 & 255) << 8 | uint32_t(x * 11 & 255);
    auto row = [&](K k, SDL_Color col, M mode) {
        KernelScope scope(k);
        std::vector<uint32_t> px = under;
        Compositor c;
        c.setWorkers(1);
        c.begin(px.data(), w, 1, w * 4);
        c.copy(m, {0, 0, w, 1}, {0, 0, float(w), 1}, col, mode);
        c.fill({0, 0, 5, 1}, col, mode);  // and a row of no coverage at all, its tail only
        c.finish();
        return px;
    };
    for (K k : {K::Sse2, K::Avx2, K::Neon}) {
        if (!Compositor::available(k)) continue;
        for (M mode : {M::Blend, M::Add, M::Glow})
            for (int v = 0; v < 256; ++v)
                for (uint8_t alpha : {uint8_t(255), uint8_t(v)}) {
                    const SDL_Color col{uint8_t(v), uint8_t(255 - v), uint8_t(v * 7), alpha};
                    ASSERT_EQ(row(k, col, mode), row(K::Scalar, col, mode))
                        << "kernel " << int(k) << " mode " << int(mode) << " value " << v << " alpha " << int(alpha);
                }
    }
}

// The same light added again at once (stacked copies of one glow, many
// more than one pass takes) gives the pixels and counts of each call drawn
// in a frame of its own, on every kernel and worker count; a blend, another
// colour or another place between two breaks the run.
TEST(Compositor, LightAddedAgainAtOnceGivesThePixelsOfEachCallDrawn) {
    const int w = 97, h = 61;
    const sdl::Mask disc = softDisc(31, 19);
    const Vec2 q[4] = {{10, 5}, {70, 25}, {62, 49}, {2, 29}};
    using Call = std::function<void(Compositor&)>;
    std::vector<Call> calls{[](Compositor& c) { c.clear({9, 20, 30, 255}); }};
    auto times = [&](int n, const Call& call) { calls.insert(calls.end(), size_t(n), call); };
    times(300, [&](Compositor& c) { c.copy(disc, {0, 0, 31, 19}, {4, 3, 50, 40}, {3, 1, 2, 200}, M::Glow); });
    times(3, [&](Compositor& c) { c.quad(disc, q, 0, 1, 0, 1, {40, 90, 7, 255}, M::Glow); });
    times(1, [&](Compositor& c) { c.fill({20, 10, 30, 30}, {200, 20, 20, 100}, M::Blend); });
    times(4, [&](Compositor& c) { c.quad(disc, q, 0, 1, 0, 1, {40, 90, 7, 255}, M::Glow); });
    times(5, [&](Compositor& c) { c.fill({30, 20, 41, 23}, {17, 5, 60, 90}, M::Add); });
    times(2, [&](Compositor& c) { c.fill({30, 20, 41, 23}, {17, 5, 61, 90}, M::Add); });
    times(6, [&](Compositor& c) { c.triangle({5, 55}, {90, 40}, {50, 2}, {9, 9, 9, 255}, M::Add); });
    times(2, [&](Compositor& c) { c.triangle({6, 55}, {90, 40}, {50, 2}, {9, 9, 9, 255}, M::Add); });
    auto frame = [&](Compositor& c, bool apart) {
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0x12345678u);
        Compositor::Counts n;
        if (!apart) c.begin(px.data(), w, h, w * 4);
        for (const Call& call : calls) {
            if (apart) c.begin(px.data(), w, h, w * 4);
            call(c);
            if (apart) c.finish(), n.blended += c.counts().blended, n.filled += c.counts().filled;
        }
        if (!apart) c.finish(), n = c.counts();
        return std::make_tuple(px, n.blended, n.filled);
    };
    const auto ref = [&] {
        KernelScope k(K::Scalar);
        Compositor c;
        c.setWorkers(1);
        return frame(c, true);
    }();
    for (K k : {K::Scalar, K::Sse2, K::Avx2, K::Neon}) {
        if (!Compositor::available(k)) continue;
        KernelScope scope(k);
        for (int workers : {1, 4}) {
            Compositor c;
            c.setWorkers(workers);
            EXPECT_EQ(frame(c, false), ref) << "kernel " << int(k) << ", " << workers << " workers";
        }
    }
}

// Shapes whose coordinates are not finite, or overflow a pixel coordinate,
// draw nothing on either path instead of writing wherever the conversion
// lands.
TEST(Compositor, ShapesOffEveryScaleDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const sdl::Mask m = softDisc(8, 8);
    for (int workers : {1, 4}) {
        std::vector<uint32_t> px(50 * 40, 0xFF000000u);
        Compositor c;
        c.setWorkers(workers);
        c.begin(px.data(), 50, 40, 50 * 4);
        const SDL_Color white{255, 255, 255, 255};
        c.fill({nan, 0, 10, 10}, white, M::Blend);
        c.fill({0, 0, inf, 10}, white, M::Add);
        c.fill({-3e9f, -3e9f, 6e9f, 6e9f}, white, M::Blend);
        c.copy(m, {0, 0, 8, 8}, {0, nan, 8, 8}, white, M::Blend);
        c.copy(m, {0, 0, 8, 8}, {-2e9f, 0, 4e9f, 8}, white, M::Blend);
        Vec2 q[4] = {{0, 0}, {inf, 0}, {inf, 5}, {0, 5}};
        c.quad(m, q, 0, 1, 0, 1, white, M::Blend);
        Vec2 r[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        c.quad(m, r, 0, nan, 0, 1, white, M::Blend);
        c.triangle({0, 0}, {nan, 30}, {30, 30}, white, M::Blend);
        c.triangle({-1e30f, 0}, {1e30f, 30}, {30, -1e30f}, white, M::Blend);
        c.finish();
        for (uint32_t p : px) ASSERT_EQ(p, 0xFF000000u) << workers << " workers";
        // And the compositor still draws after them.
        c.begin(px.data(), 50, 40, 50 * 4);
        c.fill({10, 10, 5, 5}, white, M::Blend);
        c.finish();
        EXPECT_EQ(px[12 * 50 + 12], 0xFFFFFFFFu);
    }
}

// A clear under an opaque fill of the whole frame is not drawn, and the
// frame is the one drawn with it: a fill that misses an edge, blends, adds
// or sits under a clip leaves the clear showing where it should. Each is
// drawn again with an empty call between the two, which keeps the clear.
TEST(Compositor, AClearHiddenByTheNextFillGivesTheSamePixelsAndCounts) {
    const int w = 37, h = 21;
    const SDL_Color under{200, 10, 30, 255}, top{20, 90, 250, 255};
    struct Case {
        const char* what;
        SDL_FRect r;
        SDL_Color c;
        M mode;
        bool clipped;
    };
    const float W = float(w), H = float(h);
    const Case cases[] = {
        {"covering, rounded out", {-0.4f, -0.3f, W + 0.8f, H + 0.7f}, top, M::Blend, false},
        {"one column short", {0.6f, 0, W, H}, top, M::Blend, false},
        {"one row short", {0, 0, W, H - 0.6f}, top, M::Blend, false},
        {"translucent", {0, 0, W, H}, {20, 90, 250, 254}, M::Blend, false},
        {"added", {0, 0, W, H}, top, M::Add, false},
        {"under a clip", {0, 0, W, H}, top, M::Blend, true},
    };
    for (int workers : {1, 4}) {
        for (const Case& cs : cases) {
            auto frame = [&](bool between) {
                std::vector<uint32_t> px(size_t(w) * size_t(h), 0x12345678u);
                Compositor c;
                c.setWorkers(workers);
                c.begin(px.data(), w, h, w * 4);
                c.clear(under);
                if (between) c.fill({5, 5, 0, 0}, top, M::Blend);  // recorded, draws nothing
                const SDL_Rect clip{1, 2, w - 3, h - 4};
                c.clip(cs.clipped ? &clip : nullptr);
                c.fill(cs.r, cs.c, cs.mode);
                c.clip(nullptr);
                c.fill({3, 3, 4, 4}, {255, 255, 255, 128}, M::Glow);  // and the frame goes on
                c.finish();
                const Compositor::Counts n = c.counts();
                return std::make_tuple(px, n.blended, n.filled);
            };
            const auto [px, blended, filled] = frame(false);
            const auto [want, wantBlended, wantFilled] = frame(true);
            EXPECT_EQ(px, want) << cs.what << ", " << workers << " workers";
            EXPECT_EQ(blended, wantBlended) << cs.what;
            EXPECT_EQ(filled, wantFilled) << cs.what;
        }
        // Covered: nothing of the clear shows, and it still counts.
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0);
        Compositor c;
        c.setWorkers(workers);
        c.begin(px.data(), w, h, w * 4);
        c.clear(under);
        c.fill({0, 0, W, H}, top, M::Blend);
        c.finish();
        const uint32_t fill = 0xFF000000u | uint32_t(top.r) << 16 | uint32_t(top.g) << 8 | top.b;
        for (uint32_t p : px) ASSERT_EQ(p, fill);
        EXPECT_EQ(c.counts().filled, uint64_t(2 * w * h));
    }
}

// An unturned quad on the pixel grid at one texel a pixel is the plain
// copy of its mask, on every kernel: the texel walk's steps come out whole
// (sizes that are powers of two keep the quad's arithmetic exact).
TEST(Compositor, AQuadOnThePixelGridIsTheCopyOfItsMask) {
    for (K k : {K::Scalar, K::Sse2, K::Avx2, K::Neon}) {
        if (!Compositor::available(k)) continue;
        KernelScope scope(k);
        for (int size : {8, 16, 32, 64, 128}) {
            const sdl::Mask m = softDisc(size, size / 2);
            auto frame = [&](bool asQuad) {
                const int w = size + 9, h = size / 2 + 5;
                std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF000000u);
                Compositor c;
                c.setWorkers(1);
                c.begin(px.data(), w, h, w * 4);
                const float x = 3, y = 2, W = float(size), H = float(size / 2);
                for (M mode : {M::Blend, M::Glow}) {
                    const SDL_Color col = mode == M::Blend ? SDL_Color{250, 120, 30, 255} : SDL_Color{30, 90, 200, 170};
                    const Vec2 q[4] = {{x, y}, {x + W, y}, {x + W, y + H}, {x, y + H}};
                    if (asQuad)
                        c.quad(m, q, 0, 1, 0, 1, col, mode);
                    else
                        c.copy(m, {0, 0, m.w, m.h}, {x, y, W, H}, col, mode);
                }
                c.finish();
                return px;
            };
            EXPECT_EQ(frame(true), frame(false)) << "kernel " << int(k) << ", " << size << " texels";
        }
    }
}

// Masks whose empty or full parts are not boxes (a diamond, one on a faint
// box, a triangle, an L, a ring, a soft disc) as quads turned a quarter at
// a time, mirrored or not, at one texel a pixel and enlarged, are the plain
// copies of the masks turned so, on every kernel: what a row skips as
// surely empty, or takes as surely full, is so.
TEST(Compositor, TurnedQuadsOfShapesThatAreNotBoxesAreTheCopiesOfTheirMasksTurned) {
    const int W = 32, H = 16;
    auto shape = [&](auto inside) {
        sdl::Mask m{W, H, std::vector<uint8_t>(size_t(W) * size_t(H))};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) m.a[size_t(y) * size_t(W) + size_t(x)] = uint8_t(std::clamp(inside(x, y), 0, 255));
        return m;
    };
    const sdl::Mask masks[] = {
        shape([](int x, int y) { return (14 - std::abs(2 * x - 31) / 2 - std::abs(2 * y - 15) / 2) * 90; }),  // diamond
        shape([](int x, int y) { return std::max(40, (14 - std::abs(2 * x - 31) / 2 - std::abs(2 * y - 15) / 2) * 90); }),  // on a faint box
        shape([](int x, int y) { return (y - std::abs(2 * x - 31) / 4) * 70 - 60; }),  // triangle, apex up
        shape([](int x, int y) { return x < 9 || y > 11 ? (x < 31 && y > 0 ? 255 : 120) : 0; }),  // an L
        shape([](int x, int y) {
            const int d = (2 * x - 31) * (2 * x - 31) / 4 + (2 * y - 15) * (2 * y - 15);
            return d > 49 && d < 200 ? 255 : d > 40 && d < 230 ? 100 : 0;
        }),
        softDisc(W, H),
    };
    // Texel axes on the screen: the eight quarter turns and mirrors.
    const Vec2 axes[8][2] = {{{1, 0}, {0, 1}},  {{0, 1}, {-1, 0}}, {{-1, 0}, {0, -1}}, {{0, -1}, {1, 0}},
                             {{-1, 0}, {0, 1}}, {{0, 1}, {1, 0}},  {{1, 0}, {0, -1}},  {{0, -1}, {-1, 0}}};
    for (K k : {K::Scalar, K::Sse2, K::Avx2, K::Neon}) {
        if (!Compositor::available(k)) continue;
        KernelScope scope(k);
        for (const sdl::Mask& m : masks)
            for (int turn = 0; turn < 8; ++turn)
                for (float scale : {1.0f, 2.0f, 4.0f}) {
                    const Vec2 ex = axes[turn][0], ey = axes[turn][1];
                    // Where the texel box lands, its least corner at the origin.
                    const Vec2 ends[4] = {{0, 0}, ex * float(W), ey * float(H), ex * float(W) + ey * float(H)};
                    Vec2 least = ends[0];
                    for (Vec2 e : ends) least = {std::min(least.x, e.x), std::min(least.y, e.y)};
                    const Vec2 o = Vec2{0, 0} - least;
                    const int tw = int(std::abs(ex.x) * float(W) + std::abs(ey.x) * float(H)), th = W * H / tw;
                    sdl::Mask turned{tw, th, std::vector<uint8_t>(m.a.size())};
                    for (int ty = 0; ty < H; ++ty)
                        for (int tx = 0; tx < W; ++tx) {
                            const Vec2 p = o + ex * (float(tx) + 0.5f) + ey * (float(ty) + 0.5f);
                            turned.a[size_t(p.y) * size_t(tw) + size_t(p.x)] = m.a[size_t(ty) * size_t(W) + size_t(tx)];
                        }
                    auto frame = [&](bool asQuad) {
                        const int w = 140, h = 140;
                        std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF102030u);
                        Compositor c;
                        c.setWorkers(1);
                        c.begin(px.data(), w, h, w * 4);
                        const Vec2 at{5, 3};
                        for (M mode : {M::Blend, M::Glow}) {
                            const SDL_Color col = mode == M::Blend ? SDL_Color{250, 120, 30, 255} : SDL_Color{30, 90, 200, 170};
                            const Vec2 x = ex * (float(W) * scale), y = ey * (float(H) * scale), p = at + o * scale;
                            const Vec2 q[4] = {p, p + x, p + x + y, p + y};
                            if (asQuad)
                                c.quad(m, q, 0, 1, 0, 1, col, mode);
                            else
                                c.copy(turned, {0, 0, tw, th}, {at.x, at.y, float(tw) * scale, float(th) * scale}, col, mode);
                        }
                        c.finish();
                        return px;
                    };
                    EXPECT_EQ(frame(true), frame(false))
                        << "kernel " << int(k) << ", mask " << (&m - masks) << ", turn " << turn << ", scale " << scale;
                }
    }
}

// What a worker finds out about a mask (where it is empty, where full)
// holds for one frame: a mask rewritten in place between frames is looked
// at anew, and a frame of more masks than are remembered at once gives
// the pixels of one thread whichever worker saw each mask first.
TEST(Compositor, MasksRewrittenBetweenFramesOrManyInOneAreSeenAsTheyAre) {
    const int w = 160, h = 120;
    // Discs full across most of their middle, so that what is full counts.
    std::vector<sdl::Mask> masks;
    for (int i = 0; i < 600; ++i) {
        sdl::Mask m = softDisc(12 + i % 29, 10 + i % 17);
        for (uint8_t& t : m.a) t = uint8_t(std::min(255, t * 3));
        masks.push_back(std::move(m));
    }
    size_t count = 0;  // masks drawn
    auto scene = [&](Compositor& c, int frame) {
        for (size_t i = 0; i < count; ++i) {
            const float a = float(i) * 0.37f + float(frame), x = float(i * 37 % w), y = float(i * 53 % h);
            const float len = float(masks[i].w) * 1.3f, thick = float(masks[i].h) * 1.3f;
            Vec2 along{std::cos(a) * len, std::sin(a) * len}, across{-std::sin(a) * thick, std::cos(a) * thick};
            Vec2 q[4] = {{x, y}, Vec2{x, y} + along, Vec2{x, y} + along + across, Vec2{x, y} + across};
            c.quad(masks[i], q, 0, 1, 0, 1, {uint8_t(i * 7), 200, uint8_t(i), uint8_t(100 + i % 156)},
                   i % 2 ? M::Glow : M::Blend);
        }
    };
    // The second frame's masks: the first's turned inside out (empty
    // middles, full edges), same sizes, same places in memory.
    auto rewrite = [&] {
        for (sdl::Mask& m : masks)
            for (uint8_t& t : m.a) t = uint8_t(255 - t);
    };
    // The reference starts each frame on a new compositor, which knows
    // nothing of the masks yet.
    auto frames = [&](int workers, bool fresh) {
        std::vector<std::vector<uint32_t>> out;
        auto c = std::make_unique<Compositor>();
        for (int f = 0; f < 2; ++f) {
            if (fresh) c = std::make_unique<Compositor>();
            c->setWorkers(workers);
            std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF203040u);
            c->begin(px.data(), w, h, w * 4);
            scene(*c, f);
            c->finish();
            out.push_back(px);
            rewrite();  // twice: as they were for the next run
        }
        return out;
    };
    for (size_t n : {size_t(10), masks.size()}) {
        count = n;
        const auto ref = frames(1, true);
        EXPECT_NE(ref[0], ref[1]);
        for (int workers : {1, 2, 4, 8}) EXPECT_EQ(frames(workers, false), ref) << n << " masks, " << workers << " workers";
    }
}
