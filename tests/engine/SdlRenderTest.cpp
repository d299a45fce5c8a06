// Real pixels from the window backend's renderer (software renderer on a
// surface, no display needed), and the app loop on SDL's offscreen driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"
#include "engine/backend/sdl/Composite.h"
#include "engine/backend/sdl/SdlRender.h"

using namespace eng;

namespace {

constexpr int W = 320, H = 180;  // camera: 5 units half height -> 18 px per unit

struct Pixels {
    std::vector<uint8_t> rgba;
    int w = W, h = H;
    // x, y in screen space: origin bottom-left.
    SDL_Color at(int x, int y) const {
        size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    bool near(int x, int y, uint32_t rgb, int tol = 12) const {
        SDL_Color c = at(x, y);
        return std::abs(c.r - int(rgb >> 16 & 255)) <= tol && std::abs(c.g - int(rgb >> 8 & 255)) <= tol &&
               std::abs(c.b - int(rgb & 255)) <= tol;
    }
    // Pixels in [x0,x1) x [y0,y1) matching a predicate.
    template <class F>
    int count(int x0, int y0, int x1, int y1, F f) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += f(at(x, y)) ? 1 : 0;
        return n;
    }
};

Pixels render(World& w) { return {sdl::renderToRgba(w, W, H)}; }

Object& camera(World& w, uint32_t bg = 0x000000) {
    auto& o = w.create("Main Camera");
    o.add<Camera>().background = Color::hex(bg);
    return o;
}

SpriteRenderer& sprite(World& w, Shape s, Vec2 pos, Vec2 size, uint32_t rgb, int order = 0) {
    auto& o = w.create("S");
    o.transform.localPosition = pos;
    auto& sr = o.add<SpriteRenderer>();
    sr.sprite.shape = s;
    sr.sprite.size = size;
    sr.sprite.color = Color::hex(rgb);
    sr.sortingOrder = order;
    return sr;
}

Object& canvas(World& w) {
    auto& c = w.create("Canvas");
    c.add<RectTransform>();
    c.add<Canvas>();
    return c;
}

Object& widget(World& w, Object& parent, Vec2 pos, Vec2 size) {
    auto& o = w.create("W", &parent);
    auto& rt = o.add<RectTransform>();
    rt.anchoredPosition = pos;
    rt.size = size;
    return o;
}

bool bright(SDL_Color c) { return c.r + c.g + c.b > 300; }
bool reddish(SDL_Color c) { return c.r > 150 && c.g < 90 && c.b < 90; }

}  // namespace

TEST(SdlRender, SpritesLandWhereTheCameraPutsThem) {
    Harness h;
    camera(h.world, 0x101010);
    sprite(h.world, Shape::Circle, {3, 0}, {2, 2}, 0xFF0000);
    sprite(h.world, Shape::Rect, {0, 3}, {2, 1}, 0x00FF00);
    auto& beam = sprite(h.world, Shape::Beam, {-6, -3}, {3, 0.5f}, 0x0000FF);
    beam.transform().localRotation = 90;  // points up from its start
    Pixels p = render(h.world);
    struct { int x, y; uint32_t rgb; } cases[] = {
        {160 + 54, 90, 0xFF0000},       // circle centre, 3 units right
        {160 + 54 + 14, 90, 0xFF0000},  // inside its radius of 18 px
        {160 + 54 + 22, 90, 0x101010},  // outside it
        {160 - 54, 90, 0x101010},       // nothing on the mirrored side
        {160, 90 + 54, 0x00FF00},       // the rectangle, 3 units up (y up)
        {160 + 15, 90 + 54, 0x00FF00},  // 1 unit half width
        {160, 90 + 54 + 12, 0x101010},  // 0.5 unit half height
        {160, 90 - 54, 0x101010},       // nothing below
        {160 - 108, 90 - 54 + 40, 0x0000FF},  // rotated beam runs up from its start
        {160 - 108, 90 - 54 - 10, 0x101010},  // and not down
        {160 - 108 + 30, 90 - 54 + 5, 0x101010},  // nor right
    };
    for (auto& c : cases) EXPECT_TRUE(p.near(c.x, c.y, c.rgb)) << c.x << "," << c.y;
}

// A turned shape is its unturned self turned: the same colours at the
// turned places, halo and edges included, for every way a shape is drawn
// (whole textures, textures cut into pieces along long sides, beams longer
// than the view). Mirroring by a negative scale flips, it does not turn.
TEST(SdlRender, ATurnedShapeLooksLikeItsUnturnedSelfTurned) {
    struct Case {
        Shape shape;
        Vec2 size;
        bool glow;
        float angle;
        Vec2 scale;
    } cases[] = {
        {Shape::Beam, {30, 0.6f}, true, 30, {1, 1}},    // far past the view, cut into pieces
        {Shape::Beam, {30, 0.6f}, true, 90, {1, 1}},
        {Shape::Beam, {6, 0.5f}, false, 135, {1, 1}},
        {Shape::Rect, {5, 1}, true, 200, {1, 1}},
        {Shape::Triangle, {2, 3}, false, 60, {1, 1}},
        {Shape::Arrow, {2.5f, 2}, true, 300, {1, 1}},
        {Shape::Ring, {4, 2}, false, 45, {1, 1}},       // an ellipse keeps its turn
        {Shape::Circle, {3, 3}, true, 77, {1, 1}},
        {Shape::Triangle, {2, 3}, false, 90, {1, -1}},  // mirrored: points down before the turn
    };
    auto draw = [](const Case& c, float angle) {
        Harness h;
        camera(h.world);
        auto& sr = sprite(h.world, c.shape, {0, 0}, c.size, 0xFF8040);
        sr.sprite.glow = c.glow;
        sr.transform().localRotation = angle;
        sr.transform().localScale = c.scale;
        // A beam starts at its origin: centre its visible part.
        if (c.shape == Shape::Beam) sr.transform().localPosition = rotate({-c.size.x / 2, 0}, angle);
        return render(h.world);
    };
    for (const Case& c : cases) {
        Pixels flat = draw(c, 0), turned = draw(c, c.angle);
        int compared = 0, same = 0, lit = 0;
        for (int y = 10; y < H - 10; y += 3)
            for (int x = 10; x < W - 10; x += 3) {
                // Where this pixel of the turned image was before the turn.
                Vec2 d = rotate({float(x - W / 2), float(y - H / 2)}, -c.angle);
                int fx = W / 2 + int(std::lround(d.x)), fy = H / 2 + int(std::lround(d.y));
                if (fx < 0 || fy < 0 || fx >= W || fy >= H) continue;
                SDL_Color a = flat.at(fx, fy), b = turned.at(x, y);
                ++compared;
                lit += b.r > 40;
                same += std::abs(a.r - b.r) <= 48 && std::abs(a.g - b.g) <= 48 && std::abs(a.b - b.b) <= 48;
            }
        SCOPED_TRACE(testing::Message() << "shape " << int(c.shape) << " at " << c.angle);
        EXPECT_GT(lit, compared / 100);  // drawn at all
        EXPECT_GE(same, compared * 97 / 100);
    }
}

// The compositor blends eight pixels to a vector where the processor has
// AVX2, four with SSE2, eight on ARM, one elsewhere, and draws on several
// threads: every way gives the same frame, odd span ends, soft edges, glow,
// blending and text included.
TEST(SdlRender, EveryKernelAndWorkerCountGivesTheSameFrame) {
    Harness h;
    camera(h.world, 0x102030);
    const Shape shapes[] = {Shape::Circle, Shape::Ring, Shape::Beam, Shape::Star, Shape::RoundRect, Shape::Triangle};
    for (int i = 0; i < 18; ++i) {
        auto& sr = sprite(h.world, shapes[i % 6], {-7.f + 0.83f * float(i), float(i % 5) - 2}, {1.3f + 0.1f * float(i), 0.9f},
                          0x40A0FF + uint32_t(i) * 0x0B1307, i % 4);
        sr.sprite.glow = i % 3 == 0;
        sr.sprite.color.a = 0.35f + 0.035f * float(i);
        sr.transform().localRotation = float(i * 23);
    }
    auto& c = canvas(h.world);
    widget(h.world, c, {0, 300}, {900, 200}).add<Text>().text = "가나다 <color=#FF8000>라마</color> 123";
    h.step();
    const sdl::Compositor::Kernel best = sdl::Compositor::kernel;
    sdl::Compositor::kernel = sdl::Compositor::Kernel::Scalar;
    setenv("TALVO_DRAW_WORKERS", "1", 1);
    Pixels reference = render(h.world);
    EXPECT_GT(reference.count(0, 0, W, H, bright), 200);  // a frame with something in it
    using K = sdl::Compositor::Kernel;
    for (K k : {K::Scalar, K::Sse2, K::Avx2, K::Neon}) {
        if (!sdl::Compositor::available(k)) continue;
        sdl::Compositor::kernel = k;
        for (const char* workers : {"1", "3", "8"}) {
            setenv("TALVO_DRAW_WORKERS", workers, 1);
            Pixels p = render(h.world);
            int differ = 0;
            for (size_t i = 0; i < p.rgba.size(); ++i) differ += p.rgba[i] != reference.rgba[i];
            EXPECT_EQ(differ, 0) << "kernel " << int(k) << ", " << workers << " workers";
        }
    }
    sdl::Compositor::kernel = best;
    unsetenv("TALVO_DRAW_WORKERS");
}

TEST(SdlRender, DrawOrderSortingThenCanvasThenLabels) {
    Harness h;
    camera(h.world);
    // Created first but sorted on top; equal orders keep creation order.
    sprite(h.world, Shape::Rect, {-4, 0}, {2, 2}, 0xFF0000, 5);
    sprite(h.world, Shape::Rect, {-4, 0}, {2, 2}, 0x00FF00, 1);
    sprite(h.world, Shape::Rect, {4, 0}, {2, 2}, 0x0000FF, 2);
    sprite(h.world, Shape::Rect, {4, 0}, {2, 2}, 0xFFFF00, 2);
    // A canvas image over a sprite; its later sibling over it.
    sprite(h.world, Shape::Rect, {0, 0}, {2, 2}, 0xFF00FF, 100);
    auto& c = canvas(h.world);
    widget(h.world, c, {0, 0}, {120, 120}).add<Image>().color = Color::hex(0x00FFFF);
    widget(h.world, c, {30, 0}, {60, 60}).add<Image>().color = Color::hex(0xFFFFFF);
    // An immediate label over a full-screen image (labels: origin top-left).
    auto& cover = canvas(h.world);
    widget(h.world, cover, {0, 0}, {1920, 1080}).add<Image>().color = Color::hex(0x0000FF);
    h.world.guiLabels().push_back({4, 4, 100, 40, "가가", 30, 0xFFFFFFFF});
    Pixels p = render(h.world);
    EXPECT_GT(p.count(0, H - 44, 100, H, bright), 40);
    EXPECT_TRUE(p.near(160 - 72, 90, 0x0000FF));

    // The same without the covering canvas.
    h.world.destroy(cover);
    h.step();
    p = render(h.world);
    EXPECT_TRUE(p.near(160 - 72, 90, 0xFF0000));
    EXPECT_TRUE(p.near(160 + 72, 90, 0xFFFF00));
    EXPECT_TRUE(p.near(160 - 3, 90, 0x00FFFF));  // canvas over the order-100 sprite
    EXPECT_TRUE(p.near(160 + 5, 90, 0xFFFFFF));  // 30 units right = 5 px
}

// Stacks of sprites on one spot, their orders scrambled: a few orders
// shared by many sprites, or every sprite an order of its own (more than
// the painter counts apart). The top of each is the highest order, of
// equals the last made.
TEST(SdlRender, SpritesOfFewOrdersOrManyDrawByOrderTiesAsMade) {
    for (bool many : {false, true}) {
        Harness h;
        camera(h.world);
        std::mt19937 rng(many ? 3 : 4);
        std::vector<int> perm(48);
        for (int i = 0; i < 48; ++i) perm[size_t(i)] = i * 7 % 48 - 20;  // 48 orders, scrambled
        uint32_t top[4];
        for (int s = 0; s < 4; ++s) {
            int best = INT_MIN;
            for (int i = 0; i < 12; ++i) {
                const int order = many ? perm[size_t(s * 12 + i)] : int(rng() % 3) - 1;
                const uint32_t rgb = uint32_t(i * 20 + 10) << 16 | uint32_t(s * 60) << 8 | 0x80;
                sprite(h.world, Shape::Rect, {-6 + 4 * float(s), 0}, {2, 2}, rgb, order);
                if (order >= best) best = order, top[s] = rgb;
            }
        }
        Pixels p = render(h.world);
        for (int s = 0; s < 4; ++s)
            EXPECT_TRUE(p.near(160 + 18 * (-6 + 4 * s), 90, top[s], 6)) << (many ? "many" : "few") << " orders, stack " << s;
    }
}

TEST(SdlRender, RadialFillDrawsItsShareClockwiseFromTheTop) {
    // 1080 canvas units = 180 px: a 600-unit image is 100 px square.
    struct { float fill; Shape shape; double area; } cases[] = {
        {0.25f, Shape::Rect, 10000}, {0.5f, Shape::Rect, 10000}, {0.8f, Shape::Rect, 10000},
        {0.25f, Shape::Circle, 7854}, {0.6f, Shape::Circle, 7854}, {1.0f, Shape::Circle, 7854},
    };
    for (auto& cs : cases) {
        Harness h;
        camera(h.world);
        auto& img = widget(h.world, canvas(h.world), {0, 0}, {600, 600}).add<Image>();
        img.sprite.shape = cs.shape;
        img.color = Color::hex(0xFF0000);
        img.radialFill = true;
        img.fillAmount = cs.fill;
        Pixels p = render(h.world);
        int n = p.count(100, 30, 220, 150, reddish);
        EXPECT_NEAR(n / cs.area, cs.fill, 0.02) << cs.fill;
        // The first quarter is the top-right quadrant.
        int tr = p.count(161, 91, 210, 140, reddish), tl = p.count(110, 91, 159, 140, reddish);
        int br = p.count(161, 40, 210, 89, reddish);
        EXPECT_GT(tr, int(cs.area / 4 * 0.9)) << cs.fill;
        if (cs.fill <= 0.25f) {
            EXPECT_EQ(br + tl, 0);
        }
        if (cs.fill < 0.75f) {
            EXPECT_EQ(tl, 0) << cs.fill;
        }
    }
}

TEST(SdlRender, HangulTextIsDrawnWithItsColourRun) {
    auto textPixels = [](const std::string& s, Align a = Align::Center) {
        Harness h;
        camera(h.world);
        auto& t = widget(h.world, canvas(h.world), {0, 0}, {1800, 400}).add<Text>();
        t.text = s;
        t.size = 200;  // 33 px
        t.align = a;
        return render(h.world);
    };
    Pixels a = textPixels("한글");
    Pixels b = textPixels("탈보");
    int lit = a.count(0, 0, W, H, bright);
    EXPECT_GT(lit, 150);  // glyphs, not nothing
    // Two different words give different shapes (missing glyphs would draw
    // the same boxes).
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) differ += bright(a.at(x, y)) != bright(b.at(x, y));
    EXPECT_GT(differ, 60);

    Pixels run = textPixels("가나<color=#FF0000>다라</color>");
    EXPECT_GT(run.count(160, 0, W, H, reddish), 60);
    EXPECT_EQ(run.count(0, 0, 155, H, reddish), 0);
    EXPECT_GT(run.count(0, 0, 160, H, bright), 60);

    // Alignment: left text stays in the left part of its box, and "\n"
    // stacks lines.
    Pixels left = textPixels("왼쪽", Align::Left);
    EXPECT_GT(left.count(0, 0, 60, H, bright), 60);
    EXPECT_EQ(left.count(120, 0, W, H, bright), 0);
    Pixels two = textPixels("위\n아래");
    EXPECT_GT(two.count(0, 92, W, H, bright), 30);
    EXPECT_GT(two.count(0, 0, W, 88, bright), 30);
}

TEST(SdlRender, TextTexturesAreReusedAndDroppedWhenUnused) {
    Harness h;
    camera(h.world);
    auto& t = widget(h.world, canvas(h.world), {0, 0}, {1800, 400}).add<Text>();
    t.text = "점수 100";
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    ASSERT_NE(r, nullptr);
    Screen::width = W;
    Screen::height = H;
    {
        sdl::Renderer R(r);
        for (int i = 0; i < 10; ++i) R.draw(h.world);
        const size_t first = R.text().texturesMade();
        EXPECT_GE(first, 1u);
        // A number that changes: its digits are drawn once each, the
        // label once, whatever the numbers that follow.
        for (int i = 0; i < 50; ++i) {
            t.text = "점수 " + std::to_string(i);
            R.draw(h.world);
        }
        const size_t digits = R.text().texturesMade();
        EXPECT_LE(digits, first + 10);
        for (int i = 0; i < 50; ++i) {
            t.text = "점수 " + std::to_string(1000 + 37 * i);
            R.draw(h.world);
        }
        EXPECT_EQ(R.text().texturesMade(), digits);
        // What is kept is the label and the digits, not a mask per number.
        EXPECT_LE(R.text().cachedTextures(), digits);
        // Unused for a while, they go.
        t.text = "끝";
        for (uint64_t i = 0; i < draw::TextPainter::keepMaskFrames + 2; ++i) R.draw(h.world);
        EXPECT_EQ(R.text().cachedTextures(), 1u);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surf);
    Screen::width = 1920;
    Screen::height = 1080;
}
