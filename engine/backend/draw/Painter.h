#pragma once
// Draws a World into a Target: world sprites by sorting order (ties in
// creation order), then every canvas tree in child order (scroll views
// clip their content), then the immediate labels. Whole shapes are
// anti-aliased masks made once per (rounded) pixel size; radial fills are
// triangles; glow sprites add their light. Texts are laid out once per
// change and drawn from one white mask per string, tinted.
//
// What an opaque, unturned panel drawn later wholly covers is skipped; the
// first frame's masks and texts are made side by side on the target's
// threads before its calls go out.
//
// Coordinates: the game's screen space is Screen::width x Screen::height
// pixels with the origin at the bottom left; the target's view is that
// size with the origin at the top left, so only the y flip happens here.
// Nothing is allocated in a frame that draws what the last one drew.
//
// After the first frame, each frame also warms up a bounded share of the
// masks the scene can show but did not draw (pooled copies, hidden parts,
// templates, all at their current sizes), so that what comes in later in
// a fight finds its masks made (and, on a GPU, uploaded).
#include <atomic>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/backend/draw/Font.h"
#include "engine/backend/draw/Target.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Widgets.h"

namespace eng {
class World;
class Object;
class SpriteRenderer;
}  // namespace eng

namespace eng::draw {

Rgba8 to8(Color c);

// Line layout of rich-text runs (colour spans, "\n" breaks, word wrap at the
// box width) and a mask per (string, size, weight). Digits are masks of
// their own, placed at their pens in the line, so a HUD number that changes
// every frame makes no new mask once its digits were drawn. Entries and
// layouts not used for a while are dropped.
class TextPainter {
public:
    explicit TextPainter(FontSource* fonts) : fonts_(fonts) {}

    bool ready() const { return fonts_ != nullptr; }

    // Draws `text` (rich text when `rich`: colour spans, else one run of
    // `color`) inside box (view pixels, origin top-left), aligned and
    // wrapped at the box width. `px` is the font size in pixels.
    void draw(Target& t, std::string_view text, bool rich, Color color, FRect box, int px, bool bold, Align align,
              float alpha, bool outline);

    // Where draw() with the same arguments may put coverage (a margin of
    // the font size around the lines, for glyphs past their pens), laid
    // out but nothing rendered.
    FRect extent(std::string_view text, bool rich, Color color, FRect box, int px, bool bold, Align align,
                 bool outline);

    // The largest size up to `px` whose line is at most `height` pixels.
    int fitSize(int px, bool bold, float height);

    // While set, a string without a mask is not drawn but kept pending
    // (the first frame's walk that draws nothing).
    void gather(bool on);
    // The pending strings found so far: other threads may make them (each
    // by renderPending, one string each) while the walk goes on finding
    // more; once it is done, endPending keeps those made.
    size_t pending() const { return published_.load(std::memory_order_acquire); }
    void renderPending(size_t i);
    void endPending();

    // While set, no more than kWarmStrings new masks are made a frame: a
    // string past them is drawn as nothing and counted as left over.
    void limitMaking(bool on) { limited_ = on; }
    bool leftOver() const { return leftOver_; }
    static constexpr int kWarmStrings = 8;

    // Drops what was not used in the last `keepFrames` frames.
    void endFrame();
    size_t cachedTextures() const { return textures_.size(); }
    size_t texturesMade() const { return made_; }
    FontFace* face(int px, bool bold);

    static constexpr uint64_t keepFrames = 30;
    // Masks stay longer: a digit or a label that shows now and then (a
    // cooldown, a score's rarer digits) is not made again each time.
    static constexpr uint64_t keepMaskFrames = 300;

private:
    // A piece's part drawn from one mask: a digit, or what lies between.
    struct Segment {
        uint32_t begin, size;
        float x;  // pen offset in the piece
    };
    struct Piece {
        std::string text;
        Color color;
        float x = 0;  // offset in the line
        int w = 0;
        std::vector<Segment> segments;
    };
    struct Line {
        std::vector<Piece> pieces;
        int w = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        int lineSkip = 0;
        int height = 0;
        uint64_t used = 0;
    };
    struct Tex {
        Mask mask;  // the rendered text's coverage
        AtlasSlot slot;
        uint64_t used = 0;
        bool pending = false;  // found by the walk, perhaps being made on another thread
    };
    // Looked up by views of the drawn strings, so a hit allocates nothing.
    using TexKey = std::tuple<std::string, int, bool>;
    using TexView = std::tuple<std::string_view, int, bool>;
    using LayoutKey = std::tuple<std::string, bool, uint32_t, int, bool, int>;
    using LayoutView = std::tuple<std::string_view, bool, uint32_t, int, bool, int>;
    struct Less {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return view(a) < view(b);
        }
        static TexView view(const TexKey& k) { return {std::get<0>(k), std::get<1>(k), std::get<2>(k)}; }
        static const TexView& view(const TexView& k) { return k; }
        static LayoutView view(const LayoutKey& k) {
            return {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k), std::get<5>(k)};
        }
        static const LayoutView& view(const LayoutView& k) { return k; }
    };

    Tex* texture(std::string_view text, int px, bool bold);
    static void segment(FontFace& f, Piece& p);
    const Layout& layout(const LayoutView& key);
    // The top of the first line and the left of `line`, aligned in box.
    static float top(const Layout& L, FRect box, Align align);
    static float left(const Line& line, FRect box, Align align);

    FontSource* fonts_;
    std::map<std::pair<int, bool>, std::unique_ptr<FontFace>> faces_;
    std::map<TexKey, Tex, Less> textures_;
    std::map<LayoutKey, Layout, Less> layouts_;
    uint64_t frame_ = 1;
    size_t made_ = 0;
    bool limited_ = false, leftOver_ = false, gathering_ = false;
    struct Pending {
        std::map<TexKey, Tex, Less>::iterator at;
        FontFace* face;
        bool ok = false;
    };
    // Never grown past its capacity while gathering: the threads making
    // the strings read it as the walk adds to it.
    std::vector<Pending> pending_;
    std::atomic<size_t> published_{0};
    static constexpr size_t kPendingMax = 512;
    int madeLimited_ = 0;  // this frame, while limited
};

class Painter {
public:
    // `fonts` may be null: no text is drawn.
    explicit Painter(FontSource* fonts);
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Begins the target at the screen's size, clears it with the camera's
    // background, draws the frame and ends it.
    void draw(World& world, Target& target);
    TextPainter& text() { return text_; }

    // A 2D affine map from a shape's local units to view pixels.
    struct Affine {
        Vec2 o, ax, ay;
        Vec2 operator()(Vec2 p) const { return o + ax * p.x + ay * p.y; }
    };
    // Emits one shape; `fill` < 1 draws only that share, clockwise from the
    // top (images' radial fill).
    void shape(const Sprite& s, Vec2 size, const Affine& m, Color c, float fill = 1);

    size_t cachedShapes() const { return shapes_.size(); }
    size_t shapesMade() const { return shapesMade_; }
    // The frames drawn so far, and each cached mask with the frame it was
    // made in (1: the first frame), for the benchmarks to tell which
    // masks a frame had to make.
    uint64_t frames() const { return frame_ - 1; }
    struct ShapeInfo {
        Shape shape;
        int w, h, inner, corner, glow;
        uint64_t made;
    };
    // Until a whole pass over the scene's undrawn sprites found every mask
    // made (again after a pass that had to make some), and while what an
    // opaque panel hides still has masks to make.
    bool warming() const { return !warm_.done || hiddenCold_; }
    // Calls skipped in the last frame: wholly under an opaque, unturned
    // panel drawn later (neither drawn nor, in the first frame, made).
    int hiddenLastFrame() const { return hidden_; }
    // Per frame: objects looked at, and the texels of masks worked out
    // (a quarter of a mirrored one) past which no further one is made.
    static constexpr int kWarmObjects = 256;
    static constexpr size_t kWarmTexels = size_t(1) << 16;
    // Texels of a mask's worked-out part past which its rows are shared
    // out to the target's drawing threads.
    static constexpr size_t kParallelTexels = size_t(1) << 12;
    template <class F>
    void forEachShape(F&& f) const {
        for (const auto& [k, st] : shapes_) f(ShapeInfo{k.shape, k.w, k.h, k.inner, k.corner, k.glow, st.made});
    }

    // Sizes of shape masks, rounded up to steps of 6-12 % past 16 px (the
    // mask is scaled to the exact size), so that a size that animates
    // reuses a few masks; `fine`: steps of 1.5-3 % past 32 px.
    static int quantize(float v, bool fine = false);

private:
    void drawFrame(World& world);
    void drawWorldSprites(World& world);
    // The canvases' nodes in drawing order with the opaque panels among
    // them, then each drawn unless a later panel hides it.
    void collectCanvasTree(Object& o, IRect clip, bool clipped);
    void drawCanvasNodes();
    struct Node;
    Affine imageAffine(const Node& n) const;
    // Draws what an opaque panel hides into the preparer (after the first
    // frame), a bounded share of new masks a frame.
    template <class F>
    void drawHidden(F&& draw);
    void drawGuiLabels(World& world);
    void warmUp(World& world);

    // Whole shapes are masks rasterised once per (shape, pixel size, ring
    // share, corner) with an anti-aliased edge, then tinted, scaled and
    // turned when drawn. Radial fills stay geometry, as their share changes.
    // glow > 0: the shape with its halo of that many pixels in one mask
    // (core + half the halo, over 1.5), for targets that draw Blend::Glow.
    struct ShapeKey {
        Shape shape;
        int w, h, inner, corner;
        int glow = 0;
        auto operator<=>(const ShapeKey&) const = default;
    };
    struct ShapeTex {
        Mask mask;
        AtlasSlot slot;
        uint64_t used = 0, made = 0;
    };
    void texturedShape(const Sprite& s, Vec2 size, const Affine& m, Color c);
    // The pixels a shape drawn opaque leaves wholly its colour (a box or a
    // rounded box on the pixel grid): up to two rectangles, their count
    // returned. Its draw fills these same rectangles.
    static int solidParts(const Sprite& s, Vec2 size, const Affine& m, IRect out[2]);
    // The pixels shape() may touch, or a box around them.
    static FRect reach(const Sprite& s, Vec2 size, const Affine& m);
    // Whether an opaque panel drawn after canvas node `at` (-1: the world's
    // sprites) hides all of `r`; counts it when so.
    bool hidden(FRect r, int at);
    void radial(const Sprite& s, Vec2 size, const Affine& m, Rgba8 c, float fill, float inner);
    ShapeTex& shapeTexture(const ShapeKey& k);
    // Works the mask out; its rows shared out on `bands`' threads if given.
    static void makeShape(const ShapeKey& k, Mask& mask, Target* bands);
    // The first frame: what walks that draw nothing find missing, made on
    // the target's threads at once (gathering_: a missing mask is only
    // noted). A walk of the canvases takes their images, texts or both.
    void firstFrameMasks(World& world);
    struct Wanted {
        Mask* mask;
        ShapeKey key;
    };
    std::vector<Wanted> wanted_;
    bool gathering_ = false;
    enum class Walk { All, Shapes, Texts } walk_ = Walk::All;
    void endFrame();
    static constexpr uint64_t kShapeKeepFrames = 300;

    // Takes the masks a warm-up draws to the real target's prepare() (or,
    // without `passOn`, nowhere: the first frame's walk for its masks).
    struct Preparer final : Target {
        Target* to = nullptr;
        bool passOn = true;
        void begin(int, int) override {}
        void clear(Rgba8) override {}
        void fill(FRect, Rgba8, Blend) override {}
        void copy(MaskRef m, IRect, FRect, Rgba8, Blend) override {
            if (passOn) to->prepare(m);
        }
        void quad(MaskRef m, const Vec2*, float, float, float, float, Rgba8, Blend) override {
            if (passOn) to->prepare(m);
        }
        void triangles(const Vec2*, int, Rgba8, Blend) override {}
        void clip(const IRect*) override {}
        bool glowInOnePass() const override { return to->glowInOnePass(); }
        void parallel(void (*job)(void*, int), void* ctx, int parts) override { to->parallel(job, ctx, parts); }
    };
    struct Warm {
        size_t next = 0;       // the next object to look at
        bool madeInPass = false, done = false;
        // During a frame's warm-up: the texels worked out so far, and
        // whether a mask was left for the next frame.
        bool now = false, deferred = false;
        size_t work = 0;
    };

    Target* t_ = nullptr;
    Preparer preparer_;
    Warm warm_;
    ShapeTex unmade_;  // a warm-up's mask left for later: empty, drawn as nothing
    std::map<ShapeKey, ShapeTex> shapes_;
    uint64_t frame_ = 1;
    size_t shapesMade_ = 0;
    TextPainter text_;
    int viewW_ = 0, viewH_ = 0;
    // Kept between frames: the sprite list, radial-fill geometry and the
    // canvases' nodes.
    struct Sorted {
        int order;
        uint32_t seq;
        SpriteRenderer* sr;
    };
    std::vector<Sorted> sprites_, sorted_;  // as walked; by order (kept between frames)
    std::vector<Object*> canvases_;
    // A canvas node as the walk found it; one without an object sets the
    // clip (scroll views) to `clip`, or none.
    struct Node {
        Object* o;
        Rect r;
        Vec2 ls;
        IRect clip;
        bool clipped;
    };
    // Where an opaque panel leaves only its colour, and the node it is.
    struct Cover {
        IRect r;
        int at;
    };
    std::vector<Node> nodes_;
    std::vector<Cover> covers_;
    int hidden_ = 0;
    bool hiddenCold_ = false;  // a hidden call's mask was left for a later frame
    std::vector<float> angles_;
    std::vector<Vec2> outer_, inner_, tris_;
};

}  // namespace eng::draw
