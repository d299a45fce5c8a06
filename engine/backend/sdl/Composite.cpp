#include "engine/backend/sdl/Composite.h"

// The 256-bit helpers are inlined into the AVX2 path only; no call passes
// them across the ABI that the note is about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng::sdl {

void Compositor::begin(uint32_t* pixels, int w, int h, int pitch) {
    px_ = pixels;
    w_ = w;
    h_ = h;
    stride_ = pitch / 4;
    cover_.resize(size_t(std::max(w, 1)));
    clip(nullptr);
}

void Compositor::clip(const SDL_Rect* r) {
    if (!r) {
        cx0_ = cy0_ = 0;
        cx1_ = w_;
        cy1_ = h_;
        return;
    }
    cx0_ = std::clamp(r->x, 0, w_);
    cy0_ = std::clamp(r->y, 0, h_);
    cx1_ = std::clamp(r->x + r->w, cx0_, w_);
    cy1_ = std::clamp(r->y + r->h, cy0_, h_);
}

void Compositor::clear(SDL_Color c) {
    uint32_t v = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    for (int y = 0; y < h_; ++y) std::fill_n(px_ + size_t(y) * size_t(stride_), w_, v);
}

namespace {

// Two pixels to a vector of 16-bit lanes (GCC vector extensions: SSE2 on
// the desktop, NEON on phones). v / 255 rounded is (w + (w >> 8)) >> 8
// with w = v + 128.
typedef uint16_t U16 __attribute__((vector_size(16)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));

inline U16 div255(U16 v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

inline uint32_t div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Four pixels to a vector, for processors with 256-bit lanes.
typedef uint16_t W16 __attribute__((vector_size(32)));
typedef uint8_t W8 __attribute__((vector_size(16)));

template <class V>
inline __attribute__((always_inline)) V div255v(V v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// N pixels (V: their 16-bit lanes, B: their bytes) blended in place.
template <Compositor::Mode M, class V, class B>
inline __attribute__((always_inline)) void pixels(uint32_t* p, V a, V col) {
    constexpr int N = sizeof(B) / 4;
    const V full = V{} + 255;
    V opaque = {};
    for (int i = 0; i < N; ++i) opaque[4 * i + 3] = 255;
    B d8;
    std::memcpy(&d8, p, sizeof d8);
    V d = __builtin_convertvector(d8, V), r;
    if constexpr (M == Compositor::Mode::Add) {
        r = d + div255v(col * a);
        r = r > full ? full : r;
    } else if constexpr (M == Compositor::Mode::Glow) {
        r = d + div255v(col * a) + div255v(col * (a >> 1));
        r = r > full ? full : r;
    } else {
        r = div255v(col * a + d * (full - a));
    }
    r |= opaque;
    B out = __builtin_convertvector(r, B);
    std::memcpy(p, &out, sizeof out);
}

template <Compositor::Mode M, class V, class B>
inline __attribute__((always_inline)) void blendRowN(uint32_t* row, int n, const uint8_t* cover, SDL_Color c) {
    constexpr int N = sizeof(B) / 4;
    const uint16_t ca = c.a;
    V col;
    for (int i = 0; i < N; ++i) {
        col[4 * i] = c.b;
        col[4 * i + 1] = c.g;
        col[4 * i + 2] = c.r;
        col[4 * i + 3] = 0;
    }
    int x = 0;
    if (!cover) {
        const V a = V{} + ca;
        for (; x + N <= n; x += N) pixels<M, V, B>(row + x, a, col);
    } else {
        for (; x + N <= n; x += N) {
            uint32_t any = 0;
            for (int i = 0; i < N; ++i) any |= cover[x + i];
            if (!any) continue;  // nothing covered: common at soft edges
            V a;
            for (int i = 0; i < N; ++i) a[4 * i] = a[4 * i + 1] = a[4 * i + 2] = a[4 * i + 3] = cover[x + i];
            pixels<M, V, B>(row + x, div255v(a * ca), col);
        }
    }
    for (; x < n; ++x) {
        uint32_t a = cover ? div255(uint32_t(cover[x]) * ca) : ca;
        if (!a) continue;
        uint32_t d = row[x], ch[3] = {d & 255, (d >> 8) & 255, (d >> 16) & 255}, sc[3] = {c.b, c.g, c.r};
        for (int k = 0; k < 3; ++k)
            ch[k] = M == Compositor::Mode::Add    ? std::min(255u, ch[k] + div255(sc[k] * a))
                    : M == Compositor::Mode::Glow ? std::min(255u, ch[k] + div255(sc[k] * a) + div255(sc[k] * (a >> 1)))
                                                  : div255(sc[k] * a + ch[k] * (255 - a));
        row[x] = 0xFF000000u | ch[2] << 16 | ch[1] << 8 | ch[0];
    }
}

template <class V, class B>
inline __attribute__((always_inline)) void blendAny(uint32_t* row, int n, const uint8_t* cover, SDL_Color c,
                                                    Compositor::Mode m) {
    if (m == Compositor::Mode::Add)
        blendRowN<Compositor::Mode::Add, V, B>(row, n, cover, c);
    else if (m == Compositor::Mode::Glow)
        blendRowN<Compositor::Mode::Glow, V, B>(row, n, cover, c);
    else
        blendRowN<Compositor::Mode::Blend, V, B>(row, n, cover, c);
}

void blendBase(uint32_t* row, int n, const uint8_t* cover, SDL_Color c, Compositor::Mode m) {
    blendAny<U16, U8x8>(row, n, cover, c, m);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void blendAvx2(uint32_t* row, int n, const uint8_t* cover, SDL_Color c,
                                               Compositor::Mode m) {
    blendAny<W16, W8>(row, n, cover, c, m);
}
#endif

bool hasWideLanes() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();  // this may run before the library's own constructors
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

bool Compositor::wideLanes = hasWideLanes();

// Blends one row: coverage 0..255 per pixel (null: full), scaled by the
// colour's alpha. Pixels are 0xAARRGGBB, so B, G, R, A in memory. On x86
// processors with AVX2 four pixels go to a vector instead of two.
void Compositor::span(uint32_t* row, int x0, int x1, const uint8_t* cover, SDL_Color c, Mode m) {
    if (x1 <= x0 || c.a == 0) return;
    if (!cover && m == Mode::Blend && c.a == 255) {
        std::fill(row + x0, row + x1, 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        return;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (wideLanes) return blendAvx2(row + x0, x1 - x0, cover, c, m);
#endif
    blendBase(row + x0, x1 - x0, cover, c, m);
}

void Compositor::fill(SDL_FRect r, SDL_Color c, Mode m) {
    int x0 = std::max(cx0_, int(std::lround(r.x))), x1 = std::min(cx1_, int(std::lround(r.x + r.w)));
    int y0 = std::max(cy0_, int(std::lround(r.y))), y1 = std::min(cy1_, int(std::lround(r.y + r.h)));
    for (int y = y0; y < y1; ++y) span(px_ + size_t(y) * size_t(stride_), x0, x1, nullptr, c, m);
}

void Compositor::copy(const Mask& mask, SDL_Rect src, SDL_FRect dst, SDL_Color c, Mode m) {
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0 || mask.a.empty()) return;
    int x0 = int(std::lround(dst.x)), x1 = int(std::lround(dst.x + dst.w));
    int y0 = int(std::lround(dst.y)), y1 = int(std::lround(dst.y + dst.h));
    if (x1 <= x0 || y1 <= y0) return;
    // Texel steps in 16.16 over the rounded rectangle.
    const int64_t sx = (int64_t(src.w) << 16) / (x1 - x0), sy = (int64_t(src.h) << 16) / (y1 - y0);
    const int cx0 = std::max(cx0_, x0), cx1 = std::min(cx1_, x1), cy0 = std::max(cy0_, y0), cy1 = std::min(cy1_, y1);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    for (int y = cy0; y < cy1; ++y) {
        int ty = std::min(src.h - 1, int((int64_t(y - y0) * sy + sy / 2) >> 16)) + src.y;
        const uint8_t* texRow = mask.a.data() + size_t(std::clamp(ty, 0, mask.h - 1)) * size_t(mask.w);
        if (sx == 1 << 16 && src.x + (cx0 - x0) >= 0 && src.x + (cx1 - x0) <= mask.w) {
            span(px_ + size_t(y) * size_t(stride_), cx0, cx1, texRow + src.x + (cx0 - x0), c, m);
            continue;
        }
        uint8_t* cov = cover_.data();
        int64_t fx = int64_t(cx0 - x0) * sx + sx / 2;
        for (int x = cx0; x < cx1; ++x, fx += sx)
            cov[x - cx0] = texRow[std::clamp(src.x + std::min(src.w - 1, int(fx >> 16)), 0, mask.w - 1)];
        span(px_ + size_t(y) * size_t(stride_), cx0, cx1, cov, c, m);
    }
}

void Compositor::quad(const Mask& mask, const Vec2 c[4], float u0, float u1, float v0, float v1, SDL_Color col,
                      Mode m) {
    if (mask.a.empty()) return;
    // P = c0 + s * A + t * B, s and t in 0..1.
    const Vec2 A = c[1] - c[0], B = c[3] - c[0];
    const float det = A.x * B.y - A.y * B.x;
    if (std::abs(det) < 1e-6f) return;
    const float inv = 1 / det;
    // s = (B.y * dx - B.x * dy) / det, t = (A.x * dy - A.y * dx) / det.
    const float sdx = B.y * inv, sdy = -B.x * inv, tdx = -A.y * inv, tdy = A.x * inv;
    const Vec2 c2 = c[0] + A + B;
    float lo = std::min({c[0].y, c[1].y, c2.y, c[3].y}), hi = std::max({c[0].y, c[1].y, c2.y, c[3].y});
    float le = std::min({c[0].x, c[1].x, c2.x, c[3].x}), ri = std::max({c[0].x, c[1].x, c2.x, c[3].x});
    int y0 = std::max(cy0_, int(std::floor(lo))), y1 = std::min(cy1_, int(std::ceil(hi)));
    int xmin = std::max(cx0_, int(std::floor(le))), xmax = std::min(cx1_, int(std::ceil(ri)));
    if (y1 <= y0 || xmax <= xmin) return;
    const float tw = float(mask.w), th = float(mask.h);
    // Texel per unit of s and t.
    const float us = (u1 - u0) * tw, vt = (v1 - v0) * th;
    for (int y = y0; y < y1; ++y) {
        const float py = float(y) + 0.5f - c[0].y;
        // At pixel centre x + 0.5: s = s0 + sdx * x, t = t0 + tdx * x.
        const float s0 = sdx * (0.5f - c[0].x) + sdy * py, t0 = tdx * (0.5f - c[0].x) + tdy * py;
        // The x range where 0 <= s <= 1 and 0 <= t <= 1.
        float xa = float(xmin), xb = float(xmax);
        auto limit = [&](float v0_, float d) {
            if (std::abs(d) < 1e-9f) {
                if (v0_ + d * xa < 0 || v0_ + d * xa > 1) xb = xa - 1;  // never inside on this row
                return;
            }
            float e0 = (0 - v0_) / d, e1 = (1 - v0_) / d;
            if (e0 > e1) std::swap(e0, e1);
            xa = std::max(xa, e0);
            xb = std::min(xb, e1);
        };
        limit(s0, sdx);
        limit(t0, tdx);
        int xs = std::max(xmin, int(std::ceil(xa - 1e-4f))), xe = std::min(xmax, int(std::floor(xb + 1e-4f)) + 1);
        if (xe <= xs) continue;
        uint8_t* cov = cover_.data();
        float s = s0 + sdx * float(xs), t = t0 + tdx * float(xs);
        // Texel coordinates in 16.16, kept inside the mask.
        const float maxU = tw - 0.001f, maxV = th - 0.001f;
        auto fixed = [](float v) { return int32_t(v * 65536.0f); };
        float ua = std::clamp(u0 * tw + s * us, 0.0f, maxU), va = std::clamp(v0 * th + t * vt, 0.0f, maxV);
        float ub = std::clamp(u0 * tw + (s + sdx * float(xe - 1 - xs)) * us, 0.0f, maxU);
        float vb = std::clamp(v0 * th + (t + tdx * float(xe - 1 - xs)) * vt, 0.0f, maxV);
        const int n = xe - xs;
        int32_t u = fixed(ua), v = fixed(va);
        const int32_t du = n > 1 ? (fixed(ub) - u) / (n - 1) : 0, dv = n > 1 ? (fixed(vb) - v) / (n - 1) : 0;
        const uint8_t* texels = mask.a.data();
        const size_t mw = size_t(mask.w);
        for (int i = 0; i < n; ++i, u += du, v += dv) cov[i] = texels[size_t(v >> 16) * mw + size_t(u >> 16)];
        span(px_ + size_t(y) * size_t(stride_), xs, xe, cov, col, m);
    }
}

void Compositor::triangle(Vec2 a, Vec2 b, Vec2 c, SDL_Color col, Mode m) {
    // P = a + s * (b - a) + t * (c - a): inside where s, t >= 0, s + t <= 1.
    const Vec2 A = b - a, B = c - a;
    const float det = A.x * B.y - A.y * B.x;
    if (std::abs(det) < 1e-6f) return;
    const float inv = 1 / det;
    const float sdx = B.y * inv, sdy = -B.x * inv, tdx = -A.y * inv, tdy = A.x * inv;
    int y0 = std::max(cy0_, int(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(cy1_, int(std::ceil(std::max({a.y, b.y, c.y}))));
    int xmin = std::max(cx0_, int(std::floor(std::min({a.x, b.x, c.x}))));
    int xmax = std::min(cx1_, int(std::ceil(std::max({a.x, b.x, c.x}))));
    for (int y = y0; y < y1; ++y) {
        const float py = float(y) + 0.5f - a.y;
        const float s0 = sdx * (0.5f - a.x) + sdy * py, t0 = tdx * (0.5f - a.x) + tdy * py;
        float xa = float(xmin), xb = float(xmax);
        // Each of s, t, 1 - s - t at least 0 along the row (value v0 + d * x).
        auto atLeastZero = [&](float v0, float d) {
            if (std::abs(d) < 1e-9f) {
                if (v0 < 0) xb = xa - 1;
                return;
            }
            float e = -v0 / d;
            if (d > 0)
                xa = std::max(xa, e);
            else
                xb = std::min(xb, e);
        };
        atLeastZero(s0, sdx);
        atLeastZero(t0, tdx);
        atLeastZero(1 - s0 - t0, -sdx - tdx);
        // Half-open at the far edge, so triangles sharing it do not both cover it.
        int xs = std::max(xmin, int(std::ceil(xa))), xe = std::min(xmax, int(std::ceil(xb)));
        if (xe > xs) span(px_ + size_t(y) * size_t(stride_), xs, xe, nullptr, col, m);
    }
}

}  // namespace eng::sdl
