#include "engine/backend/sdl/SdlRender.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace eng::sdl {
namespace {

constexpr float kPi = 3.14159265f;

SDL_Color to8(Color c) {
    auto q = [](float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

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
std::vector<float> sweepAngles(float fill, Vec2 h, bool round) {
    const float start = kPi / 2, end = kPi / 2 - 2 * kPi * fill;
    int n = std::max(2, int(std::ceil(72 * fill)) + 1);
    std::vector<float> a;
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
    return a;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* r) : r_(r), text_(r) {
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

void Renderer::blend(SDL_BlendMode mode) {
    if (mode == mode_) return;
    flush();
    mode_ = mode;
}

void Renderer::flush() {
    if (into_ && !idx_.empty()) {
        // Only plain-colour geometry is batched while compositing.
        const auto m = mode_ == SDL_BLENDMODE_ADD ? Compositor::Mode::Add : Compositor::Mode::Blend;
        for (size_t i = 0; i + 2 < idx_.size(); i += 3) {
            const SDL_Vertex &a = verts_[size_t(idx_[i])], &b = verts_[size_t(idx_[i + 1])], &c = verts_[size_t(idx_[i + 2])];
            into_->triangle({a.position.x, a.position.y}, {b.position.x, b.position.y}, {c.position.x, c.position.y},
                            a.color, m);
        }
        idx_.clear();
    }
    if (!idx_.empty()) {
        SDL_SetRenderDrawBlendMode(r_, mode_);
        SDL_RenderGeometry(r_, tex_, verts_.data(), int(verts_.size()), idx_.data(), int(idx_.size()));
    }
    verts_.clear();
    idx_.clear();
}

int Renderer::vertex(Vec2 p, SDL_Color c) {
    texture(nullptr);
    verts_.push_back({{p.x, p.y}, c, {0, 0}});
    return int(verts_.size()) - 1;
}

void Renderer::tri(int a, int b, int c) {
    idx_.push_back(a);
    idx_.push_back(b);
    idx_.push_back(c);
}

void Renderer::fan(Vec2 center, const std::vector<Vec2>& loop, SDL_Color c, bool closed) {
    if (loop.size() < 2) return;
    if (verts_.size() > 50000) flush();
    int ci = vertex(center, c);
    int first = int(verts_.size());
    for (Vec2 p : loop) vertex(p, c);
    int n = int(loop.size());
    for (int i = 0; i + 1 < n; ++i) tri(ci, first + i, first + i + 1);
    if (closed) tri(ci, first + n - 1, first);
}

void Renderer::strip(const std::vector<Vec2>& a, SDL_Color ca, const std::vector<Vec2>& b, SDL_Color cb,
                     bool closed) {
    size_t n = std::min(a.size(), b.size());
    if (n < 2) return;
    if (verts_.size() > 50000) flush();
    int fa = int(verts_.size());
    for (size_t i = 0; i < n; ++i) vertex(a[i], ca);
    int fb = int(verts_.size());
    for (size_t i = 0; i < n; ++i) vertex(b[i], cb);
    int m = int(n);
    for (int i = 0; i < (closed ? m : m - 1); ++i) {
        int j = (i + 1) % m;
        tri(fa + i, fa + j, fb + j);
        tri(fa + i, fb + j, fb + i);
    }
}

void Renderer::shape(const Sprite& s, Vec2 size, const Affine& m, Color color, float fill) {
    if (s.shape == Shape::None || color.a <= 0.002f || fill <= 0) return;
    SDL_Color c = to8(color);
    Vec2 h = size * 0.5f;
    float sx = m.ax.length(), sy = m.ay.length();
    float rpx = std::max(h.x * sx, h.y * sy);
    if (rpx <= 0) return;
    blend(s.glow ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);

    const bool round = s.shape == Shape::Circle || s.shape == Shape::CircleOutline || s.shape == Shape::Ring;
    float inner = 0;  // share of the radius left open in the middle
    if (s.shape == Shape::Ring) inner = 1 - std::clamp(s.thickness, 0.01f, 1.0f);
    if (s.shape == Shape::CircleOutline) inner = 1 - std::clamp(std::max(1.5f / rpx, 0.05f), 0.0f, 1.0f);

    if (fill < 1) {
        std::vector<Vec2> outer, in;
        for (float a : sweepAngles(fill, h, round)) {
            outer.push_back(m(boundary(round, h, a)));
            if (inner > 0) in.push_back(m(boundary(round, h * inner, a)));
        }
        if (inner > 0)
            strip(outer, c, in, c, false);
        else
            fan(m({0, 0}), outer, c, false);
        return;
    }

    texturedShape(s, size, m, color);
}

// ------------------------------------------------------------ shape textures

namespace {

// Signed distance (pixels, negative inside) from p to a polygon.
float polygonDistance(const std::vector<Vec2>& poly, Vec2 p) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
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

// The soft light drawn around glowing shapes (a texture of its own).
constexpr Shape kHalo = Shape(200);

// Texture sizes are rounded up to steps of about 3 %, so a sprite whose
// size animates reuses a few textures instead of making one per frame.
int quantize(float v) {
    if (v <= 100000) return std::max(1, int(std::lround(v)));
    int step = 1 << (int(std::floor(std::log2(v))) - 5);
    return int(std::ceil(v / float(step))) * step;
}

}  // namespace

Renderer::ShapeTex& Renderer::shapeTexture(const ShapeKey& k) {
    auto it = shapes_.find(k);
    if (it != shapes_.end()) {
        it->second.used = frame_;
        return it->second;
    }
    const int pad = 2, W = k.w + 2 * pad, Hh = k.h + 2 * pad;
    // With a glow the texture holds the halo's margin around the shape.
    const float g = float(k.glow);
    const Vec2 h{std::max(0.5f, float(k.w) / 2 - g), std::max(0.5f, float(k.h) / 2 - g)};
    const bool roundHalo = k.shape != Shape::Rect && k.shape != Shape::Beam && k.shape != Shape::RoundRect;
    const float corner = float(k.corner), inner = float(k.inner) / 1000.0f;
    std::vector<Vec2> poly;
    switch (k.shape) {
        case Shape::Triangle: poly = {{0, h.y}, {-h.x, -h.y}, {h.x, -h.y}}; break;
        case Shape::Arrow: poly = {{0, h.y}, {-h.x, -h.y}, {0, -h.y + 2 * h.y * 0.45f}, {h.x, -h.y}}; break;
        case Shape::Diamond: poly = {{0, h.y}, {-h.x, 0}, {0, -h.y}, {h.x, 0}}; break;
        case Shape::Star:
            for (int i = 0; i < 10; ++i) {
                float a = kPi / 2 + float(i) * kPi / 5, f = i % 2 ? 0.42f : 1.0f;
                poly.push_back({h.x * f * std::cos(a), h.y * f * std::sin(a)});
            }
            break;
        default: break;
    }
    ShapeTex& st = shapes_[k];
    st.used = frame_;
    st.mask.w = W;
    st.mask.h = Hh;
    st.mask.a.resize(size_t(W) * size_t(Hh));
    for (int y = 0; y < Hh; ++y)
        for (int x = 0; x < W; ++x) {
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
                st.mask.a[size_t(y) * size_t(W) + size_t(x)] = uint8_t(a * a * 255);
                continue;
            }
            float d = 0;
            switch (k.shape) {
                case Shape::Circle: d = ellipseDistance(p, h); break;
                case Shape::CircleOutline:
                case Shape::Ring: d = std::max(ellipseDistance(p, h), -ellipseDistance(p, h * inner)); break;
                case Shape::Rect:
                case Shape::Beam: d = boxDistance(p, h, 0); break;
                case Shape::RoundRect: d = boxDistance(p, h, std::min(corner, std::min(h.x, h.y))); break;
                default: d = polygonDistance(poly, p); break;
            }
            float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (k.glow) {
                // As the shape and then its halo at half strength would add.
                float out = roundHalo ? ellipseDistance(p, h) : boxDistance(p, h, 0);
                float l = std::clamp(1 - out / g, 0.0f, 1.0f);
                a = std::min(1.5f, a + 0.5f * l * l) / 1.5f;
            }
            st.mask.a[size_t(y) * size_t(W) + size_t(x)] = uint8_t(a * 255 + 0.5f);
        }
    return st;
}

// White with the mask as alpha, made the first time the renderer itself
// draws the shape (the compositor reads the mask).
SDL_Texture* Renderer::textureOf(ShapeTex& st) {
    if (st.tex || st.failed) return st.tex;
    std::vector<uint32_t> px(st.mask.a.size());
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(st.mask.a[i]) << 24 | 0xFFFFFF;
    st.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, st.mask.w, st.mask.h);
    if (!st.tex) {
        st.failed = true;
        return nullptr;
    }
    SDL_UpdateTexture(st.tex, nullptr, px.data(), st.mask.w * 4);
    SDL_SetTextureScaleMode(st.tex, SDL_ScaleModeLinear);
    return st.tex;
}

// A textured quad as triangles in the batch: corners in SDL pixels (the
// local frame's -x-y, +x-y, +x+y, -x+y), texture share u0..u1, v0..v1
// (v0 at the local -y side). Long quads are cut along their long side into
// near-square pieces: a triangle costs its bounding box on the software
// renderer, and a long diagonal one has a box many times its area. Pieces
// outside the view are left out.
void Renderer::quad(ShapeTex& st, const Vec2 c[4], float u0, float u1, float v0, float v1, SDL_Color col,
                    Compositor::Mode m) {
    if (into_) {
        into_->quad(st.mask, c, u0, u1, v0, v1, col, m);
        return;
    }
    SDL_Texture* t = textureOf(st);
    if (!t) return;
    SDL_SetTextureBlendMode(t, mode_);
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    texture(t);
    Vec2 along = c[1] - c[0], across = c[3] - c[0];
    float len = along.length(), thick = across.length();
    int pieces = 1;
    // Only worth it when the box is far from the quad (turned, long).
    if (len > 2 * thick && len > 48 && std::abs(along.x) > 1 && std::abs(along.y) > 1)
        pieces = std::min(64, int(std::ceil(len / std::max(24.0f, 1.5f * thick))));
    if (verts_.size() > 50000) flush();
    for (int k = 0; k < pieces; ++k) {
        float f0 = float(k) / float(pieces), f1 = float(k + 1) / float(pieces);
        Vec2 p0 = c[0] + along * f0, p1 = c[0] + along * f1, p2 = p1 + across, p3 = p0 + across;
        float lo = std::min({p0.x, p1.x, p2.x, p3.x}), hi = std::max({p0.x, p1.x, p2.x, p3.x});
        float bo = std::min({p0.y, p1.y, p2.y, p3.y}), to = std::max({p0.y, p1.y, p2.y, p3.y});
        if (hi < 0 || lo > float(viewW_) || to < 0 || bo > float(viewH_)) continue;
        float ua = u0 + (u1 - u0) * f0, ub = u0 + (u1 - u0) * f1;
        int i = int(verts_.size());
        verts_.push_back({{p0.x, p0.y}, col, {ua, v0}});
        verts_.push_back({{p1.x, p1.y}, col, {ub, v0}});
        verts_.push_back({{p2.x, p2.y}, col, {ub, v1}});
        verts_.push_back({{p3.x, p3.y}, col, {ua, v1}});
        tri(i, i + 1, i + 2);
        tri(i, i + 2, i + 3);
    }
}

void Renderer::texture(SDL_Texture* t) {
    if (t == tex_) return;
    flush();
    tex_ = t;
}

void Renderer::texturedShape(const Sprite& s, Vec2 size, const Affine& m, Color color) {
    float sx = m.ax.length(), sy = m.ay.length();
    float w = sx * std::abs(size.x), h = sy * std::abs(size.y);
    if (w < 0.5f || h < 0.5f) return;
    if (into_) flush();  // queued triangles go first
    SDL_Color c = to8(color);
    SDL_BlendMode mode = s.glow ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    const Compositor::Mode cmode = s.glow ? Compositor::Mode::Add : Compositor::Mode::Blend;
    // The shape's middle in pixels (a beam starts at its origin).
    Vec2 mid = s.shape == Shape::Beam ? m({size.x / 2, 0}) : m({0, 0});
    float angle = std::atan2(m.ax.y, m.ax.x) * kRadToDeg;
    bool mirrored = cross(m.ax, m.ay) > 0;
    // Quarter turns keep a rectangle on the pixel grid.
    bool gridAligned = (std::abs(m.ax.y) < 1e-3f && std::abs(m.ay.x) < 1e-3f) ||
                       (std::abs(m.ax.x) < 1e-3f && std::abs(m.ay.y) < 1e-3f);
    const bool round = s.shape == Shape::Circle || s.shape == Shape::CircleOutline || s.shape == Shape::Ring;
    const bool boxy = s.shape == Shape::Rect || s.shape == Shape::Beam;

    if (boxy && gridAligned && !s.glow) {
        Vec2 half = m.ax * (size.x / 2) + m.ay * (size.y / 2);
        float bw = std::abs(half.x) * 2, bh = std::abs(half.y) * 2;
        SDL_FRect r{mid.x - bw / 2, mid.y - bh / 2, bw, bh};
        if (into_) return into_->fill(r, c, cmode);
        flush();
        SDL_SetRenderDrawBlendMode(r_, mode);
        SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(r_, &r);
        return;
    }
    if (s.shape == Shape::RoundRect && gridAligned && !s.glow) {
        // Nine pieces on whole pixels: three rectangles and four corner
        // quarters of one small disc, so a large panel blends as cheaply as
        // a rectangle and no piece overlaps another.
        flush();
        Vec2 half = m.ax * (size.x / 2) + m.ay * (size.y / 2);
        int x0 = int(std::lround(mid.x - std::abs(half.x))), x1 = int(std::lround(mid.x + std::abs(half.x)));
        int y0 = int(std::lround(mid.y - std::abs(half.y))), y1 = int(std::lround(mid.y + std::abs(half.y)));
        int R = std::min({int(std::lround(s.corner * std::min(sx, sy))), (x1 - x0) / 2, (y1 - y0) / 2});
        SDL_SetRenderDrawBlendMode(r_, mode);
        SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
        SDL_Rect body[3] = {{x0 + R, y0, x1 - x0 - 2 * R, y1 - y0},
                            {x0, y0 + R, R, y1 - y0 - 2 * R},
                            {x1 - R, y0 + R, R, y1 - y0 - 2 * R}};
        for (auto& b : body)
            if (b.w > 0 && b.h > 0) {
                if (into_)
                    into_->fill({float(b.x), float(b.y), float(b.w), float(b.h)}, c, cmode);
                else
                    SDL_RenderFillRect(r_, &b);
            }
        if (R > 0) {
            ShapeTex& st = shapeTexture({Shape::Circle, 2 * R, 2 * R, 0, 0});
            const int p = 2;  // the texture's padding
            SDL_Rect src[4] = {{p, p, R, R}, {p + R, p, R, R}, {p, p + R, R, R}, {p + R, p + R, R, R}};
            SDL_Rect dst[4] = {{x0, y0, R, R}, {x1 - R, y0, R, R}, {x0, y1 - R, R, R}, {x1 - R, y1 - R, R, R}};
            if (into_) {
                for (int i = 0; i < 4; ++i)
                    into_->copy(st.mask, src[i], {float(dst[i].x), float(dst[i].y), float(R), float(R)}, c, cmode);
                return;
            }
            SDL_Texture* t = textureOf(st);
            if (!t) return;
            SDL_SetTextureBlendMode(t, mode);
            SDL_SetTextureColorMod(t, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(t, c.a);
            for (int i = 0; i < 4; ++i) SDL_RenderCopy(r_, t, &src[i], &dst[i]);
        }
        return;
    }
    // Unit axes of the shape in pixels; the local y axis as drawn (SDL's y
    // runs down, so an unmirrored shape's up is -y on screen).
    const Vec2 ux = sx > 0 ? m.ax * (1 / sx) : Vec2{1, 0};
    const Vec2 uy = sy > 0 ? m.ay * (1 / sy) : Vec2{0, -1};
    const bool quarter = gridAligned && std::abs(ux.y) > 0.5f;  // a quarter or three-quarter turn
    Compositor::Mode cm = cmode;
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
        ShapeKey k{shape, quantize(sliceX ? dh + float(slack) : dw), quantize(sliceY ? dw + float(slack) : dh), inner,
                   corner, glow};
        ShapeTex& st = shapeTexture(k);
        const int pad = 2, TW = k.w + 2 * pad, TH = k.h + 2 * pad;
        // The texture (with its padding) is scaled so the shape lands on its
        // exact size.
        float fx = dw / float(k.w), fy = dh / float(k.h);
        if (sliceX) fx = fy;
        if (sliceY) fy = fx;
        const float DW = dw + float(2 * pad) * fx, DH = dh + float(2 * pad) * fy;
        if (!turned) {
            SDL_Texture* t = nullptr;
            if (!into_) {
                flush();
                if (!(t = textureOf(st))) return;
                SDL_SetTextureBlendMode(t, mode);
                SDL_SetTextureColorMod(t, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(t, c.a);
            }
            const float x0 = mid.x - DW / 2, y0 = mid.y - DH / 2;
            auto copy = [&](SDL_Rect src, SDL_FRect dst) {
                if (into_)
                    into_->copy(st.mask, src, dst, c, cm);
                else
                    SDL_RenderCopyF(r_, t, &src, &dst);
            };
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
            quad(st, q, 0, 1, 1, 0, c, cm);
            return;
        }
        const float fTW = float(TW);
        int capTex = TW / 2 - 1;
        float cap = float(capTex) * fx, uMid = (float(capTex) + 0.5f) / fTW;
        corners(-DW / 2, -DW / 2 + cap, q);
        quad(st, q, 0, float(capTex) / fTW, 1, 0, c, cm);
        corners(-DW / 2 + cap, DW / 2 - cap, q);
        quad(st, q, uMid, uMid, 1, 0, c, cm);
        corners(DW / 2 - cap, DW / 2, q);
        quad(st, q, 1 - float(capTex) / fTW, 1, 1, 0, c, cm);
    };
    int inner = 0, corner = 0;
    float rpx = std::max(w, h) / 2;
    if (s.shape == Shape::Ring) inner = int(std::lround((1 - std::clamp(s.thickness, 0.01f, 1.0f)) * 1000));
    if (s.shape == Shape::CircleOutline)
        inner = int(std::lround((1 - std::clamp(std::max(1.5f / rpx, 0.05f), 0.0f, 1.0f)) * 1000));
    if (s.shape == Shape::RoundRect) corner = int(std::lround(s.corner * std::min(sx, sy)));
    blend(mode);
    if (s.glow && into_) {
        // The compositor adds shape and halo in one pass over the halo.
        int g = int(std::lround(std::clamp(0.35f * std::min(w, h), 3.0f, 60.0f)));
        cm = Compositor::Mode::Glow;
        draw(s.shape, w + float(2 * g), h + float(2 * g), inner, corner, g);
        return;
    }
    draw(s.shape, w, h, inner, corner);
    if (s.glow) {
        c.a = Uint8(c.a / 2);
        int g = int(std::lround(std::clamp(0.35f * std::min(w, h), 3.0f, 60.0f)));
        draw(kHalo, w + float(2 * g), h + float(2 * g), g, (round || (!boxy && s.shape != Shape::RoundRect)) ? 1 : 0);
    }
}

void Renderer::endFrame() {
    for (auto it = shapes_.begin(); it != shapes_.end();) {
        if (frame_ - it->second.used > kShapeKeepFrames) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = shapes_.erase(it);
        } else {
            ++it;
        }
    }
    ++frame_;
}

Renderer::~Renderer() {
    for (auto& [k, t] : shapes_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    if (frame_tex_) SDL_DestroyTexture(frame_tex_);
}

void Renderer::drawWorldSprites(World& world) {
    Camera* cam = Camera::main();
    if (!cam) return;
    std::vector<SpriteRenderer*> list;
    for (auto& o : world.objects()) {
        if (!o->activeInScene() || o->destroyed()) continue;
        for (auto& comp : o->components())
            if (auto* sr = dynamic_cast<SpriteRenderer*>(comp.get()); sr && sr->enabled()) list.push_back(sr);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
    const float H = float(viewH_);
    auto S = [&](Vec2 w) {
        Vec2 s = cam->worldToDrawn(w);
        return Vec2{s.x, H - s.y};
    };
    for (SpriteRenderer* sr : list) {
        const Transform& t = sr->transform();
        Affine m;
        m.o = S(t.transformPoint({0, 0}));
        m.ax = S(t.transformPoint({1, 0})) - m.o;
        m.ay = S(t.transformPoint({0, 1})) - m.o;
        shape(sr->sprite, sr->sprite.size, m, sr->drawnColor());
    }
}

void Renderer::drawCanvasTree(Object& o, SDL_Rect clip, bool clipped) {
    if (!o.activeInScene() || o.destroyed()) return;
    auto* rt = o.get<RectTransform>();
    const float H = float(viewH_);
    if (rt) {
        Rect r = rt->screenRect();
        Vec2 ls = rt->lossyScale();
        if (auto* img = o.get<Image>(); img && img->enabled()) {
            Color c = img->sprite.color * img->color;
            if (auto* b = o.get<Button>(); b && b->enabled()) {
                if (!b->interactable)
                    c = c * Color{0.78f, 0.78f, 0.78f, 0.5f};
                else if (b->pressedBy)
                    c = c * b->pressedTint;
            }
            float rot = o.transform.rotation();
            Vec2 ax = rotate({ls.x, 0}, rot), ay = rotate({0, ls.y}, rot);
            Affine m{{r.x + r.w / 2, H - (r.y + r.h / 2)}, {ax.x, -ax.y}, {ay.x, -ay.y}};
            shape(img->sprite, rt->size, m, c, img->radialFill ? std::clamp(img->fillAmount, 0.0f, 1.0f) : 1.0f);
        }
        if (auto* t = o.get<Text>(); t && t->enabled() && !t->text.empty()) {
            flush();
            SDL_FRect box{r.x, H - (r.y + r.h), r.w, r.h};
            text_.draw(t->runs(), box, int(std::lround(float(t->size) * ls.y)), t->bold, t->align, t->color.a, t->outline);
        }
        if (auto* sv = o.get<ScrollView>(); sv && sv->enabled()) {
            // Scroll content shows only inside the view.
            flush();
            SDL_Rect own{int(std::floor(r.x)), int(std::floor(H - (r.y + r.h))), int(std::ceil(r.w)), int(std::ceil(r.h))};
            SDL_Rect both = own;
            if (clipped && !SDL_IntersectRect(&clip, &own, &both)) both = {0, 0, 0, 0};
            if (into_)
                into_->clip(&both);
            else
                SDL_RenderSetClipRect(r_, &both);
            for (Transform* ch : o.transform.children()) drawCanvasTree(ch->object(), both, true);
            flush();
            if (into_)
                into_->clip(clipped ? &clip : nullptr);
            else
                SDL_RenderSetClipRect(r_, clipped ? &clip : nullptr);
            return;
        }
    }
    for (Transform* ch : o.transform.children()) drawCanvasTree(ch->object(), clip, clipped);
}

void Renderer::drawGuiLabels(World& world) {
    for (auto& l : world.guiLabels()) {
        Color c{float((l.rgba >> 24) & 255) / 255.f, float((l.rgba >> 16) & 255) / 255.f,
                float((l.rgba >> 8) & 255) / 255.f, float(l.rgba & 255) / 255.f};
        text_.draw(parseRichText(l.text, c.withAlpha(1)), {l.x, l.y, l.w, l.h}, l.size, false, Align::TopLeft, c.a,
                   false);
    }
}

// The software renderer's window surface, where the view may be drawn in
// place: a 32-bit layout whose top byte is free (0x??RRGGBB), the view
// inside it. Null where the frame goes through a texture instead.
uint32_t* Renderer::windowView(int& pitch, SDL_Surface*& surface) {
    SDL_Window* win = SDL_RenderGetWindow(r_);
    SDL_Surface* s = win ? SDL_GetWindowSurface(win) : nullptr;
    if (!s || !s->format) return nullptr;
    const Uint32 f = s->format->format;
    if (f != SDL_PIXELFORMAT_RGB888 && f != SDL_PIXELFORMAT_ARGB8888) return nullptr;
    SDL_Rect vp{};
    SDL_RenderGetViewport(r_, &vp);
    if (vp.w != viewW_ || vp.h != viewH_ || vp.x < 0 || vp.y < 0 || vp.x + vp.w > s->w || vp.y + vp.h > s->h)
        return nullptr;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return nullptr;
    surface = s;
    pitch = s->pitch;
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(vp.y) * size_t(s->pitch)) + vp.x;
}

void Renderer::draw(World& world) {
    viewW_ = Screen::width;
    viewH_ = Screen::height;
    Camera* cam = Camera::main();
    SDL_Color bg = to8(cam ? cam->background : Color{0, 0, 0, 1});
    mode_ = SDL_BLENDMODE_BLEND;
    void* pixels = nullptr;
    int pitch = 0;
    SDL_Surface* surface = nullptr;
    if (software_ && viewW_ > 0 && viewH_ > 0) {
        // In a window the view is drawn straight into its surface: no frame
        // of our own beside it, and no copy of it to show. What SDL has
        // queued (the bars around the view) goes first.
        SDL_RenderFlush(r_);
        pixels = windowView(pitch, surface);
        if (!pixels) {
            if (!frame_tex_ || frameW_ != viewW_ || frameH_ != viewH_) {
                if (frame_tex_) SDL_DestroyTexture(frame_tex_);
                // In the window's own layout where it is 0x??RRGGBB, so the copy
                // to it converts nothing.
                Uint32 format = SDL_PIXELFORMAT_ARGB8888;
                if (SDL_Window* win = SDL_RenderGetWindow(r_))
                    if (SDL_GetWindowPixelFormat(win) == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
                frame_tex_ = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_STREAMING, viewW_, viewH_);
                frameW_ = viewW_;
                frameH_ = viewH_;
                if (frame_tex_) SDL_SetTextureBlendMode(frame_tex_, SDL_BLENDMODE_NONE);
            }
            if (!frame_tex_ || SDL_LockTexture(frame_tex_, nullptr, &pixels, &pitch) != 0) pixels = nullptr;
        } else if (frame_tex_) {
            SDL_DestroyTexture(frame_tex_);
            frame_tex_ = nullptr;
        }
    }
    if (pixels) {
        comp_.begin(static_cast<uint32_t*>(pixels), viewW_, viewH_, pitch);
        comp_.clear(bg);
        into_ = &comp_;
        text_.setCompositor(into_);
        drawFrame(world);
        comp_.finish();  // the masks it read stay until endFrame()
        into_ = nullptr;
        text_.setCompositor(nullptr);
        if (surface) {
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        } else {
            SDL_UnlockTexture(frame_tex_);
            SDL_RenderCopy(r_, frame_tex_, nullptr, nullptr);
        }
    } else {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(r_, nullptr);
        drawFrame(world);
    }
    text_.endFrame();
    endFrame();
}

void Renderer::drawFrame(World& world) {
    drawWorldSprites(world);
    for (Canvas* c : world.findAll<Canvas>()) {
        Object* p = c->object().parent();
        if (p && p->getInParents<Canvas>()) continue;  // drawn with its outer canvas
        drawCanvasTree(c->object(), {}, false);
    }
    flush();
    drawGuiLabels(world);
}

std::vector<uint8_t> renderToRgba(World& world, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return {};
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    if (!r) {
        SDL_FreeSurface(surf);
        return {};
    }
    Screen::width = w;
    Screen::height = h;
    {
        Renderer R(r);
        R.draw(world);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surf);
    return out;
}

}  // namespace eng::sdl
