#include "engine/backend/draw/Painter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"

namespace eng::draw {

Rgba8 to8(Color c) {
    auto q = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

namespace {

constexpr float kPi = 3.14159265f;

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Where a ray from the centre at angle `a` (radians, y up) leaves the
// shape's outline: an ellipse for round shapes, the box for the rest.
Vec2 boundary(bool round, Vec2 h, float a) {
    Vec2 d{std::cos(a), std::sin(a)};
    if (round) return {h.x * d.x, h.y * d.y};
    float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e9f;
    float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e9f;
    return d * std::min(tx, ty);
}

// Angles (radians) of a clockwise sweep from the top covering `fill`,
// sampled evenly plus the box's corners so the rectangle's edges are exact.
void sweepAngles(std::vector<float>& a, float fill, Vec2 h, bool round) {
    const float start = kPi / 2, end = kPi / 2 - 2 * kPi * fill;
    int n = std::max(2, int(std::ceil(72 * fill)) + 1);
    a.clear();
    for (int i = 0; i < n; ++i) a.push_back(start + (end - start) * float(i) / float(n - 1));
    if (!round) {
        float c = std::atan2(h.y, h.x);
        for (float base : {c, -c, kPi + c, kPi - c})
            for (float k = -2; k <= 0; ++k) {
                float v = base + 2 * kPi * k;
                if (v < start && v > end) a.push_back(v);
            }
    }
    std::sort(a.begin(), a.end(), std::greater<float>());
}


// Signed distance (pixels, negative inside) from p to a polygon.
float polygonDistance(const Vec2* poly, size_t n, Vec2 p) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        Vec2 a = poly[j], b = poly[i], e = b - a, w = p - a;
        float t = std::clamp(dot(w, e) / std::max(dot(e, e), 1e-9f), 0.0f, 1.0f);
        d = std::min(d, (w - e * t).length());
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
    }
    return inside ? -d : d;
}

float ellipseDistance(Vec2 p, Vec2 r) {
    if (r.x <= 0 || r.y <= 0) return 1e9f;
    return (Vec2{p.x / r.x, p.y / r.y}.length() - 1) * std::min(r.x, r.y);
}

float boxDistance(Vec2 p, Vec2 h, float corner) {
    Vec2 q{std::abs(p.x) - (h.x - corner), std::abs(p.y) - (h.y - corner)};
    Vec2 out{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return out.length() + std::min(std::max(q.x, q.y), 0.0f) - corner;
}

// Quarter turns keep a rectangle on the pixel grid.
bool onGrid(const Painter::Affine& m) {
    return (std::abs(m.ax.y) < 1e-3f && std::abs(m.ay.x) < 1e-3f) ||
           (std::abs(m.ax.x) < 1e-3f && std::abs(m.ay.y) < 1e-3f);
}

// A box on the grid as filled (the target rounds its edges).
FRect gridBox(Vec2 size, const Painter::Affine& m, Vec2 mid) {
    const Vec2 half = m.ax * (size.x / 2) + m.ay * (size.y / 2);
    const float bw = std::abs(half.x) * 2, bh = std::abs(half.y) * 2;
    return {mid.x - bw / 2, mid.y - bh / 2, bw, bh};
}

// A rounded box on the grid: its edges on whole pixels and its corner.
struct Rounded {
    int x0, y0, x1, y1, r;
};
Rounded gridRounded(const Sprite& s, Vec2 size, const Painter::Affine& m, Vec2 mid) {
    const Vec2 half = m.ax * (size.x / 2) + m.ay * (size.y / 2);
    Rounded b{int(std::lround(mid.x - std::abs(half.x))), int(std::lround(mid.y - std::abs(half.y))),
              int(std::lround(mid.x + std::abs(half.x))), int(std::lround(mid.y + std::abs(half.y))), 0};
    b.r = std::min({int(std::lround(s.corner * std::min(m.ax.length(), m.ay.length()))), (b.x1 - b.x0) / 2,
                    (b.y1 - b.y0) / 2});
    return b;
}

// The soft light drawn around glowing shapes (a mask of its own).
constexpr Shape kHalo = Shape(200);
// Empty texels around every shape mask, so that a scaled or turned copy's
// edge fades out inside it.
constexpr int kPad = 2;

// At or below this alpha a shape is not drawn.
constexpr float kClearAlpha = 0.002f;

}  // namespace

int Painter::quantize(float v, bool fine) {
    if (v <= (fine ? 32 : 16)) return std::max(1, int(std::lround(v)));
    // Eight buckets an octave: a pose that squashes or a warning that grows
    // goes through a handful of masks, not one per pixel. A mask with a
    // halo keeps finer steps: its core is a share of the mask, so scaling
    // it further would move the core's edge off the shape's.
    int step = 1 << (int(std::floor(std::log2(v))) - (fine ? 5 : 3));
    return int(std::ceil(v / float(step))) * step;
}

Painter::Painter(FontSource* fonts) : text_(fonts) {}

namespace {
// These shapes (and their halos) are symmetric about both axes, and the
// pixel centres of mirrored pixels are exact negatives: one quarter is
// worked out and mirrored, with the same bytes as the whole.
bool mirroredShape(Shape s) {
    return s == kHalo || s == Shape::Circle || s == Shape::CircleOutline || s == Shape::Ring || s == Shape::Rect ||
           s == Shape::Beam || s == Shape::RoundRect;
}
}  // namespace

Painter::ShapeTex& Painter::shapeTexture(const ShapeKey& k) {
    auto it = shapes_.find(k);
    if (it != shapes_.end()) {
        it->second.used = frame_;
        return it->second;
    }
    if (warm_.now) {
        // A warm-up makes no more once its share of the frame is spent.
        if (warm_.work >= kWarmTexels) {
            warm_.deferred = true;
            return unmade_;
        }
        const bool m = mirroredShape(k.shape);
        const size_t W = size_t(k.w + 2 * kPad), H = size_t(k.h + 2 * kPad);
        warm_.work += (m ? (H + 1) / 2 : H) * (m ? (W + 1) / 2 : W);
    }
    ShapeTex& st = shapes_[k];
    ++shapesMade_;
    st.used = st.made = frame_;
    // Left empty while the first frame's walk finds what it needs; made
    // all at once before its calls.
    if (gathering_)
        wanted_.push_back({&st.mask, k});
    else
        makeShape(k, st.mask, t_);
    return st;
}

void Painter::makeShape(const ShapeKey& k, Mask& mask, Target* bands) {
    const int pad = kPad, W = k.w + 2 * pad, Hh = k.h + 2 * pad;
    // With a glow the texture holds the halo's margin around the shape.
    const float g = float(k.glow);
    const Vec2 h{std::max(0.5f, float(k.w) / 2 - g), std::max(0.5f, float(k.h) / 2 - g)};
    const bool roundHalo = k.shape != Shape::Rect && k.shape != Shape::Beam && k.shape != Shape::RoundRect;
    const float corner = float(k.corner), inner = float(k.inner) / 1000.0f;
    Vec2 poly[10];
    size_t corners = 0;
    switch (k.shape) {
        case Shape::Triangle:
            for (Vec2 v : {Vec2{0, h.y}, Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}}) poly[corners++] = v;
            break;
        case Shape::Arrow:
            for (Vec2 v : {Vec2{0, h.y}, Vec2{-h.x, -h.y}, Vec2{0, -h.y + 2 * h.y * 0.45f}, Vec2{h.x, -h.y}})
                poly[corners++] = v;
            break;
        case Shape::Diamond:
            for (Vec2 v : {Vec2{0, h.y}, Vec2{-h.x, 0}, Vec2{0, -h.y}, Vec2{h.x, 0}}) poly[corners++] = v;
            break;
        case Shape::Star:
            for (int i = 0; i < 10; ++i) {
                float a = kPi / 2 + float(i) * kPi / 5, f = i % 2 ? 0.42f : 1.0f;
                poly[corners++] = {h.x * f * std::cos(a), h.y * f * std::sin(a)};
            }
            break;
        default: break;
    }
    const bool mirrored = mirroredShape(k.shape);
    const int rows = mirrored ? (Hh + 1) / 2 : Hh, cols = mirrored ? (W + 1) / 2 : W;
    Mask& st = mask;
    st.w = W;
    st.h = Hh;
    st.a.resize(size_t(W) * size_t(Hh));
    uint8_t* const a8 = st.a.data();
    auto put = [&](int x, int y, uint8_t v) {
        a8[size_t(y) * size_t(W) + size_t(x)] = v;
        if (!mirrored) return;
        a8[size_t(y) * size_t(W) + size_t(W - 1 - x)] = v;
        a8[size_t(Hh - 1 - y) * size_t(W) + size_t(x)] = v;
        a8[size_t(Hh - 1 - y) * size_t(W) + size_t(W - 1 - x)] = v;
    };
    auto coverage = [&](int x, int y) -> uint8_t {
        // Pixel centre in shape space, y up.
        Vec2 p{float(x) + 0.5f - float(W) / 2, float(Hh) / 2 - (float(y) + 0.5f)};
        if (k.shape == kHalo) {
            // Light falling off over `inner` pixels outside the shape's
            // outline (`corner` 1: round outline, 0: box); the texture
            // is the shape's size plus that margin on every side.
            float g = float(std::max(1, k.inner));
            Vec2 core{std::max(0.5f, h.x - g), std::max(0.5f, h.y - g)};
            float out = k.corner ? ellipseDistance(p, core) : boxDistance(p, core, 0);
            float a = std::clamp(1 - out / g, 0.0f, 1.0f);
            return uint8_t(a * a * 255);
        }
        float d = 0;
        switch (k.shape) {
            case Shape::Circle: d = ellipseDistance(p, h); break;
            case Shape::CircleOutline:
            case Shape::Ring: d = std::max(ellipseDistance(p, h), -ellipseDistance(p, h * inner)); break;
            case Shape::Rect:
            case Shape::Beam: d = boxDistance(p, h, 0); break;
            case Shape::RoundRect: d = boxDistance(p, h, std::min(corner, std::min(h.x, h.y))); break;
            default: d = polygonDistance(poly, corners, p); break;
        }
        float a = std::clamp(0.5f - d, 0.0f, 1.0f);
        if (k.glow) {
            // As the shape and then its halo at half strength would add.
            float out = roundHalo ? ellipseDistance(p, h) : boxDistance(p, h, 0);
            float l = std::clamp(1 - out / g, 0.0f, 1.0f);
            a = std::min(1.5f, a + 0.5f * l * l) / 1.5f;
        }
        return uint8_t(a * 255 + 0.5f);
    };
    // Filled ones only grow denser from their outline to their middle (every
    // step of their distance sums is monotonic, rounding included): along a
    // row of the quarter the empty run before the outline and the full run
    // after it are found by halving, and only the edge between is worked out.
    const bool solidMiddle = mirrored && k.shape != Shape::Ring && k.shape != Shape::CircleOutline;
    auto firstReaching = [&](int y, int from, uint8_t v) {
        int lo = from, hi = cols;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (coverage(mid, y) >= v)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // A square ring is symmetric about its diagonal too (its pixel centres
    // swap x and y with both signs): the quarter's rows are worked out from
    // the diagonal on, and what lies left of it is copied from the columns
    // of the rows above.
    // Filled ones are not: their rows are found by halving and only the
    // edge between is worked out, where the copy would read a column per
    // texel (most of a large disc's time).
    const bool diagonal = mirrored && W == Hh && !solidMiddle;
    auto row = [&](int y) {
        int x = 0, full = cols;
        if (solidMiddle) {
            x = firstReaching(y, 0, 1);
            full = firstReaching(y, x, 255);
            // The empty run, in the four corners (the mask's bytes come unset).
            if (x > 0)
                for (int r : {y, Hh - 1 - y}) {
                    uint8_t* line = a8 + size_t(r) * size_t(W);
                    std::memset(line, 0, size_t(x));
                    std::memset(line + (W - x), 0, size_t(x));
                }
        }
        if (diagonal) x = std::max(x, y);
        for (; x < full; ++x) put(x, y, coverage(x, y));
        if (full < cols) {
            std::memset(a8 + size_t(y) * size_t(W) + size_t(full), 255, size_t(W - 2 * full));
            std::memset(a8 + size_t(Hh - 1 - y) * size_t(W) + size_t(full), 255, size_t(W - 2 * full));
        }
    };
    // Rows are independent: a large mask's go out in bands to the target's
    // drawing threads, if it has any.
    const int parts = bands && size_t(rows) * size_t(cols) >= kParallelTexels ? std::min(16, rows / 8) : 1;
    if (parts > 1) {
        struct Job {
            decltype(row)* each;
            int rows, bands;
        } job{&row, rows, parts};
        bands->parallel(
            [](void* c, int i) {
                const Job& j = *static_cast<const Job*>(c);
                for (int y = j.rows * i / j.bands, end = j.rows * (i + 1) / j.bands; y < end; ++y) (*j.each)(y);
            },
            &job, parts);
    } else {
        for (int y = 0; y < rows; ++y) row(y);
    }
    if (diagonal)
        for (int y = 1; y < rows; ++y)
            for (int c = 0; c < y; ++c) put(c, y, a8[size_t(c) * size_t(W) + size_t(y)]);
}

void Painter::firstFrameMasks(World& world) {
    // A walk that draws nothing finds what the frame needs. The shapes'
    // walk is short: it goes first, here. Then the target's threads make
    // the masks, the largest first, while the first of them to come walks
    // the texts (laying them out is most of the walk); the strings it
    // finds are made by the others as it goes.
    Target* const real = t_;
    preparer_.to = real;
    preparer_.passOn = false;
    t_ = &preparer_;
    gathering_ = true;
    walk_ = Walk::Shapes;
    drawWorldSprites(world);
    drawCanvasNodes();
    std::stable_sort(wanted_.begin(), wanted_.end(), [](const Wanted& a, const Wanted& b) {
        return size_t(a.key.w) * size_t(a.key.h) > size_t(b.key.w) * size_t(b.key.h);
    });
    struct Job {
        Painter* self;
        World* world;
        std::atomic<bool> walking{false}, walked{false};
        std::atomic<size_t> nextShape{0}, nextText{0};
    } job{this, &world};
    auto part = [](void* c, int) {
        Job& j = *static_cast<Job*>(c);
        Painter& p = *j.self;
        if (!j.walking.exchange(true)) {
            p.walk_ = Walk::Texts;
            p.text_.gather(true);
            p.drawCanvasNodes();
            p.drawGuiLabels(*j.world);
            p.text_.gather(false);
            j.walked.store(true, std::memory_order_release);
        }
        for (size_t i; (i = j.nextShape.fetch_add(1)) < p.wanted_.size();)
            makeShape(p.wanted_[i].key, *p.wanted_[i].mask, nullptr);
        for (;;) {
            // Once the walk is done, the count read after it is the last.
            const bool walked = j.walked.load(std::memory_order_acquire);
            size_t i = j.nextText.load(std::memory_order_relaxed);
            if (i < p.text_.pending()) {
                if (j.nextText.compare_exchange_weak(i, i + 1)) p.text_.renderPending(i);
            } else if (walked) {
                break;
            } else {
                std::this_thread::yield();
            }
        }
    };
    // A part for each thread the target may have; those that come when
    // all is taken return at once.
    t_->parallel(part, &job, 16);
    text_.endPending();
    wanted_.clear();
    walk_ = Walk::All;
    gathering_ = false;
    preparer_.passOn = true;
    t_ = real;
    hidden_ = 0;
}

void Painter::texturedShape(const Sprite& s, Vec2 size, const Affine& m, Color color) {
    float sx = m.ax.length(), sy = m.ay.length();
    float w = sx * std::abs(size.x), h = sy * std::abs(size.y);
    if (w < 0.5f || h < 0.5f) return;
    Rgba8 c = to8(color);
    const Blend cmode = s.glow ? Blend::Add : Blend::Blend;
    // The shape's middle in pixels (a beam starts at its origin).
    Vec2 mid = s.shape == Shape::Beam ? m({size.x / 2, 0}) : m({0, 0});
    float angle = std::atan2(m.ax.y, m.ax.x) * kRadToDeg;
    bool mirrored = cross(m.ax, m.ay) > 0;
    const bool gridAligned = onGrid(m);
    const bool round = s.shape == Shape::Circle || s.shape == Shape::CircleOutline || s.shape == Shape::Ring;
    const bool boxy = s.shape == Shape::Rect || s.shape == Shape::Beam;

    if (boxy && gridAligned && !s.glow) return t_->fill(gridBox(size, m, mid), c, cmode);
    if (s.shape == Shape::RoundRect && gridAligned && !s.glow) {
        // Nine pieces on whole pixels: three rectangles and four corner
        // quarters of one small disc, so a large panel blends as cheaply as
        // a rectangle and no piece overlaps another.
        const auto [x0, y0, x1, y1, R] = gridRounded(s, size, m, mid);
        const IRect body[3] = {{x0 + R, y0, x1 - x0 - 2 * R, y1 - y0},
                            {x0, y0 + R, R, y1 - y0 - 2 * R},
                            {x1 - R, y0 + R, R, y1 - y0 - 2 * R}};
        for (auto& b : body)
            if (b.w > 0 && b.h > 0) t_->fill({float(b.x), float(b.y), float(b.w), float(b.h)}, c, cmode);
        if (R > 0) {
            ShapeTex& st = shapeTexture({Shape::Circle, 2 * R, 2 * R, 0, 0});
            const int p = 2;  // the texture's padding
            const IRect src[4] = {{p, p, R, R}, {p + R, p, R, R}, {p, p + R, R, R}, {p + R, p + R, R, R}};
            const IRect dst[4] = {{x0, y0, R, R}, {x1 - R, y0, R, R}, {x0, y1 - R, R, R}, {x1 - R, y1 - R, R, R}};
            for (int i = 0; i < 4; ++i)
                t_->copy({&st.mask, &st.slot}, src[i], {float(dst[i].x), float(dst[i].y), float(R), float(R)}, c, cmode);
        }
        return;
    }
    // Unit axes of the shape in pixels; the local y axis as drawn (the
    // view's y runs down, so an unmirrored shape's up is -y on screen).
    const Vec2 ux = sx > 0 ? m.ax * (1 / sx) : Vec2{1, 0};
    const Vec2 uy = sy > 0 ? m.ay * (1 / sy) : Vec2{0, -1};
    const bool quarter = gridAligned && std::abs(ux.y) > 0.5f;  // a quarter or three-quarter turn
    Blend cm = cmode;
    auto draw = [&](Shape shape, float dw, float dh, int inner, int corner, int glow = 0) {
        const bool box = shape == Shape::Rect || shape == Shape::Beam || (shape == kHalo && corner == 0);
        // Boxes and ellipses look the same mirrored or half turned, and a
        // quarter turn only swaps their sides: such shapes are drawn
        // unturned, as are circles whatever the turn.
        bool turned = !(std::abs(angle) < 0.01f && !mirrored);
        if ((box || round || shape == kHalo) && gridAligned) {
            turned = false;
            if (quarter) std::swap(dw, dh);
        }
        if ((round || (shape == kHalo && corner == 1)) && std::abs(dw - dh) < 0.75f) turned = false;
        // A box's texture is its cross-section: it is uniform along the
        // long side but for the ends, so a square-ish piece of it is
        // stretched over the middle instead of rasterising the whole length.
        const int slack = 6;  // texels of the uniform middle kept
        const bool sliceX = box && dw > dh + 2 * slack + 8;
        const bool sliceY = box && !turned && dh > dw + 2 * slack + 8;
        const bool fine = glow > 0 || shape == kHalo;
        ShapeKey k{shape, quantize(sliceX ? dh + float(slack) : dw, fine), quantize(sliceY ? dw + float(slack) : dh, fine), inner,
                   corner, glow};
        ShapeTex& st = shapeTexture(k);
        const int pad = kPad, TW = k.w + 2 * pad, TH = k.h + 2 * pad;
        // The texture (with its padding) is scaled so the shape lands on its
        // exact size.
        float fx = dw / float(k.w), fy = dh / float(k.h);
        if (sliceX) fx = fy;
        if (sliceY) fy = fx;
        const float DW = dw + float(2 * pad) * fx, DH = dh + float(2 * pad) * fy;
        if (!turned) {
            const float x0 = mid.x - DW / 2, y0 = mid.y - DH / 2;
            auto copy = [&](IRect src, FRect dst) { t_->copy({&st.mask, &st.slot}, src, dst, c, cm); };
            if (sliceX) {
                // Ends as they are, the middle from the texture's middle column.
                int capTex = TW / 2 - 1;
                float cap = float(capTex) * fx;
                copy({0, 0, capTex, TH}, {x0, y0, cap, DH});
                copy({capTex, 0, 1, TH}, {x0 + cap, y0, DW - 2 * cap, DH});
                copy({TW - capTex, 0, capTex, TH}, {x0 + DW - cap, y0, cap, DH});
            } else if (sliceY) {
                int capTex = TH / 2 - 1;
                float cap = float(capTex) * fy;
                copy({0, 0, TW, capTex}, {x0, y0, DW, cap});
                copy({0, capTex, TW, 1}, {x0, y0 + cap, DW, DH - 2 * cap});
                copy({0, TH - capTex, TW, capTex}, {x0, y0 + DH - cap, DW, cap});
            } else {
                copy({0, 0, TW, TH}, {x0, y0, DW, DH});
            }
            return;
        }
        // Texture rows run from the shape's +y down to its -y.
        auto corners = [&](float x0, float x1, Vec2 out[4]) {
            out[0] = mid + ux * x0 + uy * (-DH / 2);
            out[1] = out[0] + ux * (x1 - x0);
            out[2] = out[1] + uy * DH;
            out[3] = out[0] + uy * DH;
        };
        Vec2 q[4];
        if (!sliceX) {
            corners(-DW / 2, DW / 2, q);
            t_->quad({&st.mask, &st.slot}, q, 0, 1, 1, 0, c, cm);
            return;
        }
        const float fTW = float(TW);
        int capTex = TW / 2 - 1;
        float cap = float(capTex) * fx, uMid = (float(capTex) + 0.5f) / fTW;
        corners(-DW / 2, -DW / 2 + cap, q);
        t_->quad({&st.mask, &st.slot}, q, 0, float(capTex) / fTW, 1, 0, c, cm);
        corners(-DW / 2 + cap, DW / 2 - cap, q);
        t_->quad({&st.mask, &st.slot}, q, uMid, uMid, 1, 0, c, cm);
        corners(DW / 2 - cap, DW / 2, q);
        t_->quad({&st.mask, &st.slot}, q, 1 - float(capTex) / fTW, 1, 1, 0, c, cm);
    };
    int inner = 0, corner = 0;
    // The outline's width as a share of the mask's rounded size, so an
    // animated size does not make a new share every frame.
    float rpx = float(quantize(std::max(w, h))) / 2;
    if (s.shape == Shape::Ring) inner = int(std::lround((1 - std::clamp(s.thickness, 0.01f, 1.0f)) * 1000));
    if (s.shape == Shape::CircleOutline)
        inner = int(std::lround((1 - std::clamp(std::max(1.5f / rpx, 0.05f), 0.0f, 1.0f)) * 1000));
    if (s.shape == Shape::RoundRect) corner = int(std::lround(s.corner * std::min(sx, sy)));
    // The halo's width from the rounded size too, or a glowing shape that
    // animates makes a mask per pixel of its size.
    const int g = int(std::lround(std::clamp(0.35f * float(quantize(std::min(w, h), true)), 3.0f, 60.0f)));
    if (s.glow && t_->glowInOnePass()) {
        // The target adds shape and halo in one pass over the halo.
        cm = Blend::Glow;
        draw(s.shape, w + float(2 * g), h + float(2 * g), inner, corner, g);
        return;
    }
    draw(s.shape, w, h, inner, corner);
    if (s.glow) {
        c.a = uint8_t(c.a / 2);
        draw(kHalo, w + float(2 * g), h + float(2 * g), g, (round || (!boxy && s.shape != Shape::RoundRect)) ? 1 : 0);
    }
}



void Painter::shape(const Sprite& s, Vec2 size, const Affine& m, Color color, float fill) {
    if (s.shape == Shape::None || color.a <= kClearAlpha || fill <= 0) return;
    Vec2 h = size * 0.5f;
    float sx = m.ax.length(), sy = m.ay.length();
    float rpx = std::max(h.x * sx, h.y * sy);
    if (rpx <= 0) return;
    if (fill < 1) {
        float inner = 0;  // share of the radius left open in the middle
        if (s.shape == Shape::Ring) inner = 1 - std::clamp(s.thickness, 0.01f, 1.0f);
        if (s.shape == Shape::CircleOutline) inner = 1 - std::clamp(std::max(1.5f / rpx, 0.05f), 0.0f, 1.0f);
        return radial(s, size, m, to8(color), fill, inner);
    }
    texturedShape(s, size, m, color);
}

int Painter::solidParts(const Sprite& s, Vec2 size, const Affine& m, IRect out[2]) {
    if (s.glow || (s.shape != Shape::Rect && s.shape != Shape::RoundRect) || !onGrid(m)) return 0;
    if (m.ax.length() * std::abs(size.x) < 0.5f || m.ay.length() * std::abs(size.y) < 0.5f) return 0;
    const Vec2 mid = m({0, 0});
    if (s.shape == Shape::Rect) {
        // The whole pixels inside, however the target rounds the edges.
        const FRect f = gridBox(size, m, mid);
        const int x0 = int(std::ceil(f.x)), y0 = int(std::ceil(f.y));
        const int x1 = int(std::floor(f.x + f.w)), y1 = int(std::floor(f.y + f.h));
        if (x1 <= x0 || y1 <= y0) return 0;
        out[0] = {x0, y0, x1 - x0, y1 - y0};
        return 1;
    }
    // The rounded box's middle column and band, as texturedShape fills them.
    const auto [x0, y0, x1, y1, R] = gridRounded(s, size, m, mid);
    int n = 0;
    if (x1 - x0 - 2 * R > 0 && y1 > y0) out[n++] = {x0 + R, y0, x1 - x0 - 2 * R, y1 - y0};
    if (R > 0 && y1 - y0 - 2 * R > 0 && x1 > x0) out[n++] = {x0, y0 + R, x1 - x0, y1 - y0 - 2 * R};
    return n;
}

FRect Painter::reach(const Sprite& s, Vec2 size, const Affine& m) {
    const float sx = m.ax.length(), sy = m.ay.length();
    const Vec2 ux = sx > 0 ? m.ax * (1 / sx) : Vec2{1, 0}, uy = sy > 0 ? m.ay * (1 / sy) : Vec2{0, 1};
    // A beam starts at its origin (a radial fill turns about it); the
    // mask's padding is two texels scaled at most twice, a halo at most 60
    // pixels wide, and a pixel more for the edges' rounding.
    const float e = 5.0f + (s.glow ? 64.0f : 0.0f);
    const float hx = sx * std::abs(size.x) * (s.shape == Shape::Beam ? 1.0f : 0.5f) + e;
    const float hy = sy * std::abs(size.y) * 0.5f + e;
    const float ex = std::abs(ux.x) * hx + std::abs(uy.x) * hy + 1, ey = std::abs(ux.y) * hx + std::abs(uy.y) * hy + 1;
    const Vec2 o = m({0, 0});
    return {o.x - ex, o.y - ey, 2 * ex, 2 * ey};
}

bool Painter::hidden(FRect r, int at) {
    // Covers are in drawing order: only those after `at` hide it.
    for (auto it = covers_.rbegin(); it != covers_.rend() && it->at > at; ++it) {
        const IRect& c = it->r;
        if (r.x >= float(c.x) && r.y >= float(c.y) && r.x + r.w <= float(c.x + c.w) &&
            r.y + r.h <= float(c.y + c.h)) {
            ++hidden_;
            return true;
        }
    }
    return false;
}

// A radial fill: a fan from the middle, or a strip between the outline and
// the ring's inner edge.
void Painter::radial(const Sprite& s, Vec2 size, const Affine& m, Rgba8 c, float fill, float inner) {
    const bool round = s.shape == Shape::Circle || s.shape == Shape::CircleOutline || s.shape == Shape::Ring;
    const Vec2 h = size * 0.5f;
    sweepAngles(angles_, fill, h, round);
    outer_.clear();
    inner_.clear();
    for (float a : angles_) {
        outer_.push_back(m(boundary(round, h, a)));
        if (inner > 0) inner_.push_back(m(boundary(round, h * inner, a)));
    }
    tris_.clear();
    const size_t n = outer_.size();
    if (n < 2) return;
    const Vec2 centre = m({0, 0});
    for (size_t i = 0; i + 1 < n; ++i) {
        if (inner > 0) {
            tris_.insert(tris_.end(), {outer_[i], outer_[i + 1], inner_[i + 1]});
            tris_.insert(tris_.end(), {outer_[i], inner_[i + 1], inner_[i]});
        } else {
            tris_.insert(tris_.end(), {centre, outer_[i], outer_[i + 1]});
        }
    }
    t_->triangles(tris_.data(), int(tris_.size()), c, s.glow ? Blend::Add : Blend::Blend);
}

void Painter::endFrame() {
    for (auto it = shapes_.begin(); it != shapes_.end();)
        it = frame_ - it->second.used > kShapeKeepFrames ? shapes_.erase(it) : std::next(it);
    ++frame_;
}

namespace {

// A sprite's origin and its two unit points in the world, carried up its
// transforms together: each level's turn worked out once for the three,
// step for step what transformPoint does for one.
void worldFrame(const Transform& t, Vec2 p[3]) {
    p[0] = {0, 0}, p[1] = {1, 0}, p[2] = {0, 1};
    for (const Transform* at = &t; at; at = at->parent()) {
        float s, c;
        sinCos(at->localRotation * kDegToRad, s, c);
        for (int i = 0; i < 3; ++i) {
            const Vec2 v = p[i] * at->localScale;
            p[i] = at->localPosition + Vec2{v.x * c - v.y * s, v.x * s + v.y * c};
        }
    }
}

}  // namespace

void Painter::drawWorldSprites(World& world) {
    Camera* cam = Camera::main();
    if (!cam) return;
    (void)world;
    // By order, ties in the walk's order. A scene has a handful of orders:
    // each sprite is counted under its own and put in place in one pass (the
    // frame's calls wait for this, and so do the compositor's workers). A
    // scene of many orders is sorted on (order, place) instead.
    constexpr int kOrders = 32;
    int orders[kOrders], count[kOrders + 1] = {}, n = 0, last = 0;
    bool few = true;
    for (const Sorted& e : sprites_) {
        if (n > 0 && orders[last] == e.order) {
            ++count[last];
            continue;
        }
        int i = 0;
        while (i < n && orders[i] < e.order) ++i;
        if (i == n || orders[i] != e.order) {
            if (n == kOrders) {
                few = false;
                break;
            }
            std::copy_backward(orders + i, orders + n, orders + n + 1);
            std::copy_backward(count + i, count + n, count + n + 1);
            orders[i] = e.order, count[i] = 0, ++n;
        }
        ++count[i];
        last = i;
    }
    std::vector<Sorted>* inOrder = &sprites_;
    if (few) {
        for (int i = 0, at = 0; i < n; ++i) at += std::exchange(count[i], at);  // where each order starts
        sorted_.resize(sprites_.size());
        for (const Sorted& e : sprites_) {
            int i = last;
            if (orders[i] != e.order) i = int(std::lower_bound(orders, orders + n, e.order) - orders);
            sorted_[size_t(count[i]++)] = e;
            last = i;
        }
        inOrder = &sorted_;
    } else {
        std::sort(sprites_.begin(), sprites_.end(), [](const Sorted& a, const Sorted& b) {
            return a.order != b.order ? a.order < b.order : a.seq < b.seq;
        });
    }
    const float H = float(viewH_);
    auto S = [&](Vec2 w) {
        Vec2 s = cam->worldToDrawn(w);
        return Vec2{s.x, H - s.y};
    };
    for (const Sorted& e : *inOrder) {
        SpriteRenderer* sr = e.sr;
        Vec2 p[3];
        worldFrame(sr->transform(), p);
        Affine m;
        m.o = S(p[0]);
        m.ax = S(p[1]) - m.o;
        m.ay = S(p[2]) - m.o;
        // Under a canvas's opaque panel (a menu over the field).
        if (!covers_.empty() && sr->sprite.shape != Shape::None && hidden(reach(sr->sprite, sr->sprite.size, m), -1))
            drawHidden([&](Target&) { shape(sr->sprite, sr->sprite.size, m, sr->drawnColor()); });
        else
            shape(sr->sprite, sr->sprite.size, m, sr->drawnColor());
    }
}

namespace {

Color imageColor(Object& o, const Image& img) {
    Color c = img.sprite.color * img.color;
    if (auto* b = o.get<Button>(); b && b->enabled()) {
        if (!b->interactable)
            c = c * Color{0.78f, 0.78f, 0.78f, 0.5f};
        else if (b->pressedBy)
            c = c * b->pressedTint;
    }
    return c;
}

float imageFill(const Image& img) { return img.radialFill ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1.0f; }

IRect intersect(IRect a, IRect b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return x1 > x0 && y1 > y0 ? IRect{x0, y0, x1 - x0, y1 - y0} : IRect{0, 0, 0, 0};
}

}  // namespace

void Painter::collectCanvasTree(Object& o, IRect clip, bool clipped) {
    if (!o.activeInScene() || o.destroyed()) return;
    if (auto* rt = o.get<RectTransform>()) {
        nodes_.push_back({&o, rt->screenRect(), rt->lossyScale(), clip, clipped});
        const Node& n = nodes_.back();
        if (auto* img = o.get<Image>(); img && img->enabled() && imageFill(*img) >= 1) {
            IRect parts[2];
            const int k = to8(imageColor(o, *img)).a == 255 ? solidParts(img->sprite, rt->size, imageAffine(n), parts) : 0;
            for (int i = 0; i < k; ++i) covers_.push_back({clipped ? intersect(parts[i], clip) : parts[i], int(nodes_.size()) - 1});
        }
        if (auto* sv = o.get<ScrollView>(); sv && sv->enabled()) {
            // Scroll content shows only inside the view.
            const Rect& r = n.r;
            const float H = float(viewH_);
            IRect both{int(std::floor(r.x)), int(std::floor(H - (r.y + r.h))), int(std::ceil(r.w)), int(std::ceil(r.h))};
            if (clipped) both = intersect(both, clip);
            nodes_.push_back({nullptr, {}, {}, both, true});
            for (Transform* ch : o.transform.children()) collectCanvasTree(ch->object(), both, true);
            nodes_.push_back({nullptr, {}, {}, clip, clipped});
            return;
        }
    }
    for (Transform* ch : o.transform.children()) collectCanvasTree(ch->object(), clip, clipped);
}

Painter::Affine Painter::imageAffine(const Node& n) const {
    const Rect& r = n.r;
    const float rot = n.o->transform.rotation();
    const Vec2 ax = rotate({n.ls.x, 0}, rot), ay = rotate({0, n.ls.y}, rot);
    return {{r.x + r.w / 2, float(viewH_) - (r.y + r.h / 2)}, {ax.x, -ax.y}, {ay.x, -ay.y}};
}

template <class F>
void Painter::drawHidden(F&& draw) {
    // The first frame goes out without them; after it, their masks are
    // made a bounded share a frame (and then kept) while they stay hidden,
    // so that the panel's going makes no hitch.
    if (frame_ == 1) {
        hiddenCold_ = true;
        return;
    }
    Target* const real = t_;
    preparer_.to = real;
    t_ = &preparer_;
    warm_.now = true;
    text_.limitMaking(true);
    draw(preparer_);
    hiddenCold_ = hiddenCold_ || warm_.deferred || text_.leftOver();
    text_.limitMaking(false);
    warm_.now = warm_.deferred = false;
    t_ = real;
}

void Painter::drawCanvasNodes() {
    const float H = float(viewH_);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        if (!n.o) {
            t_->clip(n.clipped ? &n.clip : nullptr);
            continue;
        }
        Object& o = *n.o;
        const Rect& r = n.r;
        if (auto* img = o.get<Image>(); img && img->enabled() && walk_ != Walk::Texts) {
            const Color c = imageColor(o, *img);
            const Vec2 size = o.get<RectTransform>()->size;
            const Affine m = imageAffine(n);
            const float fill = imageFill(*img);
            if (!covers_.empty() && hidden(reach(img->sprite, size, m), int(i)))
                drawHidden([&](Target&) { shape(img->sprite, size, m, c, fill); });
            else
                shape(img->sprite, size, m, c, fill);
        }
        if (auto* t = o.get<Text>(); t && t->enabled() && !t->text.empty() && walk_ != Walk::Shapes) {
            const FRect box{r.x, H - (r.y + r.h), r.w, r.h};
            const int px = int(std::lround(float(t->size) * n.ls.y));
            const Color c = t->color.withAlpha(1);
            auto text = [&](Target& to) {
                text_.draw(to, t->text, t->richText, c, box, px, t->bold, t->align, t->color.a, t->outline);
            };
            if (!covers_.empty() && t->color.a > 0 &&
                hidden(text_.extent(t->text, t->richText, c, box, px, t->bold, t->align, t->outline), int(i)))
                drawHidden(text);
            else
                text(*t_);
        }
    }
}

void Painter::drawGuiLabels(World& world) {
    for (auto& l : world.guiLabels()) {
        Color c{float((l.rgba >> 24) & 255) / 255.f, float((l.rgba >> 16) & 255) / 255.f,
                float((l.rgba >> 8) & 255) / 255.f, float(l.rgba & 255) / 255.f};
        text_.draw(*t_, l.text, true, c.withAlpha(1), {l.x, l.y, l.w, l.h}, text_.fitSize(l.size, false, l.h), false,
                   Align(l.align), c.a, false);
    }
}

void Painter::draw(World& world, Target& target) {
    t_ = &target;
    viewW_ = Screen::width;
    viewH_ = Screen::height;
    Camera* cam = Camera::main();
    target.begin(viewW_, viewH_);
    target.clear(to8(cam ? cam->background : Color{0, 0, 0, 1}));
    warm_.work = 0;  // the share of masks warmed up, hidden ones first
    drawFrame(world);
    // The first frame goes out as soon as it can.
    if (frame_ > 1) warmUp(world);
    target.end();
    text_.endFrame();
    endFrame();
    t_ = nullptr;
}

void Painter::drawFrame(World& world) {
    // One walk finds the sprites and the outermost canvases.
    sprites_.clear();
    canvases_.clear();
    // Both classes are final: their keys say what a component is without a
    // cast (which compares type names along the hierarchy for every miss).
    const void* const spriteKey = SpriteRenderer::staticTypeKey();
    const void* const canvasKey = Canvas::staticTypeKey();
    for (auto& o : world.objects()) {
        if (!o->activeInScene() || o->destroyed()) continue;
        for (auto& comp : o->components()) {
            const void* key = comp->typeKey();
            if (key == spriteKey) {
                auto* sr = static_cast<SpriteRenderer*>(comp.get());
                if (sr->enabled()) sprites_.push_back({sr->sortingOrder, uint32_t(sprites_.size()), sr});
            } else if (key == canvasKey) {
                Object* p = o->parent();
                if (!(p && p->getInParents<Canvas>())) canvases_.push_back(o.get());  // else drawn with its outer one
            }
        }
    }
    // The canvases first walked, for the panels that hide what is drawn
    // before them.
    nodes_.clear();
    covers_.clear();
    hidden_ = 0;
    hiddenCold_ = false;
    for (Object* c : canvases_) collectCanvasTree(*c, {}, false);
    // The first frame's masks and texts are most of its time: they are made
    // side by side before its calls go out.
    if (frame_ == 1) firstFrameMasks(world);
    drawWorldSprites(world);
    drawCanvasNodes();
    drawGuiLabels(world);
}

namespace {
// Whether an animator scales the object or a part above it: such a
// sprite's size moves with the pose, and warming whatever size it has when
// the walk comes by would only make a mask per pose.
bool scaledByPose(Object& o) {
    for (Object* a = &o; a; a = a->parent()) {
        auto* an = a->get<Animator>();
        if (!an) continue;
        for (const Animator::Clip& clip : an->clips())
            for (const Animator::PartPose& pose : clip.parts) {
                if (pose.scale.x == 1 && pose.scale.y == 1) continue;
                Object* part = an->resolve(pose.part);
                for (Object* q = &o; q; q = q->parent())
                    if (q == part) return true;
            }
    }
    return false;
}
}  // namespace

// The sprites the frame did not draw (inactive, disabled or clear) as they
// would be drawn now, into the preparer: their masks are made and handed
// to the target's prepare(). Boxes also as they lie turned a quarter: any
// other turn draws the mask that lies along the box, this one the mask
// across it (a pooled copy takes its turn when it comes out). A few hundred objects a frame, and no more masks
// once a frame's share of texels is spent; the walk goes on from there
// next frame. Masks found are kept as if drawn.
void Painter::warmUp(World& world) {
    Camera* cam = Camera::main();
    const auto& objects = world.objects();
    if (!cam || objects.empty()) {
        warm_.done = true;  // nothing the view can show
        return;
    }
    Target* const real = t_;
    preparer_.to = real;
    t_ = &preparer_;
    const size_t made0 = shapesMade_;
    warm_.now = true;
    const float H = float(viewH_);
    auto S = [&](Vec2 w) {
        Vec2 s = cam->worldToDrawn(w);
        return Vec2{s.x, H - s.y};
    };
    for (int looked = 0; looked < kWarmObjects && warm_.work < kWarmTexels; ++looked) {
        if (warm_.next >= objects.size()) {
            // A pass that made nothing leaves the scene warm.
            warm_.done = !warm_.madeInPass;
            warm_.madeInPass = false;
            warm_.next = 0;
        }
        Object& o = *objects[warm_.next++];
        if (o.destroyed()) continue;
        const bool active = o.activeInScene();
        int posed = -1;  // scaledByPose(o), asked once and only if a sprite needs it
        for (auto& comp : o.components()) {
            if (comp->typeKey() != SpriteRenderer::staticTypeKey()) continue;  // final: the key says it
            auto* sr = static_cast<SpriteRenderer*>(comp.get());
            if (sr->sprite.shape == Shape::None) continue;
            const Color c = sr->drawnColor();
            if (active && sr->enabled() && c.a > kClearAlpha) continue;  // drawn this frame
            if (posed < 0) posed = scaledByPose(o) ? 1 : 0;
            if (posed) continue;
            const Transform& t = sr->transform();
            const Vec2 o0 = t.transformPoint({0, 0});
            const Vec2 ax = t.transformPoint({1, 0}) - o0, ay = t.transformPoint({0, 1}) - o0;
            const Vec2 at = S(o0);
            texturedShape(sr->sprite, sr->sprite.size, {at, S(o0 + ax) - at, S(o0 + ay) - at}, c.withAlpha(1));
            if (sr->sprite.shape == Shape::Beam || sr->sprite.shape == Shape::Rect) {
                // Turned in the world: the view's scale may differ across and down.
                const Vec2 qx{0, ax.length()}, qy{-ay.length(), 0};
                texturedShape(sr->sprite, sr->sprite.size, {at, S(o0 + qx) - at, S(o0 + qy) - at}, c.withAlpha(1));
            }
        }
        if (warm_.deferred) {
            --warm_.next;  // this object again next frame
            break;
        }
    }
    if (shapesMade_ != made0 || warm_.deferred) warm_.madeInPass = true, warm_.done = false;
    warm_.now = warm_.deferred = false;
    t_ = real;
}

// ------------------------------------------------------------ text

FontFace* TextPainter::face(int px, bool bold) {
    auto key = std::make_pair(px, bold);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    std::unique_ptr<FontFace> f = fonts_ ? fonts_->open(px, bold) : nullptr;
    return faces_.emplace(key, std::move(f)).first->second.get();
}

int TextPainter::fitSize(int px, bool bold, float height) {
    px = std::clamp(px, 4, 400);
    FontFace* f = face(px, bold);
    if (!f || height <= 0) return px;
    int skip = f->lineSkip();
    if (float(skip) <= height) return px;
    // The line grows about in step with the size: start there, then step
    // down for the rounding of the font's own metrics.
    int fit = std::clamp(int(float(px) * height / float(skip)), 4, px);
    while (fit > 4) {
        FontFace* g = face(fit, bold);
        if (!g || float(g->lineSkip()) <= height) break;
        --fit;
    }
    return fit;
}

TextPainter::Tex* TextPainter::texture(std::string_view text, int px, bool bold) {
    TexView key{text, px, bold};
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        if (limited_ && madeLimited_ >= kWarmStrings) {
            leftOver_ = true;
            return nullptr;
        }
        madeLimited_ += limited_;
        FontFace* f = face(px, bold);
        if (!f) return nullptr;
        if (gathering_) {
            Tex t;
            t.used = frame_;
            if (pending_.size() == pending_.capacity()) {
                // No room to pass it on: made here.
                if (f->renderAlone(text, t.mask)) {
                    ++made_;
                    textures_.emplace(TexKey{std::string(text), px, bold}, std::move(t));
                }
                return nullptr;
            }
            t.pending = true;
            it = textures_.emplace(TexKey{std::string(text), px, bold}, std::move(t)).first;
            pending_.push_back({it, f});
            published_.store(pending_.size(), std::memory_order_release);
            return nullptr;
        }
        Tex t;
        if (!f->render(text, t.mask)) return nullptr;
        ++made_;
        it = textures_.emplace(TexKey{std::string(text), px, bold}, std::move(t)).first;
    }
    it->second.used = frame_;
    // Its mask may be being made on another thread.
    if (it->second.pending) return nullptr;
    return &it->second;
}

void TextPainter::gather(bool on) {
    gathering_ = on;
    if (!on) return;
    pending_.clear();
    pending_.reserve(kPendingMax);
    published_.store(0, std::memory_order_relaxed);
}

void TextPainter::renderPending(size_t i) {
    Pending& p = pending_[i];
    p.ok = p.face->renderAlone(std::get<0>(p.at->first), p.at->second.mask);
}

void TextPainter::endPending() {
    for (Pending& p : pending_) {
        p.at->second.pending = false;
        if (p.ok)
            ++made_;
        else
            textures_.erase(p.at);  // as a string that cannot be drawn: tried again when drawn
    }
    pending_.clear();
    published_.store(0, std::memory_order_relaxed);
}

const TextPainter::Layout& TextPainter::layout(const LayoutView& key) {
    auto it = layouts_.find(key);
    if (it != layouts_.end()) {
        it->second.used = frame_;
        return it->second;
    }
    const auto [text, rich, rgba, px, bold, wrapWidth] = key;
    Layout L;
    L.used = frame_;
    FontFace* f = face(px, bold);
    auto keep = [&] {
        // Bound again from `key`: clang before 16 cannot capture the names above.
        const auto& [kText, kRich, kRgba, kPx, kBold, kWrap] = key;
        LayoutKey k{std::string(kText), kRich, kRgba, kPx, kBold, kWrap};
        return std::cref(layouts_.emplace(std::move(k), std::move(L)).first->second);
    };
    if (!f) return keep();
    L.lineSkip = f->lineSkip();
    const Color base{float(rgba >> 24) / 255.f, float((rgba >> 16) & 255) / 255.f, float((rgba >> 8) & 255) / 255.f,
                     float(rgba & 255) / 255.f};
    const std::vector<TextRun> runs =
        rich ? parseRichText(std::string(text), base) : std::vector<TextRun>{{std::string(text), base, false}};

    // Greedy word wrap: tokens are words with their trailing spaces; a token
    // that does not fit starts a new line unless the line is empty.
    Line cur;
    float x = 0;
    auto finishLine = [&] {
        // Merge neighbouring tokens of one colour into a piece, measure it.
        Line merged;
        for (auto& p : cur.pieces) {
            if (!merged.pieces.empty() && merged.pieces.back().color == p.color)
                merged.pieces.back().text += p.text;
            else
                merged.pieces.push_back(p);
        }
        if (!merged.pieces.empty()) {
            auto& last = merged.pieces.back().text;
            while (!last.empty() && last.back() == ' ') last.pop_back();
        }
        float px0 = 0;
        for (auto& p : merged.pieces) {
            p.x = px0;
            p.w = f->measure(p.text);
            px0 += float(p.w);
            segment(*f, p);
        }
        merged.w = int(px0);
        L.lines.push_back(std::move(merged));
        cur = Line{};
        x = 0;
    };
    for (auto& run : runs) {
        size_t i = 0;
        while (i < run.text.size()) {
            size_t sp = run.text.find(' ', i);
            size_t end = sp == std::string::npos ? run.text.size() : run.text.find_first_not_of(' ', sp);
            if (end == std::string::npos) end = run.text.size();
            std::string token = run.text.substr(i, end - i);
            std::string word = token.substr(0, token.find_last_not_of(' ') + 1);
            int tw = f->measure(token), ww = f->measure(word);
            if (wrapWidth > 0 && !cur.pieces.empty() && x + float(ww) > float(wrapWidth)) finishLine();
            cur.pieces.push_back({token, run.color, 0, 0, {}});
            x += float(tw);
            i = end;
        }
        if (run.lineBreak) finishLine();
    }
    if (!cur.pieces.empty() || L.lines.empty()) finishLine();
    L.height = L.lineSkip * int(L.lines.size());
    return keep();
}

namespace {
// 0 start, 1 centre, 2 end: across, then down.
int column(Align a) {
    switch (a) {
        case Align::TopLeft:
        case Align::Left:
        case Align::BottomLeft: return 0;
        case Align::TopRight:
        case Align::Right:
        case Align::BottomRight: return 2;
        default: return 1;
    }
}
int row(Align a) {
    switch (a) {
        case Align::TopLeft:
        case Align::Top:
        case Align::TopRight: return 0;
        case Align::BottomLeft:
        case Align::Bottom:
        case Align::BottomRight: return 2;
        default: return 1;
    }
}
// How far an outline's copies stand off the text.
float outlineOffset(int px) { return std::max(1.0f, float(px) / 16.0f); }
}  // namespace

float TextPainter::top(const Layout& L, FRect box, Align align) {
    const int r = row(align);
    return box.y + (r == 0 ? 0 : r == 1 ? (box.h - float(L.height)) / 2 : box.h - float(L.height));
}

float TextPainter::left(const Line& line, FRect box, Align align) {
    const int c = column(align);
    return box.x + (c == 0 ? 0 : c == 1 ? (box.w - float(line.w)) / 2 : box.w - float(line.w));
}

FRect TextPainter::extent(std::string_view text, bool rich, Color color, FRect box, int px, bool bold, Align align,
                          bool outline) {
    if (!ready()) return {box.x, box.y, 0, 0};
    px = std::clamp(px, 4, 400);
    const Layout& L = layout({text, rich, color.rgba8(), px, bold, int(box.w + 0.5f)});
    const float y = top(L, box, align);
    float x0 = box.x, x1 = box.x;
    for (size_t i = 0; i < L.lines.size(); ++i) {
        const float l = left(L.lines[i], box, align);
        x0 = i ? std::min(x0, l) : l;
        x1 = i ? std::max(x1, l + float(L.lines[i].w)) : l + float(L.lines[i].w);
    }
    // A glyph's ink past its pen or below the line stays within the size.
    const float m = float(px) + (outline ? 2 * outlineOffset(px) : 0.0f) + 2;
    return {x0 - m, y - m, x1 - x0 + 2 * m, float(L.height) + 2 * m};
}

void TextPainter::draw(Target& t, std::string_view text, bool rich, Color color, FRect box, int px, bool bold,
                       Align align, float alpha, bool outline) {
    if (!ready() || alpha <= 0) return;
    px = std::clamp(px, 4, 400);
    const Layout& L = layout({text, rich, color.rgba8(), px, bold, int(box.w + 0.5f)});
    if (L.lines.empty()) return;

    float y = top(L, box, align);
    const float o = outlineOffset(px);
    for (const Line& line : L.lines) {
        const float x0 = left(line, box, align);
        for (const Piece& p : line.pieces) {
            if (p.text.empty()) continue;
            const float a = std::clamp(alpha * p.color.a, 0.0f, 1.0f);
            for (const Segment& sg : p.segments) {
                Tex* tx = texture(std::string_view(p.text).substr(sg.begin, sg.size), px, bold);
                if (!tx) continue;
                const IRect src{0, 0, tx->mask.w, tx->mask.h};
                FRect dst{std::round(x0 + p.x + sg.x), std::round(y), float(tx->mask.w), float(tx->mask.h)};
                const MaskRef ref{&tx->mask, &tx->slot};
                if (outline) {
                    static const int dirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
                    for (auto& d : dirs) {
                        FRect od = dst;
                        od.x += float(d[0]) * o;
                        od.y += float(d[1]) * o;
                        t.copy(ref, src, od, {0, 0, 0, uint8_t(a * 255)}, Blend::Blend);
                    }
                }
                t.copy(ref, src, dst, to8(p.color.withAlpha(a)), Blend::Blend);
            }
        }
        y += float(L.lineSkip);
    }
}

// Digits one by one, the rest in runs between them: each part's pen is the
// width of what comes before it in the piece.
void TextPainter::segment(FontFace& f, Piece& p) {
    p.segments.clear();
    const std::string_view s = p.text;
    auto digit = [&](size_t i) { return s[i] >= '0' && s[i] <= '9'; };
    for (size_t i = 0; i < s.size();) {
        size_t end = i + 1;
        if (!digit(i))
            while (end < s.size() && !digit(end)) ++end;
        const float x = i == 0 ? 0.0f : float(f.measure(s.substr(0, i)));
        p.segments.push_back({uint32_t(i), uint32_t(end - i), x});
        i = end;
    }
}

void TextPainter::endFrame() {
    for (auto it = textures_.begin(); it != textures_.end();)
        it = frame_ - it->second.used > keepMaskFrames ? textures_.erase(it) : std::next(it);
    for (auto it = layouts_.begin(); it != layouts_.end();)
        it = frame_ - it->second.used > keepFrames ? layouts_.erase(it) : std::next(it);
    madeLimited_ = 0;
    leftOver_ = false;
    ++frame_;
}

}  // namespace eng::draw
