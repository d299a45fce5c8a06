// The painter on every target: the atlas's packing and reuse, the batches a
// real frame makes, the same frames on the compositor, SDL's GPU renderer
// and GLES2, nothing allocated in a steady frame, and the two fonts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

#include "../../bench/Peak.h"
#include "AllocCount.h"
#include "engine/Engine.h"
#include "engine/backend/draw/Batch.h"
#include "engine/backend/draw/Painter.h"
#include "engine/backend/draw/StbFont.h"
#include "engine/backend/headless/Harness.h"
#include "engine/backend/sdl/SdlApp.h"
#include "engine/backend/sdl/SdlRender.h"
#include "engine/backend/sdl/SdlText.h"
#include "scenes/Game.h"
#ifdef TALVO_HAVE_GLES2
#include <GLES2/gl2.h>

#include "engine/backend/gl/GlTarget.h"
#endif

using namespace eng;

namespace {

// ------------------------------------------------------------ atlas

bool overlap(const draw::AtlasSlot& a, int aw, int ah, const draw::AtlasSlot& b, int bw, int bh) {
    return a.page == b.page && a.x < b.x + bw && b.x < a.x + aw && a.y < b.y + bh && b.y < a.y + ah;
}

}  // namespace

// Masks of mixed sizes land inside their pages, apart from each other and
// from the opaque block; when every page is full the one used longest ago
// starts again (its slots read as gone, the others stay); a mask larger
// than a page gets one of its own, let go once unused.
TEST(DrawAtlas, PacksApartReusesTheOldestPageAndGivesLargeMasksTheirOwn) {
    draw::Atlas atlas(128, 2);
    struct Placed {
        draw::AtlasSlot slot;
        int w, h;
    };
    std::vector<Placed> placed;
    const int sizes[][2] = {{30, 12}, {7, 7}, {60, 20}, {12, 30}, {1, 1}, {90, 9}, {20, 20}, {33, 17}};
    uint64_t frame = 1;
    int made = -1;
    // Fill both pages (the second used later than the first) until the
    // first is made again.
    for (int i = 0;; ++i) {
        ASSERT_LT(i, 2000);
        const int w = sizes[i % 8][0], h = sizes[i % 8][1];
        draw::AtlasSlot s;
        ASSERT_TRUE(atlas.place(w, h, frame, s, made));
        if (s.page == 1) frame = 2;
        placed.push_back({s, w, h});
        if (i > 0 && made == 0) break;
    }
    ASSERT_EQ(atlas.pages(), 2);
    const draw::AtlasSlot solid{0, 0, 0, 0};
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& a = placed[i];
        if (!atlas.holds(a.slot)) continue;
        EXPECT_LE(a.slot.x + a.w, 128);
        EXPECT_LE(a.slot.y + a.h, 128);
        EXPECT_FALSE(overlap(a.slot, a.w, a.h, {a.slot.page, 0, solid.x, solid.y}, draw::Atlas::kSolid,
                             draw::Atlas::kSolid));
        for (size_t j = i + 1; j < placed.size(); ++j)
            if (atlas.holds(placed[j].slot)) {
                EXPECT_FALSE(overlap(a.slot, a.w, a.h, placed[j].slot, placed[j].w, placed[j].h)) << i << " " << j;
            }
    }
    // The pages were full: page 0 (used longest ago) was cleared, page 1 kept.
    const auto gone = std::count_if(placed.begin(), placed.end(), [&](const Placed& p) {
        return p.slot.page == 0 && !atlas.holds(p.slot);
    });
    const auto kept = std::count_if(placed.begin(), placed.end(), [&](const Placed& p) {
        return p.slot.page == 1 && atlas.holds(p.slot);
    });
    EXPECT_GT(gone, 0);
    EXPECT_GT(kept, 0);

    draw::AtlasSlot big;
    ASSERT_TRUE(atlas.place(300, 40, 10, big, made));
    EXPECT_EQ(made, big.page);
    EXPECT_TRUE(atlas.page(big.page).single);
    EXPECT_EQ(atlas.release(10 + 50, 120), -1);  // still in use
    EXPECT_EQ(atlas.release(10 + 121, 120), big.page);
    EXPECT_FALSE(atlas.holds(big));
}

namespace {

// A batching target that draws nothing: it counts what a GPU would be
// asked for and keeps the atlas pages' bytes, so a test can check a drawn
// mask against its source.
class CountingTarget final : public draw::BatchTarget {
public:
    explicit CountingTarget(bool premultiplied = true, int maxPages = 4) : BatchTarget(2048, maxPages) {
        premultiplied_ = premultiplied;
    }
    std::vector<std::vector<uint8_t>> pages;
    std::vector<int> sizes;
    int triangles = 0;

private:
    bool makeTexture(int page, int w, int) override {
        if (size_t(page) >= pages.size()) pages.resize(size_t(page) + 1), sizes.resize(size_t(page) + 1);
        pages[size_t(page)].assign(size_t(w) * size_t(w), 0);
        sizes[size_t(page)] = w;
        return true;
    }
    void dropTexture(int page) override { pages[size_t(page)].clear(); }
    void upload(int page, int x, int y, int w, int h, const uint8_t* a, int stride) override {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                pages[size_t(page)][size_t(y + j) * size_t(sizes[size_t(page)]) + size_t(x + i)] =
                    a[size_t(j) * size_t(stride) + size_t(i)];
    }
    void drawTriangles(int, draw::Blend, const Vertex*, int, const uint16_t*, int ni) override { triangles += ni / 3; }
    void setClip(const draw::IRect*) override {}
    void clearView(draw::Rgba8) override {}
};

struct Lobby {
    Harness h;
    Lobby() {
        talvo::registerGame();
        h.load("Shop");
        h.step(2);
    }
};

}  // namespace

// The game's peak (every pool out, glowing and plain shapes interleaved)
// is a few draw calls in one or two atlas pages, and once drawn, drawing it
// again uploads nothing; on a renderer without premultiplied blending the
// changes of mode cost calls, never order.
TEST(DrawBatches, ThePeakIsAFewDrawCallsAndUploadsNothingOnceDrawn) {
    bench::Peak p;
    draw::StbFonts fonts;
    ASSERT_TRUE(fonts.ready());
    draw::Painter painter(&fonts), painter2(&fonts);
    CountingTarget gpu, twoModes(false);
    Screen::width = 1280;
    Screen::height = 720;
    int maxCalls = 0, callsTwoModes = 0, maxPages = 0;
    for (int i = 0; i < 120; ++i) {
        painter.draw(p.h.world, gpu);
        painter2.draw(p.h.world, twoModes);
        maxCalls = std::max(maxCalls, gpu.stats().drawCalls);
        maxPages = std::max(maxPages, gpu.stats().atlasPages);
        callsTwoModes = std::max(callsTwoModes, twoModes.stats().drawCalls);
        p.h.step();
        p.fill();
    }
    EXPECT_GT(gpu.triangles, 120 * 500);  // the field was drawn
    EXPECT_LE(maxCalls, 40);
    EXPECT_LE(maxPages, 2);
    EXPECT_GT(callsTwoModes, maxCalls);  // glow and plain alternate there
    painter.draw(p.h.world, gpu);  // the last step's field
    for (int i = 0; i < 3; ++i) {
        painter.draw(p.h.world, gpu);
        EXPECT_EQ(gpu.stats().textureUploads, 0);
    }
    Screen::width = 1920;
    Screen::height = 1080;
}

// The peak moving on at a phone's size, on a target with two pages (as
// SDL's GPU renderer keeps): its masks spread over both pages, and after
// the first second nothing is uploaded, though beams come out of their
// warnings (some turned a quarter as they come) only then; no page is
// started again while the field moves on.
TEST(DrawBatches, ThePeakAtAPhoneSizeUploadsNothingAfterTheFirstSecond) {
    bench::Peak p;
    draw::StbFonts fonts;
    ASSERT_TRUE(fonts.ready());
    draw::Painter painter(&fonts);
    CountingTarget gpu(true, 2);
    Screen::width = 1920;
    Screen::height = 1080;
    int lateUploads = 0, lateAgain = 0, maxPages = 0;
    size_t madeAtOneSecond = 0;
    for (int i = 0; i < 120; ++i) {
        painter.draw(p.h.world, gpu);
        maxPages = std::max(maxPages, gpu.stats().atlasPages);
        if (i == 59) madeAtOneSecond = painter.shapesMade() + painter.text().texturesMade();
        if (i >= 60) lateUploads += gpu.stats().textureUploads, lateAgain += gpu.stats().reuploads;
        p.h.step();
        p.fill();
    }
    EXPECT_EQ(maxPages, 2);  // the masks did not all fit one page
    EXPECT_EQ(lateAgain, 0);
    EXPECT_EQ(lateUploads, 0);
    EXPECT_EQ(painter.shapesMade() + painter.text().texturesMade(), madeAtOneSecond);
}

// What the scene can show but does not draw yet (pooled copies, a beam
// hidden under its warning, a clear sprite) has its masks made and
// uploaded over the frames after the first, a bounded share a frame, not
// in the first; shown later, the beam a quarter turned, it uploads
// nothing. A hidden part that an animation scales gets no mask while its
// size moves with the pose.
TEST(DrawBatches, WhatTheSceneMayShowIsWarmedUpAfterTheFirstFrame) {
    Harness h;
    h.world.create("Main Camera").add<Camera>();
    auto sprite = [&](Object& o, Shape shape, Vec2 size, bool glow) -> SpriteRenderer& {
        auto& sr = o.add<SpriteRenderer>();
        sr.sprite.shape = shape;
        sr.sprite.size = size;
        sr.sprite.glow = glow;
        return sr;
    };
    sprite(h.world.create("Shown"), Shape::Circle, {1, 1}, false);
    std::vector<Object*> hidden;
    for (int i = 0; i < 16; ++i) {  // a pool of glowing copies of many sizes
        Object& o = h.world.create("Copy");
        sprite(o, Shape::Circle, {0.6f + 0.25f * float(i), 0.6f + 0.25f * float(i)}, true);
        o.setActive(false);
        hidden.push_back(&o);
    }
    Object& warning = h.world.create("Warning");
    sprite(warning, Shape::Beam, {12, 0.05f}, false);
    warning.transform.localRotation = 20;
    Object& beam = h.world.create("Beam", &warning);
    sprite(beam, Shape::Beam, {12, 0.5f}, true);
    beam.setActive(false);
    hidden.push_back(&beam);
    Object& clear = h.world.create("Clear");
    sprite(clear, Shape::Triangle, {1.5f, 1}, false).sprite.color.a = 0;
    // A figure whose body swings in size, a star hidden on it.
    Object& figure = h.world.create("Figure");
    Object& body = h.world.create("Body", &figure);
    sprite(body, Shape::Circle, {0.8f, 0.8f}, false);
    Object& star = h.world.create("Star", &body);
    sprite(star, Shape::Star, {1.2f, 1.2f}, false);
    star.setActive(false);
    figure.add<Animator>().addClip("swing").pose({.part = "Body", .scale = {1.6f, 1.3f}, .hz = 2});

    draw::Painter painter(nullptr);
    CountingTarget gpu;
    Screen::width = 1280;
    Screen::height = 720;
    auto made = [&](Shape shape) {
        int n = 0;
        painter.forEachShape([&](const draw::Painter::ShapeInfo& m) { n += m.shape == shape; });
        return n;
    };
    painter.draw(h.world, gpu);
    // The first frame makes only what it shows: two discs, the warning.
    EXPECT_EQ(made(Shape::Circle), 2);
    EXPECT_EQ(made(Shape::Triangle), 0);
    const size_t first = painter.shapesMade();
    int frames = 1;
    size_t most = 0;
    while (painter.warming()) {
        ASSERT_LT(frames, 300);
        h.step();
        const size_t before = painter.shapesMade();
        painter.draw(h.world, gpu);
        ++frames;
        size_t texels = 0, biggest = 0;
        painter.forEachShape([&](const draw::Painter::ShapeInfo& m) {
            if (m.made != painter.frames()) return;
            const size_t t = size_t(m.w + 4) * size_t(m.h + 4);
            texels += t;
            biggest = std::max(biggest, t);
        });
        // The share is of texels worked out, a quarter of a disc's; past
        // it, one mask more.
        EXPECT_LE(texels, 4 * draw::Painter::kWarmTexels + biggest) << "frame " << frames;
        most = std::max(most, painter.shapesMade() - before);
    }
    EXPECT_GT(painter.shapesMade(), first + 16);
    EXPECT_LT(most, painter.shapesMade() - first);  // spread over frames
    EXPECT_EQ(made(Shape::Triangle), 1);
    EXPECT_EQ(made(Shape::Star), 0);
    // All out at once, the warning turned a quarter with its beam.
    for (Object* o : hidden) o->setActive(true);
    clear.get<SpriteRenderer>()->sprite.color.a = 1;
    warning.transform.localRotation = 90;
    const size_t before = painter.shapesMade();
    painter.draw(h.world, gpu);
    EXPECT_EQ(gpu.stats().textureUploads, 0);
    EXPECT_EQ(painter.shapesMade(), before);
    Screen::width = 1920;
    Screen::height = 1080;
}

// A shape whose size animates (a circle growing, squashing and glowing, a
// long turned beam lengthening) makes a mask per rounded size, not per
// frame, and the next round of the same animation makes none.
TEST(DrawBatches, AnAnimatedSizeReusesItsMasks) {
    Harness h;
    h.world.create("Main Camera").add<Camera>();
    auto sprite = [&](Shape shape, bool glow, float angle) -> SpriteRenderer& {
        auto& sr = h.world.create("S").add<SpriteRenderer>();
        sr.sprite.shape = shape;
        sr.sprite.glow = glow;
        sr.transform().localRotation = angle;
        return sr;
    };
    SpriteRenderer& circle = sprite(Shape::Circle, true, 0);
    SpriteRenderer& beam = sprite(Shape::Beam, false, 30);
    draw::Painter painter(nullptr);
    CountingTarget gpu;
    Screen::width = 1280;
    Screen::height = 720;
    auto round = [&] {
        int uploads = 0;
        for (int i = 0; i < 120; ++i) {
            const float t = float(i) / 120;
            circle.sprite.size = {0.5f + 1.2f * t, 0.5f + t};
            beam.sprite.size = {1 + 20 * t, 0.3f + 0.2f * t};
            painter.draw(h.world, gpu);
            uploads += gpu.stats().textureUploads;
        }
        return uploads;
    };
    EXPECT_GT(round(), 10);
    const size_t made = painter.shapesMade();
    EXPECT_LT(made, 3u * 120 / 2);  // three masks a frame unrounded
    EXPECT_EQ(round(), 0);
    EXPECT_EQ(painter.shapesMade(), made);
    Screen::width = 1920;
    Screen::height = 1080;
}

namespace {
// Keeps every mask the painter hands over.
struct MaskCatcher final : draw::Target {
    std::set<const draw::Mask*> masks;
    void begin(int, int) override {}
    void clear(draw::Rgba8) override {}
    void fill(draw::FRect, draw::Rgba8, draw::Blend) override {}
    void copy(draw::MaskRef m, draw::IRect, draw::FRect, draw::Rgba8, draw::Blend) override { masks.insert(m.mask); }
    void quad(draw::MaskRef m, const Vec2*, float, float, float, float, draw::Rgba8, draw::Blend) override {
        masks.insert(m.mask);
    }
    void triangles(const Vec2*, int, draw::Rgba8, draw::Blend) override {}
    void clip(const draw::IRect*) override {}
    bool glowInOnePass() const override { return true; }
};
}  // namespace

// Discs and boxes of odd and even sizes, square or not, plain and
// glowing, small and large: their masks are the same mirrored either way
// (a square one about its diagonal too), full in the middle, and (plain)
// cover the shape's area; a quarter worked out and mirrored wrongly, its
// half copied across the diagonal wrongly or its rows dealt out in bands
// wrongly would leave texels out or doubled.
TEST(DrawBatches, ShapeMasksAreWholeAndEvenAtOddAndEvenSizes) {
    Harness h;
    h.world.create("Main Camera").add<Camera>();
    auto& sr = h.world.create("S").add<SpriteRenderer>();
    Screen::width = 1280;
    Screen::height = 720;
    int odd = 0, even = 0, square = 0;
    for (Shape shape : {Shape::Circle, Shape::Rect}) {
        for (bool glow : {false, true}) {
            draw::Painter painter(nullptr);
            MaskCatcher catcher;
            sr.sprite.shape = shape;
            sr.sprite.glow = glow;
            sr.transform().localRotation = shape == Shape::Rect ? 30.f : 0.f;  // unturned, a box is a fill
            for (int i = 0; i < 24; ++i) {
                // Small ones, then a few large enough to be made in bands.
                const float s = i < 20 ? 0.2f + 0.03f * float(i) : 2.0f + 0.7f * float(i - 20);
                sr.sprite.size = {s, i % 2 ? s : s * 1.1f};
                painter.draw(h.world, catcher);
            }
            ASSERT_GE(catcher.masks.size(), 8u);
            for (const draw::Mask* m : catcher.masks) {
                const int w = m->w, ht = m->h;
                auto at = [&](int x, int y) { return int(m->a[size_t(y) * size_t(w) + size_t(x)]); };
                (w % 2 ? odd : even)++;
                square += w == ht;
                for (int y = 0; y < ht; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_TRUE(at(x, y) == at(w - 1 - x, y) && at(x, y) == at(x, ht - 1 - y) &&
                                    (w != ht || at(x, y) == at(y, x)))
                            << int(shape) << " " << w << "x" << ht << " at " << x << "," << y;
                EXPECT_GT(at(w / 2, ht / 2), 200) << int(shape) << " " << w << "x" << ht;
                // Denser from the edge to the middle, across and down.
                for (int y = 1; y <= ht / 2; ++y)
                    ASSERT_GE(at(w / 2, y), at(w / 2, y - 1)) << int(shape) << " " << w << "x" << ht << " row " << y;
                for (int x = 1; x <= w / 2; ++x)
                    ASSERT_GE(at(x, ht / 2), at(x - 1, ht / 2)) << int(shape) << " " << w << "x" << ht << " column " << x;
                if (glow) continue;
                double sum = 0;
                for (uint8_t v : m->a) sum += v / 255.0;
                const double sw = w - 4, sh = ht - 4;  // two texels of margin each side
                const double area = shape == Shape::Circle ? M_PI / 4 * sw * sh : sw * sh;
                EXPECT_NEAR(sum, area, 0.02 * area + 1) << int(shape) << " " << w << "x" << ht;
            }
        }
    }
    EXPECT_GT(odd, 0);
    EXPECT_GT(even, 0);
    EXPECT_GT(square, 0);
    Screen::width = 1920;
    Screen::height = 1080;
}

// Large masks are made in bands on the compositor's workers while they
// wait for calls: every band once, mid-frame or outside one, and glowing
// rings growing frame by frame (a new large mask each) come out the same
// on four workers as on one, mask for mask and pixel for pixel.
TEST(DrawBatches, LargeMasksMadeOnTheWorkersAreThoseOfOneThread) {
    sdl::Compositor comp;
    comp.setWorkers(4);
    std::vector<uint32_t> px(64 * 64);
    std::vector<std::atomic<int>> ran(40);
    auto job = [](void* c, int i) { (*static_cast<std::vector<std::atomic<int>>*>(c))[size_t(i)]++; };
    comp.help(job, &ran, 40);  // outside a frame
    comp.begin(px.data(), 64, 64, 64 * 4);
    comp.fill({0, 0, 30, 30}, {200, 10, 10, 255}, sdl::Compositor::Mode::Blend);
    comp.help(job, &ran, 40);
    comp.finish();
    for (auto& r : ran) EXPECT_EQ(r.load(), 2);

    Harness h;
    h.world.create("Main Camera").add<Camera>();
    std::vector<SpriteRenderer*> rings;
    for (int i = 0; i < 3; ++i) {
        auto& sr = h.world.create("Ring").add<SpriteRenderer>();
        sr.sprite.shape = i == 2 ? Shape::Circle : Shape::Ring;
        sr.sprite.thickness = 0.2f;
        sr.sprite.glow = i != 1;
        sr.transform().localPosition = {-4.f + 4.f * float(i), 0};
        rings.push_back(&sr);
    }
    Screen::width = 1280;
    Screen::height = 720;
    draw::Painter onePainter(nullptr), fourPainter(nullptr);
    sdl::CompositorTarget one, four;
    one.comp.setWorkers(1);
    four.comp.setWorkers(4);
    std::vector<uint32_t> a(1280 * 720), b(1280 * 720);
    for (int f = 0; f < 24; ++f) {
        for (auto* sr : rings) sr->sprite.size = {1.f + 0.3f * float(f), 1.f + 0.3f * float(f)};
        one.frame(a.data(), 1280, 720, 1280 * 4);
        onePainter.draw(h.world, one);
        four.frame(b.data(), 1280, 720, 1280 * 4);
        fourPainter.draw(h.world, four);
        ASSERT_EQ(a, b) << "frame " << f;
    }
    EXPECT_GT(fourPainter.shapesMade(), 24u);
    Screen::width = 1920;
    Screen::height = 1080;
}

// A frame that draws what the last one drew allocates nothing in the
// painter, its text layout or its targets: the lobby (texts, panels,
// rounded boxes) and the peak (sorting, radial fills, glow).
TEST(DrawBatches, ASteadyFrameAllocatesNothing) {
    draw::StbFonts fonts;
    ASSERT_TRUE(fonts.ready());
    Screen::width = 1280;
    Screen::height = 720;
    std::vector<uint32_t> frame(1280 * 720);
    auto steady = [&](World& world) {
        draw::Painter painter(&fonts);
        CountingTarget gpu;
        sdl::CompositorTarget comp;
        // Until what the scene may show is warm too.
        for (int i = 0; i < 3 || painter.warming(); ++i) {
            EXPECT_LT(i, 300);
            if (i >= 300) break;
            painter.draw(world, gpu);
            comp.frame(frame.data(), 1280, 720, 1280 * 4);
            painter.draw(world, comp);
        }
        alloc::Counted c;
        painter.draw(world, gpu);
        comp.frame(frame.data(), 1280, 720, 1280 * 4);
        painter.draw(world, comp);
        return c.count();
    };
    {
        Lobby lobby;
        EXPECT_EQ(steady(lobby.h.world), 0);
    }
    bench::Peak p;
    EXPECT_EQ(steady(p.h.world), 0);
    Screen::width = 1920;
    Screen::height = 1080;
}

namespace {

// A canvas with one widget (a star or a text) and then an opaque panel
// over the middle; the widget is drawn first.
struct Covered {
    Harness h;
    Object* widget = nullptr;
    Object* panel = nullptr;
    Covered() { h.world.create("Main Camera").add<Camera>().background = Color::hex(0x102030); }
    Object& node(Object& parent, Vec2 pos, Vec2 size) {
        Object& o = h.world.create("W", &parent);
        auto& rt = o.add<RectTransform>();
        rt.anchoredPosition = pos;
        rt.size = size;
        return o;
    }
};

// The view at a test's size, and at the harness's again after it.
struct ViewSize {
    ViewSize(int w, int h) { Screen::width = w, Screen::height = h; }
    ~ViewSize() { Screen::width = 1920, Screen::height = 1080; }
};

std::vector<uint32_t> drawOnce(draw::Painter& painter, World& world) {
    sdl::CompositorTarget comp;
    comp.comp.setWorkers(1);
    std::vector<uint32_t> px(1280 * 720);
    comp.frame(px.data(), 1280, 720, 1280 * 4);
    painter.draw(world, comp);
    return px;
}

}  // namespace

// What an opaque, unturned panel drawn later wholly covers is neither drawn
// nor made in the first frame; anything that shows past it (a part
// outside, a halo, a text's line longer than its box), or a panel that is
// translucent, turned or drawn first, hides nothing. Hidden or not, the
// frame is the one drawn with every call.
TEST(DrawCovers, WhatAnOpaquePanelDrawnLaterWhollyCoversIsNotDrawn) {
    draw::StbFonts fonts;
    ASSERT_TRUE(fonts.ready());
    struct Case {
        const char* name;
        Vec2 at;             // the widget's place (canvas units; the panel is 800 x 600 in the middle)
        bool glow = false;   // a glowing star
        const char* text = nullptr;  // a text in a 100 x 50 box instead of the star
        float alpha = 1, turn = 0;   // the panel's
        bool panelFirst = false;
        bool hidden = false, shows = true;
    } cases[] = {
        {"inside", {0, 0}, false, nullptr, 1, 0, false, true, false},
        {"near the edge", {300, 200}, false, nullptr, 1, 0, false, true, false},
        {"partly outside", {380, 0}},
        {"its halo outside", {340, 0}, true},
        {"translucent panel", {0, 0}, false, nullptr, 0.9f},
        {"turned panel", {0, 0}, false, nullptr, 1, 5, false, false, false},
        {"panel drawn first", {0, 0}, false, nullptr, 1, 0, true},
        {"a text inside", {0, 0}, false, "탈보", 1, 0, false, true, false},
        {"a text longer than its box", {300, 0}, false, "가나다라마바사아자차카타파하"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Covered s;
        ViewSize view(1280, 720);
        Object& canvas = s.h.world.create("Canvas");
        canvas.add<RectTransform>();
        canvas.add<Canvas>();
        auto addPanel = [&] {
            s.panel = &s.node(canvas, {0, 0}, {800, 600});
            auto& img = s.panel->add<Image>();
            img.sprite.shape = Shape::RoundRect;
            img.sprite.corner = 40;
            img.color = Color::hex(0x1B2640, c.alpha);
            s.panel->transform.localRotation = c.turn;
        };
        if (c.panelFirst) addPanel();
        s.widget = &s.node(canvas, c.at, c.text ? Vec2{100, 50} : Vec2{100, 100});
        if (c.text) {
            auto& t = s.widget->add<Text>();
            t.text = c.text;
            t.size = 40;
        } else {
            auto& img = s.widget->add<Image>();
            img.sprite.shape = Shape::Star;
            img.sprite.glow = c.glow;
            img.color = Color::hex(0xFFD040);
        }
        if (!c.panelFirst) addPanel();

        draw::Painter painter(&fonts);
        const std::vector<uint32_t> with = drawOnce(painter, s.h.world);
        int stars = 0;
        painter.forEachShape([&](const draw::Painter::ShapeInfo& m) { stars += m.shape == Shape::Star; });
        EXPECT_EQ(painter.hiddenLastFrame() > 0, c.hidden);
        EXPECT_EQ(stars + int(painter.text().texturesMade()) == 0, c.hidden);
        s.widget->setActive(false);
        draw::Painter without(&fonts);
        EXPECT_EQ(drawOnce(without, s.h.world) != with, c.shows);
    }
}

// The lobby of a first start under the help panel: its first frame makes
// only what shows; the frames after it make the rest a bounded share a
// frame, until nothing is left; then closing the help with its button
// makes no mask, and the lobby looks as a fresh painter draws it.
TEST(DrawCovers, TheLobbyUnderTheHelpIsWarmedBeforeTheHelpCloses) {
    draw::StbFonts fonts;
    ASSERT_TRUE(fonts.ready());
    Lobby lobby;
    ViewSize view(1280, 720);
    ASSERT_NE(lobby.h.world.findObject("HelpPanel"), nullptr);
    draw::Painter painter(&fonts);
    drawOnce(painter, lobby.h.world);
    EXPECT_GT(painter.hiddenLastFrame(), 20);
    EXPECT_TRUE(painter.warming());
    int frames = 1;
    while (painter.warming()) {
        ASSERT_LT(frames, 300);
        const size_t texts = painter.text().texturesMade();
        drawOnce(painter, lobby.h.world);
        ++frames;
        EXPECT_LE(painter.text().texturesMade() - texts, size_t(draw::TextPainter::kWarmStrings));
    }
    EXPECT_GT(frames, 2);  // spread over frames
    lobby.h.tap(lobby.h.centerOf("HelpPanel/Help/CloseButton"));
    ASSERT_EQ(lobby.h.world.findObject("HelpPanel"), nullptr);
    const size_t shapes = painter.shapesMade(), texts = painter.text().texturesMade();
    const std::vector<uint32_t> shown = drawOnce(painter, lobby.h.world);
    EXPECT_EQ(painter.hiddenLastFrame(), 0);
    EXPECT_EQ(painter.shapesMade(), shapes);
    EXPECT_EQ(painter.text().texturesMade(), texts);
    draw::Painter fresh(&fonts);
    EXPECT_TRUE(drawOnce(fresh, lobby.h.world) == shown);
}

// The first frame's masks and texts, found by a walk that draws nothing
// and made side by side on eight workers, draw the lobby as masks made one
// at a time as they are drawn (a painter whose first frame was another
// scene's), at a desktop's size and a phone's.
TEST(DrawCovers, TheFirstFrameMadeAtOnceIsTheFrameMadeOneMaskAtATime) {
    sdl::MappedFonts fonts;
    ASSERT_TRUE(fonts.ready());
    Lobby lobby;
    Harness empty;
    empty.world.create("Main Camera").add<Camera>();
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ViewSize view(w, h);
        std::vector<uint32_t> a(size_t(w) * size_t(h)), b(a.size());
        draw::Painter atOnce(&fonts), oneByOne(&fonts);
        sdl::CompositorTarget eight, one;
        eight.comp.setWorkers(8);
        one.comp.setWorkers(1);
        eight.frame(a.data(), w, h, w * 4);
        atOnce.draw(lobby.h.world, eight);
        one.frame(b.data(), w, h, w * 4);
        oneByOne.draw(empty.world, one);
        one.frame(b.data(), w, h, w * 4);
        oneByOne.draw(lobby.h.world, one);
        EXPECT_GT(atOnce.shapesMade(), 20u);
        EXPECT_GT(atOnce.text().texturesMade(), 20u);
        EXPECT_TRUE(a == b);
    }
}

// More strings in the first frame than the walk passes on to the other
// threads (those past it are made by the walk itself), some of them
// twice: all are made once, and the frame on eight workers is the frame
// on one.
TEST(DrawCovers, AFirstFrameOfManyStringsIsTheSameOnEightWorkersAsOnOne) {
    sdl::MappedFonts fonts;
    ASSERT_TRUE(fonts.ready());
    Covered s;
    ViewSize view(1280, 720);
    Object& canvas = s.h.world.create("Canvas");
    canvas.add<RectTransform>();
    canvas.add<Canvas>();
    auto syllable = [](int i) {
        const int c = 0xAC00 + i;  // Hangul syllables, all distinct
        return std::string{char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    };
    const int columns = 32, rows = 24, strings = columns * rows;
    for (int i = 0; i < strings + 40; ++i) {
        const int k = i < strings ? i : i - strings;  // the last ones again
        Object& o = s.node(canvas, {-620 + 40 * float(i % columns), -345 + 30 * float(i / columns % rows)}, {40, 30});
        auto& t = o.add<Text>();
        t.text = syllable(k) + syllable(k + 3000);
        t.size = 14;
    }
    std::vector<uint32_t> px[2];
    for (int workers : {8, 1}) {
        std::vector<uint32_t>& p = px[workers == 1];
        p.assign(1280 * 720, 0);
        draw::Painter painter(&fonts);
        sdl::CompositorTarget comp;
        comp.comp.setWorkers(workers);
        comp.frame(p.data(), 1280, 720, 1280 * 4);
        painter.draw(s.h.world, comp);
        EXPECT_EQ(painter.text().texturesMade(), size_t(strings)) << workers;
        EXPECT_EQ(painter.text().cachedTextures(), size_t(strings)) << workers;
    }
    EXPECT_TRUE(px[0] == px[1]);
}

namespace {

// How two pictures of the same thing differ: the share of pixels where a
// channel differs by more than 10 % of its range, and the share that do so
// off every edge. A pixel is on an edge when, in either picture, a channel
// of a neighbour (3 x 3) differs from its own by more than 10 %: another
// rasteriser moves edges by a fraction of a pixel, while a missing, extra
// or misplaced shape or glyph differs off them.
struct Difference {
    double over = 0, offEdge = 0;
};

Difference compare(const uint8_t* a, const uint8_t* b, int w, int h, int channels, int stride) {
    auto at = [&](const uint8_t* p, int x, int y) { return p + (size_t(y) * size_t(w) + size_t(x)) * size_t(stride); };
    auto edge = [&](const uint8_t* p, int x, int y) {
        const uint8_t* c = at(p, x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                for (int k = 0; k < channels; ++k)
                    if (std::abs(int(at(p, nx, ny)[k]) - int(c[k])) > 25) return true;
            }
        return false;
    };
    size_t over = 0, off = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = at(a, x, y), *q = at(b, x, y);
            int d = 0;
            for (int k = 0; k < channels; ++k) d = std::max(d, std::abs(int(p[k]) - int(q[k])));
            if (d <= 25) continue;
            ++over;
            off += !edge(a, x, y) && !edge(b, x, y);
        }
    const double n = double(w) * double(h);
    return {double(over) / n, double(off) / n};
}

constexpr int FW = 1280, FH = 720;

// The video subsystem and one GL window stay for the program's life: the
// GL driver, unloaded with the last GL window, leaks on every unload.
bool keepVideo() {
    static const bool ok = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_CreateWindow("keep", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        return true;
    }();
    return ok;
}

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.size() != size_t(FW) * FH * 4) return {1, 1};
    return compare(a.data(), b.data(), FW, FH, 3, 4);
}

std::vector<uint8_t> composited(World& world) { return sdl::renderToRgba(world, FW, FH); }

// A hidden window on SDL's offscreen driver with the named renderer; empty
// when there is none here.
std::vector<uint8_t> sdlGpu(World& world, const char* driver, std::string& name) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    std::vector<uint8_t> px;
    if (!keepVideo()) return px;
    if (SDL_Window* win = SDL_CreateWindow("t", 0, 0, FW, FH, SDL_WINDOW_HIDDEN)) {
        if (SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED)) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(r, &info);
            name = info.name ? info.name : "";
            if (!(info.flags & SDL_RENDERER_SOFTWARE)) {
                sdl::Renderer R(r);
                Screen::width = FW;
                Screen::height = FH;
                R.draw(world);
                px.resize(size_t(FW) * FH * 4);
                SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), FW * 4);
            }
            SDL_DestroyRenderer(r);
        }
        SDL_DestroyWindow(win);
    }
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    return px;
}

#ifdef TALVO_HAVE_GLES2
// The GLES2 target in a GLES 2 context (Mesa here), fonts from stb_truetype
// as in the browser; empty where no such context can be made.
std::vector<uint8_t> gles2(World& world, draw::FontSource* fonts) {
    std::vector<uint8_t> px;
    if (!keepVideo()) return px;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    if (SDL_Window* win = SDL_CreateWindow("t", 0, 0, FW, FH, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL)) {
        if (SDL_GLContext ctx = SDL_GL_CreateContext(win)) {
            {
                gl::GlRenderer R(fonts);
                if (R.ok()) {
                    R.setView(0, 0, FW, FH);
                    R.drawWorld(world);
                    std::vector<uint8_t> up(size_t(FW) * FH * 4);
                    glReadPixels(0, 0, FW, FH, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
                    px.resize(up.size());
                    for (int y = 0; y < FH; ++y)  // GL's rows run up
                        std::copy_n(&up[size_t(FH - 1 - y) * FW * 4], FW * 4, &px[size_t(y) * FW * 4]);
                }
            }
            SDL_GL_DeleteContext(ctx);
        }
        SDL_DestroyWindow(win);
    }
    SDL_GL_ResetAttributes();
    return px;
}
#endif

}  // namespace

// The same frame on every target differs only on edges: the lobby and the
// peak through the compositor, SDL's GPU renderer and GLES2, and GLES2 with
// the font files read as in the browser. The GPU paths draw a glowing
// shape and its halo as two masks, the compositor as one: at the peak more
// pixels differ, still on the edges of the light.
TEST(DrawTargets, TheSameFrameOnEveryTargetDiffersOnlyOnEdges) {
    const char* scenes[] = {"lobby", "peak"};
    sdl::MappedFonts mapped;
    draw::StbFonts stb;
    ASSERT_TRUE(mapped.ready() && stb.ready());
    int compared = 0;
    auto check = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::string& what,
                     double over) {
        if (a.empty() || b.empty()) return;
        const Difference d = compare(a, b);
        std::printf("%s: %.3f %% differ, %.3f %% off the edges\n", what.c_str(), 100 * d.over, 100 * d.offEdge);
        EXPECT_LT(d.over, over) << what;
        EXPECT_LT(d.offEdge, 0.0005) << what;
        ++compared;
    };
    for (const std::string scene : scenes) {
        SCOPED_TRACE(scene);
        // One game's world at a time.
        std::unique_ptr<Lobby> lobby;
        std::unique_ptr<bench::Peak> peak;
        if (scene == "lobby")
            lobby = std::make_unique<Lobby>();
        else
            peak = std::make_unique<bench::Peak>();
        World& world = lobby ? lobby->h.world : peak->h.world;
        const double over = lobby ? 0.005 : 0.05;
        const auto soft = composited(world);
        std::vector<uint8_t> gpu;
        for (const char* driver : {"opengles2", "opengl"}) {
            std::string name;
            auto px = sdlGpu(world, driver, name);
            check(soft, px, scene + " compositor / " + name, over);
            if (gpu.empty()) gpu = std::move(px);
        }
#ifdef TALVO_HAVE_GLES2
        const auto gl = gles2(world, &mapped);
        check(soft, gl, scene + " compositor / gles2", over);
        check(gpu, gl, scene + " sdl gpu / gles2", 0.005);
        // The window's mapped font files and the browser's read ones: one rasteriser, the same pixels.
        EXPECT_TRUE(gl == gles2(world, &stb)) << scene;
#endif
        // Without its texts the lobby is off by more than edges.
        if (lobby) {
            draw::Painter noText(nullptr);
            sdl::CompositorTarget t;
            std::vector<uint32_t> f(size_t(FW) * FH);
            t.frame(f.data(), FW, FH, FW * 4);
            Screen::width = FW;
            Screen::height = FH;
            noText.draw(world, t);
            std::vector<uint8_t> rgba(f.size() * 4);
            for (size_t i = 0; i < f.size(); ++i)
                for (int k = 0; k < 3; ++k) rgba[i * 4 + size_t(k)] = uint8_t(f[i] >> (16 - 8 * k));
            const Difference bare = compare(soft, rgba);
            std::printf("lobby without texts: %.3f %% differ, %.3f %% off the edges\n", 100 * bare.over, 100 * bare.offEdge);
            EXPECT_GT(bare.offEdge, 0.0005);
        }
    }
    if (!compared) GTEST_SKIP() << "no GPU renderer here";
    Screen::width = 1920;
    Screen::height = 1080;
}

// A line with numbers, its digits drawn one mask each at their pens, looks
// as the whole line's mask does: they differ only on glyph edges, at
// several sizes.
TEST(DrawFonts, DigitsDrawnOneByOneLookAsTheLineDrawnWhole) {
    sdl::MappedFonts fonts;
    ASSERT_TRUE(fonts.ready());
    const char* text = "점수 1,234,567 골드 890";
    constexpr int W = 900, H = 120;
    auto drawn = [&](draw::FontSource& src, int px, bool whole) {
        std::vector<uint32_t> f(size_t(W) * H);
        sdl::CompositorTarget t;
        t.frame(f.data(), W, H, W * 4);
        t.begin(W, H);
        t.clear({0, 0, 0, 255});
        draw::TextPainter tp(&src);
        draw::Mask m;
        draw::AtlasSlot slot;
        if (whole && tp.face(px, false)->render(text, m))
            t.copy({&m, &slot}, {0, 0, m.w, m.h}, {10, 10, float(m.w), float(m.h)}, {255, 255, 255, 255},
                   draw::Blend::Blend);
        if (!whole)
            tp.draw(t, text, false, {1, 1, 1, 1}, {10, 10, float(W - 20), float(H - 20)}, px, false, Align::TopLeft,
                    1, false);
        t.end();
        std::vector<uint8_t> g(f.size());
        for (size_t i = 0; i < f.size(); ++i) g[i] = uint8_t(f[i] >> 8);
        return g;
    };
    for (int px : {14, 24, 40}) {
        SCOPED_TRACE(testing::Message() << px << " px");
        const auto line = drawn(fonts, px, true), digits = drawn(fonts, px, false);
        const Difference d = compare(line.data(), digits.data(), W, H, 1, 1);
        std::printf("%d px: %.3f %% differ, %.3f %% off the edges\n", px, 100 * d.over, 100 * d.offEdge);
        EXPECT_GT(std::count_if(line.begin(), line.end(), [](uint8_t v) { return v > 128; }), 200);
        EXPECT_LT(d.offEdge, 0.0005);
        EXPECT_LT(d.over, 0.02);
    }
}

// A face's measure is its mask's width (the layout places what is drawn);
// lines are as tall as the line box, or taller where a glyph reaches below;
// bold is the bold file, not the regular one again; a different string is
// far off on more than edges. Malformed UTF-8 draws, it does not crash.
TEST(DrawFonts, MasksAreAsWideAsMeasuredAndBoldIsItsOwnFile) {
    sdl::MappedFonts fonts;
    ASSERT_TRUE(fonts.ready());
    const char* texts[] = {"가나다 라마", "스테이지 1", "Talvo 123 AV.", "점수 0", "에너지 화살을 쏩니다. 적중하면 모든 스킬의"};
    for (int px : {12, 17, 24, 33, 48, 80}) {
        SCOPED_TRACE(testing::Message() << px << " px");
        auto regular = fonts.open(px, false), bold = fonts.open(px, true);
        ASSERT_TRUE(regular && bold);
        EXPECT_GE(regular->lineSkip(), regular->ascent());
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            draw::Mask r, b;
            ASSERT_TRUE(regular->render(text, r) && bold->render(text, b));
            EXPECT_EQ(regular->measure(text), r.w);
            EXPECT_EQ(bold->measure(text), b.w);
            EXPECT_GE(r.h, regular->ascent());
            long inkR = 0, inkB = 0;
            for (uint8_t v : r.a) inkR += v;
            for (uint8_t v : b.a) inkB += v;
            EXPECT_GT(double(inkB), 1.15 * double(inkR));  // bold stems
        }
    }
    draw::Mask mine, other;
    ASSERT_TRUE(fonts.open(48, false)->render("가나다 라마", mine) && fonts.open(48, false)->render("라마바 사아", other));
    const int w = std::min(mine.w, other.w), h = std::min(mine.h, other.h);
    std::vector<uint8_t> pa(size_t(w) * size_t(h)), pb(pa.size());
    for (int y = 0; y < h; ++y) {
        std::copy_n(&mine.a[size_t(y) * size_t(mine.w)], w, &pa[size_t(y) * size_t(w)]);
        std::copy_n(&other.a[size_t(y) * size_t(other.w)], w, &pb[size_t(y) * size_t(w)]);
    }
    EXPECT_GT(compare(pa.data(), pb.data(), w, h, 1, 1).offEdge, 0.001);
    auto face = fonts.open(20, false);
    draw::Mask bad;
    EXPECT_TRUE(face->render("a\xff\xe0\x80", bad));  // a truncated sequence and a stray byte
    EXPECT_EQ(face->measure("a\xff\xe0\x80"), bad.w);
    EXPECT_GT(bad.w, face->measure("a"));
}

// A string's glyphs rasterised on four threads make the masks one thread
// makes, for long and short strings, both weights and several sizes, a
// face used again and again (the workers taken up string after string);
// and so do strings rendered alone on four threads at once on one face.
TEST(DrawFonts, GlyphsRasterisedOnSeveralThreadsMakeTheSameMasks) {
    draw::StbFonts alone, shared;
    shared.shareRasterising(4);
    ASSERT_TRUE(alone.ready() && shared.ready());
    const char* texts[] = {"사방에서 몰려오는 적을 정해진 수만큼 쓰러뜨리면 보스가 나타나고, 보스를 물리치면",
                           "에너지 화살을 쏩니다. 적중하면 모든", "점수 0", "Q", "ab", "1,234,567 골드", "a\xff\xe0\x80"};
    for (int px : {14, 24, 48})
        for (bool bold : {false, true}) {
            SCOPED_TRACE(testing::Message() << px << " px" << (bold ? " bold" : ""));
            auto one = alone.open(px, bold), four = shared.open(px, bold);
            ASSERT_TRUE(one && four);
            for (int round = 0; round < 5; ++round)
                for (const char* text : texts) {
                    SCOPED_TRACE(text);
                    draw::Mask a, b;
                    ASSERT_EQ(one->render(text, a), four->render(text, b));
                    EXPECT_EQ(a.w, b.w);
                    EXPECT_EQ(a.h, b.h);
                    EXPECT_TRUE(a.a == b.a);
                }
            const size_t n = std::size(texts);
            std::vector<draw::Mask> want(n);
            std::vector<bool> drawn(n);
            for (size_t i = 0; i < n; ++i) drawn[i] = one->render(texts[i], want[i]);
            std::atomic<int> wrong{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&, t] {
                    for (int round = 0; round < 5; ++round)
                        for (size_t k = 0; k < n; ++k) {
                            const size_t i = (k + size_t(t)) % n;  // each thread in its own order
                            draw::Mask m;
                            const bool ok = one->renderAlone(texts[i], m);
                            wrong += ok != drawn[i] || (ok && (m.w != want[i].w || m.h != want[i].h || m.a != want[i].a));
                        }
                });
            for (auto& t : threads) t.join();
            EXPECT_EQ(wrong.load(), 0);
        }
}

// Every size of a weight reads the same mapped file: faces used in turns
// give the metrics and the masks of each size opened alone.
TEST(DrawFonts, SizesOfOneWeightTakeTurnsWithoutMixingUp) {
    const char* text = "스테이지 1 Talvo";
    struct Alone {
        int ascent, lineSkip;
        draw::Mask mask;
    };
    auto alone = [&](int px, bool bold) {
        sdl::MappedFonts own;
        auto f = own.open(px, bold);
        Alone a{f->ascent(), f->lineSkip(), {}};
        EXPECT_TRUE(f->render(text, a.mask));
        return a;
    };
    sdl::MappedFonts fonts;
    ASSERT_TRUE(fonts.ready());
    auto small = fonts.open(17, false), large = fonts.open(48, false), bold = fonts.open(24, true);
    for (int round = 0; round < 2; ++round)
        for (auto [face, px, b] : {std::tuple{small.get(), 17, false}, {large.get(), 48, false}, {bold.get(), 24, true}}) {
            SCOPED_TRACE(testing::Message() << px << " px, round " << round);
            const Alone want = alone(px, b);
            draw::Mask m;
            ASSERT_TRUE(face->render(text, m));
            EXPECT_EQ(face->ascent(), want.ascent);
            EXPECT_EQ(face->lineSkip(), want.lineSkip);
            EXPECT_EQ(m.w, want.mask.w);
            EXPECT_EQ(m.h, want.mask.h);
            EXPECT_TRUE(m.a == want.mask.a);
        }
}
