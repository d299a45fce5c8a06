#include "engine/backend/sdl/Composite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__)
#define TALVO_X86 1
#include <immintrin.h>
#define TALVO_AVX2 __attribute__((target("avx2")))
#endif
#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace eng::sdl {

using Mode = Compositor::Mode;
using Kernel = Compositor::Kernel;

namespace {

// v / 255 rounded, exact for v up to 65025: (w + (w >> 8)) >> 8 with
// w = v + 128, which is also the high half of w * 257.
inline uint32_t div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// One pixel at a time: the reference the vector kernels match, and their
// tail. Pixels are 0xAARRGGBB, so B, G, R, A in memory.
template <Mode M>
void scalarRow(uint32_t* row, int n, const uint8_t* cover, SDL_Color c) {
    const uint32_t ca = c.a, sc[3] = {c.b, c.g, c.r};
    for (int x = 0; x < n; ++x) {
        uint32_t a = cover ? div255(uint32_t(cover[x]) * ca) : ca;
        if (!a) continue;
        uint32_t d = row[x], ch[3] = {d & 255, (d >> 8) & 255, (d >> 16) & 255};
        for (int k = 0; k < 3; ++k)
            ch[k] = M == Mode::Add    ? std::min(255u, ch[k] + div255(sc[k] * a))
                    : M == Mode::Glow ? std::min(255u, ch[k] + div255(sc[k] * a) + div255(sc[k] * (a >> 1)))
                                      : div255(sc[k] * a + ch[k] * (255 - a));
        row[x] = 0xFF000000u | ch[2] << 16 | ch[1] << 8 | ch[0];
    }
}

#ifdef TALVO_X86
// Four pixels to a 128-bit vector (every x86-64 has SSE2). Each pixel's
// channels widen to 16 bits in place (unpack with zero), so the narrowing
// pack puts them back in order; Add and Glow add saturating bytes, which is
// the same as the sum's minimum with 255.
inline __m128i div255x4(__m128i v) { return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257)); }

template <Mode M>
inline __m128i sse2Px(__m128i d, __m128i alo, __m128i ahi, __m128i col) {
    const __m128i z = _mm_setzero_si128();
    __m128i r;
    if constexpr (M == Mode::Blend) {
        const __m128i full = _mm_set1_epi16(255);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(col, alo), _mm_mullo_epi16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(full, alo)));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(col, ahi), _mm_mullo_epi16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(full, ahi)));
        r = _mm_packus_epi16(div255x4(lo), div255x4(hi));
    } else {
        r = _mm_adds_epu8(d, _mm_packus_epi16(div255x4(_mm_mullo_epi16(col, alo)), div255x4(_mm_mullo_epi16(col, ahi))));
        if constexpr (M == Mode::Glow)
            r = _mm_adds_epu8(r, _mm_packus_epi16(div255x4(_mm_mullo_epi16(col, _mm_srli_epi16(alo, 1))),
                                                   div255x4(_mm_mullo_epi16(col, _mm_srli_epi16(ahi, 1)))));
    }
    return _mm_or_si128(r, _mm_set1_epi32(int(0xFF000000u)));
}

template <Mode M>
void sse2Row(uint32_t* row, int n, const uint8_t* cover, SDL_Color c) {
    const __m128i col = _mm_setr_epi16(c.b, c.g, c.r, 0, c.b, c.g, c.r, 0), ca = _mm_set1_epi16(c.a);
    const __m128i z = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        __m128i alo = ca, ahi = ca;
        if (cover) {
            uint32_t cv;
            std::memcpy(&cv, cover + x, 4);
            if (!cv) continue;  // nothing covered: common at soft edges
            __m128i s = _mm_cvtsi32_si128(int(cv));
            s = _mm_unpacklo_epi8(s, s);
            s = _mm_unpacklo_epi16(s, s);  // each coverage byte four times
            alo = div255x4(_mm_mullo_epi16(_mm_unpacklo_epi8(s, z), ca));
            ahi = div255x4(_mm_mullo_epi16(_mm_unpackhi_epi8(s, z), ca));
        }
        __m128i* p = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(p, sse2Px<M>(_mm_loadu_si128(p), alo, ahi, col));
    }
    scalarRow<M>(row + x, n - x, cover ? cover + x : nullptr, c);
}

// Eight pixels to a 256-bit vector. Every step stays inside its 128-bit
// lane: the low unpack holds pixels 0, 1 and 4, 5, the high one 2, 3 and
// 6, 7, coverage is spread to match by one byte shuffle each, and the pack
// restores the order without crossing lanes.
TALVO_AVX2 inline __m256i div255x8(__m256i v) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

template <Mode M>
TALVO_AVX2 inline __m256i avx2Px(__m256i d, __m256i alo, __m256i ahi, __m256i col) {
    const __m256i z = _mm256_setzero_si256();
    __m256i r;
    if constexpr (M == Mode::Blend) {
        const __m256i full = _mm256_set1_epi16(255);
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(col, alo),
                                      _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, z), _mm256_sub_epi16(full, alo)));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(col, ahi),
                                      _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, z), _mm256_sub_epi16(full, ahi)));
        r = _mm256_packus_epi16(div255x8(lo), div255x8(hi));
    } else {
        r = _mm256_adds_epu8(
            d, _mm256_packus_epi16(div255x8(_mm256_mullo_epi16(col, alo)), div255x8(_mm256_mullo_epi16(col, ahi))));
        if constexpr (M == Mode::Glow)
            r = _mm256_adds_epu8(r, _mm256_packus_epi16(div255x8(_mm256_mullo_epi16(col, _mm256_srli_epi16(alo, 1))),
                                                         div255x8(_mm256_mullo_epi16(col, _mm256_srli_epi16(ahi, 1)))));
    }
    return _mm256_or_si256(r, _mm256_set1_epi32(int(0xFF000000u)));
}

// v * s / 255 rounded (div255) for every v in 0..255 is one rounding
// multiply, (v * k + 2^14) >> 15, with k chosen for s: the k that meets
// every v's bounds, found once for each s (one always does).
const int16_t* roundingFactors() {
    static const auto table = [] {
        std::array<int16_t, 256> k{};
        for (int s = 0; s < 256; ++s) {
            int lo = 0, hi = 32767;
            for (int v = 1; v < 256; ++v) {
                const int q = int(div255(uint32_t(s * v)));
                lo = std::max(lo, (q * 32768 - 16384 + v - 1) / v);
                hi = std::min(hi, ((q + 1) * 32768 - 16385) / v);
            }
            k[size_t(s)] = int16_t(lo <= hi ? lo : -1);  // -1: none (never: the tests draw every value)
        }
        return k;
    }();
    return table.data();
}

// A colour's eight-pixel steps, made once for all of a call's rows. Full
// coverage skips the coverage product: an opaque blend is the colour
// itself, and light adds one sum to every pixel (saturating adds chain:
// min(255, min(255, d + a) + b) is min(255, d + a + b)). An opaque
// colour's alpha is the coverage itself (v * 255 / 255 rounded is v).
// Products by a constant over 255 (the colour's alpha, light's channels)
// are rounding multiplies; a translucent blend's colour part is made once.
struct Avx2Tint {
    __m256i col, spreadLo, spreadHi, full;
    __m256i kCol, kAlpha;  // rounding factors of the channels and the alpha
    __m256i colA, rest;    // a translucent blend's col * alpha and 255 - alpha
    __m256i times;         // light added this many times over (repeated calls)
    bool opaque, repeated;

    template <Mode M>
    TALVO_AVX2 void set(SDL_Color c, int again) {
        col = _mm256_setr_epi16(c.b, c.g, c.r, 0, c.b, c.g, c.r, 0, c.b, c.g, c.r, 0, c.b, c.g, c.r, 0);
        const __m256i ca = _mm256_set1_epi16(c.a);
        const int16_t* k = roundingFactors();
        kCol = _mm256_setr_epi16(k[c.b], k[c.g], k[c.r], 0, k[c.b], k[c.g], k[c.r], 0, k[c.b], k[c.g], k[c.r], 0, k[c.b],
                                 k[c.g], k[c.r], 0);
        kAlpha = _mm256_set1_epi16(k[c.a]);
        colA = _mm256_mullo_epi16(col, ca);
        rest = _mm256_sub_epi16(_mm256_set1_epi16(255), ca);
        const char X = char(0x80);  // a zero byte
        spreadLo = _mm256_setr_epi8(0, X, 0, X, 0, X, 0, X, 1, X, 1, X, 1, X, 1, X,  //
                                    4, X, 4, X, 4, X, 4, X, 5, X, 5, X, 5, X, 5, X);
        spreadHi = _mm256_setr_epi8(2, X, 2, X, 2, X, 2, X, 3, X, 3, X, 3, X, 3, X,  //
                                    6, X, 6, X, 6, X, 6, X, 7, X, 7, X, 7, X, 7, X);
        opaque = c.a == 255;
        repeated = again > 0;
        times = _mm256_set1_epi16(int16_t(again + 1));
        if constexpr (M == Mode::Blend)
            full = _mm256_set1_epi32(int(0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
        else
            full = light<M>(_mm256_setzero_si256(), ca, ca);  // what is added, alpha 255
    }
    // Light added at alphas alo, ahi (as avx2Px gives it): each channel's
    // share rounded, the halo's half too, summed before the saturating add;
    // added n times, n times the sum (at most 382 * 128: no overflow).
    template <Mode M>
    TALVO_AVX2 __m256i light(__m256i d, __m256i alo, __m256i ahi) const {
        __m256i lo = _mm256_mulhrs_epi16(alo, kCol), hi = _mm256_mulhrs_epi16(ahi, kCol);
        if constexpr (M == Mode::Glow) {
            lo = _mm256_add_epi16(lo, _mm256_mulhrs_epi16(_mm256_srli_epi16(alo, 1), kCol));
            hi = _mm256_add_epi16(hi, _mm256_mulhrs_epi16(_mm256_srli_epi16(ahi, 1), kCol));
        }
        if (repeated) {
            const __m256i top = _mm256_set1_epi16(255);
            lo = _mm256_min_epu16(_mm256_mullo_epi16(lo, times), top);
            hi = _mm256_min_epu16(_mm256_mullo_epi16(hi, times), top);
        }
        return _mm256_or_si256(_mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi)), _mm256_set1_epi32(int(0xFF000000u)));
    }
    template <Mode M>
    TALVO_AVX2 __m256i blend(__m256i d, __m256i alo, __m256i ahi) const {
        if constexpr (M == Mode::Blend)
            return avx2Px<M>(d, alo, ahi, col);
        else
            return light<M>(d, alo, ahi);
    }
    template <Mode M>
    TALVO_AVX2 __m256i covered(__m256i d) const {
        if constexpr (M == Mode::Blend) {
            if (opaque) return full;
            const __m256i z = _mm256_setzero_si256();
            const __m256i lo = _mm256_add_epi16(colA, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, z), rest));
            const __m256i hi = _mm256_add_epi16(colA, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, z), rest));
            return _mm256_or_si256(_mm256_packus_epi16(div255x8(lo), div255x8(hi)), _mm256_set1_epi32(int(0xFF000000u)));
        } else {
            return _mm256_adds_epu8(d, full);
        }
    }
    // Eight pixels at eight alpha bytes.
    template <Mode M>
    TALVO_AVX2 __m256i at(__m256i d, long long alpha) const {
        const __m256i s = _mm256_set1_epi64x(alpha);
        return blend<M>(d, _mm256_shuffle_epi8(s, spreadLo), _mm256_shuffle_epi8(s, spreadHi));
    }
    // Eight pixels under eight coverage bytes of any kind, without a branch.
    template <Mode M>
    TALVO_AVX2 __m256i mixed(__m256i d, long long cv) const {
        if (opaque) return at<M>(d, cv);
        const __m256i s = _mm256_set1_epi64x(cv);
        const __m256i alo = _mm256_mulhrs_epi16(_mm256_shuffle_epi8(s, spreadLo), kAlpha);
        const __m256i ahi = _mm256_mulhrs_epi16(_mm256_shuffle_epi8(s, spreadHi), kAlpha);
        return blend<M>(d, alo, ahi);
    }
    // Eight pixels under eight coverage bytes.
    template <Mode M>
    TALVO_AVX2 __m256i px(__m256i d, long long cv) const {
        return cv == -1 ? covered<M>(d) : mixed<M>(d, cv);
    }
};

template <Mode M>
TALVO_AVX2 void avx2Row(const Avx2Tint& tint, uint32_t* row, int n, const uint8_t* cover) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(row + x);
        long long cv = -1;
        if (cover) {
            std::memcpy(&cv, cover + x, 8);
            if (!cv) continue;
        }
        _mm256_storeu_si256(p, tint.px<M>(_mm256_loadu_si256(p), cv));
    }
    if (x == n) return;
    // The last few pixels take the same step, their coverage padded with
    // none and the pixels past them neither read nor written.
    const int k = n - x;
    long long cv = -1;
    if (cover) {
        cv = 0;
        for (int j = 0; j < k; ++j) cv |= static_cast<long long>(cover[x + j]) << (8 * j);
        if (!cv) return;
    }
    const __m256i some = _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* p = reinterpret_cast<int*>(row + x);
    _mm256_maskstore_epi32(p, some, tint.px<M>(_mm256_maskload_epi32(p, some), cv));
}
#endif

#if defined(__ARM_NEON)
// Eight pixels, their channels split into planes by the load and joined
// again by the store.
inline uint8x8_t div255n(uint16x8_t v) {
    v = vaddq_u16(v, vdupq_n_u16(128));
    return vshrn_n_u16(vsraq_n_u16(v, v, 8), 8);
}

template <Mode M>
void neonRow(uint32_t* row, int n, const uint8_t* cover, SDL_Color c) {
    const uint8x8_t col[3] = {vdup_n_u8(c.b), vdup_n_u8(c.g), vdup_n_u8(c.r)}, ca = vdup_n_u8(c.a);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        uint8x8_t a = ca;
        if (cover) {
            uint8x8_t cv = vld1_u8(cover + x);
            if (vget_lane_u64(vreinterpret_u64_u8(cv), 0) == 0) continue;
            a = div255n(vmull_u8(cv, ca));
        }
        uint8_t* p = reinterpret_cast<uint8_t*>(row + x);
        uint8x8x4_t d = vld4_u8(p);
        for (int k = 0; k < 3; ++k) {
            if constexpr (M == Mode::Blend) {
                d.val[k] = div255n(vmlal_u8(vmull_u8(col[k], a), d.val[k], vsub_u8(vdup_n_u8(255), a)));
            } else {
                d.val[k] = vqadd_u8(d.val[k], div255n(vmull_u8(col[k], a)));
                if constexpr (M == Mode::Glow) d.val[k] = vqadd_u8(d.val[k], div255n(vmull_u8(col[k], vshr_n_u8(a, 1))));
            }
        }
        d.val[3] = vdup_n_u8(255);
        vst4_u8(p, d);
    }
    scalarRow<M>(row + x, n - x, cover ? cover + x : nullptr, c);
}
#endif

// The texels of a turned quad's row: n steps of (du, dv) in 16.16 from
// (u, v), every one inside the mask.
void gatherRow(uint8_t* out, int n, const uint8_t* texels, size_t mw, int32_t u, int32_t v, int32_t du,
               int32_t dv) {
    for (int i = 0; i < n; ++i, u += du, v += dv) out[i] = texels[size_t(v >> 16) * mw + size_t(u >> 16)];
}

// A scaled copy's row: the texels of its columns. Eight columns within
// sixteen bytes of the first (any enlargement, and up to twice smaller) are
// one load and one byte shuffle on processors that have it; `plan` holds
// each eight's offsets (0xFF first: not so).
void planColumns(const uint32_t* cols, int n, uint8_t* plan) {
    for (int j = 0; j + 8 <= n; j += 8) {
        const bool near = cols[j + 7] >= cols[j] && cols[j + 7] - cols[j] < 16;
        for (int k = 0; k < 8; ++k) plan[j + k] = near ? uint8_t(cols[j + k] - cols[j]) : 0xFF;
    }
}

#ifdef TALVO_X86
// The columns and plan of a scaled copy's row eight at a time, the same
// integers as the loop and planColumns: every band a copy crosses works
// them out again. False where the walk would pass 2^31 in 16.16 (`cols`
// has room for n rounded up to eight).
TALVO_AVX2 bool columnsAvx2(uint32_t* cols, uint8_t* plan, int n, int64_t fx, int64_t sx, int srcX, int srcW,
                            int maskW) {
    if (fx + int64_t(n + 8) * sx >= int64_t(INT32_MAX)) return false;
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i f = _mm256_add_epi32(_mm256_set1_epi32(int32_t(fx)), _mm256_mullo_epi32(steps, _mm256_set1_epi32(int32_t(sx))));
    const __m256i step8 = _mm256_set1_epi32(int32_t(sx * 8)), base = _mm256_set1_epi32(srcX);
    const __m256i top = _mm256_set1_epi32(srcW - 1), last = _mm256_set1_epi32(maskW - 1), zero = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 8, f = _mm256_add_epi32(f, step8)) {
        const __m256i c = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_add_epi32(base, _mm256_min_epi32(top, _mm256_srai_epi32(f, 16))), zero), last);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cols + j), c);
        if (j + 8 > n) break;
        uint64_t at = ~uint64_t(0);
        if (cols[j + 7] >= cols[j] && cols[j + 7] - cols[j] < 16) {
            const __m256i off = _mm256_sub_epi32(c, _mm256_set1_epi32(int32_t(cols[j])));
            const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(off, off), zero);
            at = uint64_t(_mm_cvtsi128_si64(
                _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1))));
        }
        std::memcpy(plan + j, &at, 8);
    }
    return true;
}

// A scaled copy's row, its texels found and blended in one pass, as
// avx2Row blends. `left`: the mask's bytes from `row` on.
template <Mode M>
TALVO_AVX2 void avx2CopyRow(const Avx2Tint& tint, uint32_t* px, int n, const uint8_t* row, size_t left,
                            const uint32_t* cols, const uint8_t* plan) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        long long cv;
        if (plan[j] != 0xFF && cols[j] + 16 <= left) {
            const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + cols[j]));
            const __m128i at = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plan + j));
            cv = _mm_cvtsi128_si64(_mm_shuffle_epi8(texels, at));
        } else {
            uint64_t w = 0;
            for (int k = 0; k < 8; ++k) w |= uint64_t(row[cols[j + k]]) << (8 * k);
            cv = static_cast<long long>(w);
        }
        if (!cv) continue;
        __m256i* p = reinterpret_cast<__m256i*>(px + j);
        // Light's full steps take the partial steps' arithmetic (the same
        // sums): no branch on the texels, which a glow's rings would miss.
        if constexpr (M == Mode::Blend)
            _mm256_storeu_si256(p, tint.px<M>(_mm256_loadu_si256(p), cv));
        else
            _mm256_storeu_si256(p, tint.mixed<M>(_mm256_loadu_si256(p), cv));
    }
    if (j == n) return;
    uint64_t w = 0;
    for (int k = 0; j + k < n; ++k) w |= uint64_t(row[cols[j + k]]) << (8 * k);
    if (!w) return;
    const __m256i some = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - j), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* p = reinterpret_cast<int*>(px + j);
    _mm256_maskstore_epi32(p, some, tint.px<M>(_mm256_maskload_epi32(p, some), static_cast<long long>(w)));
}
#endif

// A scaled copy's row of texels, one pixel at a time.
void gatherColumns(uint8_t* out, int n, const uint8_t* row, const uint32_t* cols) {
    for (int i = 0; i < n; ++i) out[i] = row[cols[i]];
}

// A call's colour and mode, made ready once for all its rows.
struct Ink {
    SDL_Color c;
    Mode m;
    bool solid;      // an opaque blend: what is fully covered is set, not read
    uint32_t pixel;  // the colour as a pixel
#ifdef TALVO_X86
    Avx2Tint avx2;
#endif
    Ink(SDL_Color c, Mode m, int again = 0);
};

#ifdef TALVO_X86
TALVO_AVX2 void setAvx2(Avx2Tint& t, SDL_Color c, Mode m, int again) {
    if (m == Mode::Add)
        t.set<Mode::Add>(c, again);
    else if (m == Mode::Glow)
        t.set<Mode::Glow>(c, again);
    else
        t.set<Mode::Blend>(c, 0);
}
#endif

Ink::Ink(SDL_Color c_, Mode m_, [[maybe_unused]] int again)
    : c(c_), m(m_), solid(m_ == Mode::Blend && c_.a == 255),
      pixel(0xFF000000u | uint32_t(c_.r) << 16 | uint32_t(c_.g) << 8 | c_.b) {
#ifdef TALVO_X86
    if (Compositor::kernel == Kernel::Avx2) setAvx2(avx2, c, m, again);
#endif
}

#ifdef TALVO_X86
void copyRowAvx2(const Ink& ink, uint32_t* px, int n, const uint8_t* row, size_t left, const uint32_t* cols,
                 const uint8_t* plan) {
    if (ink.m == Mode::Add)
        avx2CopyRow<Mode::Add>(ink.avx2, px, n, row, left, cols, plan);
    else if (ink.m == Mode::Glow)
        avx2CopyRow<Mode::Glow>(ink.avx2, px, n, row, left, cols, plan);
    else
        avx2CopyRow<Mode::Blend>(ink.avx2, px, n, row, left, cols, plan);
}
#endif

template <Mode M>
void blendRow(const Ink& ink, uint32_t* row, int n, const uint8_t* cover) {
    switch (Compositor::kernel) {
#ifdef TALVO_X86
        case Kernel::Avx2: return avx2Row<M>(ink.avx2, row, n, cover);
        case Kernel::Sse2: return sse2Row<M>(row, n, cover, ink.c);
#endif
#if defined(__ARM_NEON)
        case Kernel::Neon: return neonRow<M>(row, n, cover, ink.c);
#endif
        default: return scalarRow<M>(row, n, cover, ink.c);
    }
}

Kernel bestKernel() {
#ifdef TALVO_X86
    __builtin_cpu_init();  // this may run before the library's own constructors
    return __builtin_cpu_supports("avx2") ? Kernel::Avx2 : Kernel::Sse2;
#elif defined(__ARM_NEON)
    return Kernel::Neon;
#else
    return Kernel::Scalar;
#endif
}

}  // namespace

Kernel Compositor::kernel = bestKernel();

void Compositor::prepareKernels() {
#ifdef TALVO_X86
    if (kernel == Kernel::Avx2) roundingFactors();
#endif
}

bool Compositor::available(Kernel k) {
    switch (k) {
        case Kernel::Scalar: return true;
#ifdef TALVO_X86
        case Kernel::Sse2: return true;
        case Kernel::Avx2: return bestKernel() == Kernel::Avx2;
#endif
#if defined(__ARM_NEON)
        case Kernel::Neon: return true;
#endif
        default: return false;
    }
}

namespace {

// Where a call draws: the frame, the rows and columns it may touch (its
// clip, cut to the worker's band) and the worker's row of coverage.
struct Target {
    uint32_t* px;
    int stride;
    int cx0, cy0, cx1, cy1;
    uint8_t* cover;
    uint32_t* cols;     // a row of texel columns
    uint8_t* shuffle;   // for each eight columns, their offsets from the first
    Compositor::Scratch* scratch;
    Compositor::Counts* counts;
    uint32_t* row(int y) const { return px + size_t(y) * size_t(stride); }
};

#ifdef TALVO_X86
TALVO_AVX2 void fillAvx2(uint32_t* px, int n, uint32_t v) {
    const __m256i v8 = _mm256_set1_epi32(int(v));
    int x = 0;
    for (; x + 8 <= n; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + x), v8);
    for (; x < n; ++x) px[x] = v;
}
#endif

// n pixels set to v (clears, backgrounds, opaque boxes and full runs).
void fillRow(uint32_t* px, int n, uint32_t v) {
#ifdef TALVO_X86
    if (Compositor::kernel == Kernel::Avx2) return fillAvx2(px, n, v);
#endif
    std::fill_n(px, n, v);
}

// n pixels under coverage 0..255 each (null: full), scaled by the
// colour's alpha; uncounted.
void paint(const Ink& ink, uint32_t* px, int n, const uint8_t* cover) {
    if (n <= 0) return;
    if (!cover && ink.solid)
        fillRow(px, n, ink.pixel);
    else if (ink.m == Mode::Add)
        blendRow<Mode::Add>(ink, px, n, cover);
    else if (ink.m == Mode::Glow)
        blendRow<Mode::Glow>(ink, px, n, cover);
    else
        blendRow<Mode::Blend>(ink, px, n, cover);
}

// Blends one row's pixels x0..x1, counted: an opaque fill is written only,
// anything else read and written.
void span(const Target& t, uint32_t* row, int x0, int x1, const uint8_t* cover, const Ink& ink) {
    if (x1 <= x0 || ink.c.a == 0) return;
    (!cover && ink.solid ? t.counts->filled : t.counts->blended) += uint64_t(x1 - x0);
    paint(ink, row + x0, x1 - x0, cover);
}

#ifdef TALVO_X86
// A narrow rectangle's rows (a grid line, a bar's edge), each its last
// few pixels' step, the mask made once for all of them.
template <Mode M>
TALVO_AVX2 void avx2Column(const Avx2Tint& tint, const Target& t, int x0, int n, int y0, int y1) {
    const __m256i some = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (int y = y0; y < y1; ++y) {
        int* p = reinterpret_cast<int*>(t.row(y) + x0);
        _mm256_maskstore_epi32(p, some, tint.covered<M>(_mm256_maskload_epi32(p, some)));
    }
}
#endif

void drawFill(const Target& t, SDL_FRect r, const Ink& c) {
    int x0 = std::max(t.cx0, int(std::lround(r.x))), x1 = std::min(t.cx1, int(std::lround(r.x + r.w)));
    int y0 = std::max(t.cy0, int(std::lround(r.y))), y1 = std::min(t.cy1, int(std::lround(r.y + r.h)));
#ifdef TALVO_X86
    if (Compositor::kernel == Kernel::Avx2 && x1 > x0 && x1 - x0 < 8 && y1 > y0 && !c.solid) {
        t.counts->blended += uint64_t(x1 - x0) * uint64_t(y1 - y0);
        if (c.m == Mode::Add)
            avx2Column<Mode::Add>(c.avx2, t, x0, x1 - x0, y0, y1);
        else if (c.m == Mode::Glow)
            avx2Column<Mode::Glow>(c.avx2, t, x0, x1 - x0, y0, y1);
        else
            avx2Column<Mode::Blend>(c.avx2, t, x0, x1 - x0, y0, y1);
        return;
    }
#endif
    for (int y = y0; y < y1; ++y) span(t, t.row(y), x0, x1, nullptr, c);
}

void drawCopy(const Target& t, const Mask& mask, SDL_Rect src, SDL_FRect dst, const Ink& c) {
    int x0 = int(std::lround(dst.x)), x1 = int(std::lround(dst.x + dst.w));
    int y0 = int(std::lround(dst.y)), y1 = int(std::lround(dst.y + dst.h));
    if (x1 <= x0 || y1 <= y0) return;
    // Texel steps in 16.16 over the rounded rectangle.
    const int64_t sx = (int64_t(src.w) << 16) / (x1 - x0), sy = (int64_t(src.h) << 16) / (y1 - y0);
    const int cx0 = std::max(t.cx0, x0), cx1 = std::min(t.cx1, x1), cy0 = std::max(t.cy0, y0), cy1 = std::min(t.cy1, y1);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    // The texel column of each pixel is the same on every row.
    const bool direct = sx == 1 << 16 && src.x + (cx0 - x0) >= 0 && src.x + (cx1 - x0) <= mask.w;
    const int n = cx1 - cx0;
    if (!direct) {
        int64_t fx = int64_t(cx0 - x0) * sx + sx / 2;
        bool found = false;
#ifdef TALVO_X86
        found = Compositor::kernel == Kernel::Avx2 && columnsAvx2(t.cols, t.shuffle, n, fx, sx, src.x, src.w, mask.w);
#endif
        if (!found) {
            for (int x = cx0; x < cx1; ++x, fx += sx)
                t.cols[x - cx0] = uint32_t(std::clamp(src.x + std::min(src.w - 1, int(fx >> 16)), 0, mask.w - 1));
            planColumns(t.cols, n, t.shuffle);
        }
    }
    for (int y = cy0; y < cy1; ++y) {
        int ty = std::min(src.h - 1, int((int64_t(y - y0) * sy + sy / 2) >> 16)) + src.y;
        const uint8_t* texRow = mask.a.data() + size_t(std::clamp(ty, 0, mask.h - 1)) * size_t(mask.w);
        if (direct) {
            span(t, t.row(y), cx0, cx1, texRow + src.x + (cx0 - x0), c);
            continue;
        }
#ifdef TALVO_X86
        if (Compositor::kernel == Kernel::Avx2) {
            const size_t left = mask.a.size() - size_t(texRow - mask.a.data());
            t.counts->blended += uint64_t(n);
            copyRowAvx2(c, t.row(y) + cx0, n, texRow, left, t.cols, t.shuffle);
            continue;
        }
#endif
        gatherColumns(t.cover, n, texRow, t.cols);
        span(t, t.row(y), cx0, cx1, t.cover, c);
    }
}

// The first of p[0..n) that is not 255 (n: none), eight at a time.
int fullRun(const uint8_t* p, int n) {
    int i = 0;
    uint64_t w;
    while (i + 8 <= n && (std::memcpy(&w, p + i, 8), w == ~uint64_t(0))) i += 8;
    while (i < n && p[i] == 255) ++i;
    return i;
}

// Where the run of 255 that ends just before p[n] starts (n: none), eight
// at a time: fullRun walking left.
int fullRunBefore(const uint8_t* p, int n) {
    uint64_t w;
    while (n >= 8 && (std::memcpy(&w, p + n - 8, 8), w == ~uint64_t(0))) n -= 8;
    while (n > 0 && p[n - 1] == 255) --n;
    return n;
}

// The largest w + h whose texels' diagonal sums and differences are cut
// by (far below 32767: their 16.16 walks do not overflow).
constexpr int kDiagonalMasks = 16000;

Compositor::Extent extentOf(const Mask& m) {
    constexpr int kBig = 1 << 30;
    Compositor::Extent e{m.w, 0, m.h, 0, 0, 0, 0, 0, kBig, -kBig, kBig, -kBig, 0, 0, 0, 0, 0};
    auto row = [&](int y) { return m.a.data() + size_t(y) * size_t(m.w); };
    for (int y = 0; y < m.h; ++y) {
        const uint8_t* r = row(y);
        int l = 0, rr = m.w;
        uint64_t word;
        while (l + 8 <= m.w && (std::memcpy(&word, r + l, 8), word == 0)) l += 8;
        while (l < m.w && !r[l]) ++l;
        if (l == m.w) continue;
        while (rr - 8 >= l && (std::memcpy(&word, r + rr - 8, 8), word == 0)) rr -= 8;
        while (!r[rr - 1]) --rr;
        e.x0 = std::min(e.x0, l), e.x1 = std::max(e.x1, rr);
        e.y0 = std::min(e.y0, y), e.y1 = y + 1;
        e.s0 = std::min(e.s0, l + y), e.s1 = std::max(e.s1, rr + y);
        e.d0 = std::min(e.d0, l - y), e.d1 = std::max(e.d1, rr - y);
    }
    if (e.x1 <= e.x0) return {};
    // Texel walks are 16.16: no mask is wider or taller than 32767.
    e.x1 = std::min(e.x1, 32767), e.y1 = std::min(e.y1, 32767);
    // Too large for the diagonals' sums: the box alone (cut stays 0), nothing full.
    if (m.w + m.h > kDiagonalMasks) return e;
    // Corners cut by a few texels only are not worth the rows' set-up.
    constexpr int kSlack = 2;
    e.cut = e.s0 > e.x0 + e.y0 + kSlack || e.s1 < e.x1 + e.y1 - 1 - kSlack || e.d0 > e.x0 - e.y1 + 1 + kSlack ||
            e.d1 < e.x1 - e.y0 - kSlack;
    // The full part: the rows through the middle column's full run, each
    // row's full run about that column, and the octagon inside them all:
    // where a row's run starts right of the leftmost, a diagonal keeps the
    // octagon off it (x + y above the leftmost row, x - y below it), and
    // the same on the right.
    const int xm = m.w / 2, ym = m.h / 2;
    if (row(ym)[xm] != 255) return e;
    int top = ym, bottom = ym + 1;
    while (top > 0 && row(top - 1)[xm] == 255) --top;
    while (bottom < m.h && row(bottom)[xm] == 255) ++bottom;
    auto runOf = [&](int y, int& l, int& r) {
        const uint8_t* p = row(y);
        r = xm + fullRun(p + xm, m.w - xm);
        l = fullRunBefore(p, xm);
    };
    // Each row's run, kept for the second pass (a taller mask's found again).
    constexpr int kKept = 512;
    int16_t kept[kKept][2];
    int left = m.w, right = 0, yl = top, yr = top;
    for (int y = top; y < bottom; ++y) {
        int l, r;
        runOf(y, l, r);
        if (y - top < kKept) kept[y - top][0] = int16_t(l), kept[y - top][1] = int16_t(r);
        if (l < left) left = l, yl = y;
        if (r > right) right = r, yr = y;
    }
    int fs0 = -2, fs1 = m.w + m.h + 2, fd0 = -m.h - 2, fd1 = m.w + 2;
    for (int y = top; y < bottom; ++y) {
        int l, r;
        if (y - top < kKept)
            l = kept[y - top][0], r = kept[y - top][1];
        else
            runOf(y, l, r);
        if (l > left) (y < yl ? fs0 : fd0) = std::max(y < yl ? fs0 : fd0, y < yl ? l + y : l - y);
        if (r < right) (y > yr ? fs1 : fd1) = std::min(y > yr ? fs1 : fd1, y > yr ? r + y : r - y);
    }
    // Diagonals that cut into the full box must be looked at.
    if (fs0 > left + top || fs1 < right + bottom - 1 || fd0 > left - bottom + 1 || fd1 < right - top) e.cut = 1;
    e.fx0 = left, e.fx1 = right, e.fy0 = top, e.fy1 = bottom;
    e.fs0 = fs0, e.fs1 = fs1, e.fd0 = fd0, e.fd1 = fd1;
    return e;
}

// Cuts first..last to the steps i whose texel, (at + i * step) >> 16,
// may lie in lo..hi (`outer`: every such step is kept) or surely does (not
// outer: only such steps are kept). The bounds come from inv (1 / step) in
// floats with a step's margin either side; the texels found are exact.
void within(int32_t at, int32_t step, float inv, int lo, int hi, bool outer, int& first, int& last) {
    const int64_t a = int64_t(lo) << 16, b = int64_t(hi) << 16;
    if (step == 0) {
        if (at < a || at >= b) first = last = 0;
        return;
    }
    float i0 = float(a - at) * inv, i1 = float(b - at) * inv;
    if (step < 0) std::swap(i0, i1);
    // Cut to -4..last + 4, where truncating after adding 4 is the floor.
    const float far = float(last) + 4;
    const int j0 = int(std::clamp(i0, -4.0f, far) + 4) - 4, j1 = int(std::clamp(i1, -4.0f, far) + 4) - 4;
    if (outer) {
        first = std::max(first, j0 - 1);  // at most the floor
        last = std::min(last, j1 + 2);    // past the ceiling
    } else {
        first = std::max(first, j0 + 2);  // past the ceiling
        last = std::min(last, j1 - 1);    // below the floor
    }
}

// A turned quad's rows: each row's pixels xs..xe (none where xe <= xs) and
// its texel walk, from (u, v) by (du, dv) a pixel in 16.16.
// Of its pixels, 0..a and b..n are surely empty and f0..f1 surely full
// (a <= f0 <= f1 <= b): only a..f0 and f1..b are gathered.
struct QuadRow {
    int32_t xs, xe, u, v, du, dv;
    int32_t a, f0, f1, b;
};

// What every row of one quad shares. Pixel centres map to the quad's
// (s, t) as s = ks + sdx * x + sdy * py, and the same for t.
struct QuadSetup {
    float sdx, sdy, tdx, tdy, c0y, ks, kt;
    int xmin, xmax;
    float u0tw, v0th, us, vt, maxU, maxV;  // texels at s, t = 0 and per unit
    Compositor::Extent e;
};

// The pieces of a row of n pixels from its texel walk and the mask's extent.
void piecesOf(const Compositor::Extent& e, QuadRow& r) {
    const int n = r.xe - r.xs;
    const float iu = 1 / float(r.du), iv = 1 / float(r.dv);
    int a = 0, b = n, f0 = 0, f1 = n;
    within(r.u, r.du, iu, e.x0, e.x1, true, a, b);
    within(r.v, r.dv, iv, e.y0, e.y1, true, a, b);
    within(r.u, r.du, iu, e.fx0, e.fx1, false, f0, f1);
    within(r.v, r.dv, iv, e.fy0, e.fy1, false, f0, f1);
    // The texel's x + y is the walk's (u + v) >> 16 or one less, its x - y
    // the walk's (u - v) >> 16 or one more.
    if (e.cut) {
        const int32_t su = r.u + r.v, dsu = r.du + r.dv, sd = r.u - r.v, dsd = r.du - r.dv;
        const float isu = 1 / float(dsu), isd = 1 / float(dsd);
        within(su, dsu, isu, e.s0, e.s1 + 1, true, a, b);
        within(sd, dsd, isd, e.d0 - 1, e.d1, true, a, b);
        within(su, dsu, isu, e.fs0 + 1, e.fs1, false, f0, f1);
        within(sd, dsd, isd, e.fd0, e.fd1 - 1, false, f0, f1);
    }
    if (b <= a) a = b = 0;
    f0 = std::max(f0, a), f1 = std::min(f1, b);
    if (f1 <= f0) f0 = f1 = b;
    r.a = a, r.f0 = f0, r.f1 = f1, r.b = b;
}

void quadRow(const QuadSetup& q, int y, QuadRow& r) {
    r.xs = r.xe = 0;
    const float py = float(y) + 0.5f - q.c0y;
    const float s0 = q.ks + q.sdy * py, t0 = q.kt + q.tdy * py;
    // The x range where 0 <= s <= 1 and 0 <= t <= 1.
    float xa = float(q.xmin), xb = float(q.xmax);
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
    limit(s0, q.sdx);
    limit(t0, q.tdx);
    const int xs = std::max(q.xmin, int(std::ceil(xa - 1e-4f))), xe = std::min(q.xmax, int(std::floor(xb + 1e-4f)) + 1);
    if (xe <= xs) return;
    const float s = s0 + q.sdx * float(xs), tt = t0 + q.tdx * float(xs);
    // Texel coordinates in 16.16, kept inside the mask.
    auto fixed = [](float v) { return int32_t(v * 65536.0f); };
    const float ua = std::clamp(q.u0tw + s * q.us, 0.0f, q.maxU), va = std::clamp(q.v0th + tt * q.vt, 0.0f, q.maxV);
    const float ub = std::clamp(q.u0tw + (s + q.sdx * float(xe - 1 - xs)) * q.us, 0.0f, q.maxU);
    const float vb = std::clamp(q.v0th + (tt + q.tdx * float(xe - 1 - xs)) * q.vt, 0.0f, q.maxV);
    const int n = xe - xs;
    r = {xs, xe, fixed(ua), fixed(va), 0, 0, 0, 0, 0, 0};
    if (n > 1) r.du = (fixed(ub) - r.u) / (n - 1), r.dv = (fixed(vb) - r.v) / (n - 1);
    piecesOf(q.e, r);
}

#ifdef TALVO_X86
// Eight rows at once, step for step the same arithmetic as quadRow (no
// fused products; max and min keep their operands' order so that equal
// values and NaN fall the same way), so the same pixels at a fraction of
// the time: a row's setup is a chain of divisions and roundings that a
// quad's short rows would otherwise spend more on than on their pixels.
// Narrows xa..xb to where v0 + d * x lies in 0..1, as quadRow's limit.
TALVO_AVX2 inline void limit8(__m256 v0, float d, __m256& xa, __m256& xb) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), dd = _mm256_set1_ps(d);
    if (std::abs(d) < 1e-9f) {
        const __m256 at = _mm256_add_ps(v0, _mm256_mul_ps(dd, xa));
        const __m256 out = _mm256_or_ps(_mm256_cmp_ps(at, zero, _CMP_LT_OQ), _mm256_cmp_ps(at, one, _CMP_GT_OQ));
        xb = _mm256_blendv_ps(xb, _mm256_sub_ps(xa, one), out);
        return;
    }
    const __m256 e0 = _mm256_div_ps(_mm256_sub_ps(zero, v0), dd), e1 = _mm256_div_ps(_mm256_sub_ps(one, v0), dd);
    const __m256 swap = _mm256_cmp_ps(e0, e1, _CMP_GT_OQ);
    const __m256 lo = _mm256_blendv_ps(e0, e1, swap), hi = _mm256_blendv_ps(e1, e0, swap);
    xa = _mm256_max_ps(lo, xa);  // lo > xa ? lo : xa, as std::max(xa, lo)
    xb = _mm256_min_ps(hi, xb);  // hi < xb ? hi : xb, as std::min(xb, hi)
}

// std::clamp(v, 0, hi): NaN passes, as there.
TALVO_AVX2 inline __m256 clamp8(__m256 v, float hi) {
    return _mm256_min_ps(_mm256_set1_ps(hi), _mm256_max_ps(_mm256_setzero_ps(), v));
}

// b's reciprocal in doubles, for quotient8 (b >= 1).
struct Reciprocal8 {
    __m256i b;
    __m256d lo, hi;
};
TALVO_AVX2 inline Reciprocal8 reciprocal8(__m256i b) {
    const __m256d one = _mm256_set1_pd(1);
    return {b, _mm256_div_pd(one, _mm256_cvtepi32_pd(_mm256_castsi256_si128(b))),
            _mm256_div_pd(one, _mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1)))};
}

// a / b truncated, as the integer division: |a| / b from the reciprocal
// (|a| < 2^31, so within one of the quotient), set right by the remainder,
// and a's sign put back.
TALVO_AVX2 inline __m256i quotient8(__m256i a, const Reciprocal8& r) {
    const __m256i n = _mm256_abs_epi32(a);
    const __m256d lo = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)), r.lo);
    const __m256d hi = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)), r.hi);
    __m256i q = _mm256_setr_m128i(_mm256_cvttpd_epi32(lo), _mm256_cvttpd_epi32(hi));
    const __m256i rest = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, r.b));
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(rest, _mm256_sub_epi32(r.b, _mm256_set1_epi32(1))));  // rest >= b: one more
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), rest));                       // rest < 0: one less
    return _mm256_sign_epi32(q, a);
}

// 1 / v to about 23 bits (an estimate and one Newton step).
TALVO_AVX2 inline __m256 inverse8(__m256 v) {
    const __m256 x = _mm256_rcp_ps(v);
    return _mm256_mul_ps(x, _mm256_sub_ps(_mm256_set1_ps(2), _mm256_mul_ps(v, x)));
}

// within() for eight rows: the floors j0, j1 of the steps where the texel
// coordinate enters and leaves lo..hi (all or none of -4..far where the
// walk does not move along it).
TALVO_AVX2 inline void within8(__m256i at, __m256i step, __m256 inv, int lo, int hi, __m256 far, __m256i& j0,
                               __m256i& j1) {
    const __m256i a = _mm256_set1_epi32(lo << 16), b = _mm256_set1_epi32(hi << 16), zero = _mm256_setzero_si256();
    const __m256 ia = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(a, at)), inv);
    const __m256 ib = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(b, at)), inv);
    const __m256 back = _mm256_castsi256_ps(_mm256_cmpgt_epi32(zero, step));
    __m256 i0 = _mm256_blendv_ps(ia, ib, back), i1 = _mm256_blendv_ps(ib, ia, back);
    const __m256 near = _mm256_set1_ps(-4);
    const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(a, at), _mm256_cmpgt_epi32(b, at));
    const __m256 still = _mm256_castsi256_ps(_mm256_cmpeq_epi32(step, zero));
    const __m256 in = _mm256_castsi256_ps(inside);
    i0 = _mm256_blendv_ps(i0, _mm256_blendv_ps(far, near, in), still);
    i1 = _mm256_blendv_ps(i1, _mm256_blendv_ps(near, far, in), still);
    // Cut to -4..far, where truncation after adding 4 is the floor.
    const __m256 four = _mm256_set1_ps(4);
    i0 = _mm256_add_ps(_mm256_min_ps(far, _mm256_max_ps(near, i0)), four);
    i1 = _mm256_add_ps(_mm256_min_ps(far, _mm256_max_ps(near, i1)), four);
    j0 = _mm256_sub_epi32(_mm256_cvttps_epi32(i0), _mm256_set1_epi32(4));
    j1 = _mm256_sub_epi32(_mm256_cvttps_epi32(i1), _mm256_set1_epi32(4));
}

// Eight rows' fields, one vector a field, written row by row: the first
// eight fields of each row by an 8 x 8 transpose, the last two in pairs.
static_assert(sizeof(QuadRow) == 40 && offsetof(QuadRow, f1) == 32);
TALVO_AVX2 inline void storeRows8(QuadRow r[8], __m256i x0, __m256i x1, __m256i x2, __m256i x3, __m256i x4, __m256i x5,
                                  __m256i x6, __m256i x7, __m256i x8, __m256i x9) {
    const __m256i t0 = _mm256_unpacklo_epi32(x0, x1), t1 = _mm256_unpackhi_epi32(x0, x1);
    const __m256i t2 = _mm256_unpacklo_epi32(x2, x3), t3 = _mm256_unpackhi_epi32(x2, x3);
    const __m256i t4 = _mm256_unpacklo_epi32(x4, x5), t5 = _mm256_unpackhi_epi32(x4, x5);
    const __m256i t6 = _mm256_unpacklo_epi32(x6, x7), t7 = _mm256_unpackhi_epi32(x6, x7);
    // Rows i and i + 4 of the first four fields, then of the next four.
    const __m256i lo[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2), _mm256_unpacklo_epi64(t1, t3),
                           _mm256_unpackhi_epi64(t1, t3)};
    const __m256i hi[4] = {_mm256_unpacklo_epi64(t4, t6), _mm256_unpackhi_epi64(t4, t6), _mm256_unpacklo_epi64(t5, t7),
                           _mm256_unpackhi_epi64(t5, t7)};
    for (int i = 0; i < 4; ++i) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&r[i]), _mm256_permute2x128_si256(lo[i], hi[i], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&r[i + 4]), _mm256_permute2x128_si256(lo[i], hi[i], 0x31));
    }
    // Pairs of the last two: rows 0, 1, 4, 5, then 2, 3, 6, 7.
    const __m256i p = _mm256_unpacklo_epi32(x8, x9), q = _mm256_unpackhi_epi32(x8, x9);
    const __m128i p0 = _mm256_castsi256_si128(p), p1 = _mm256_extracti128_si256(p, 1);
    const __m128i q0 = _mm256_castsi256_si128(q), q1 = _mm256_extracti128_si256(q, 1);
    auto pair = [&](int i, __m128i v, bool high) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&r[i].f1), high ? _mm_unpackhi_epi64(v, v) : v);
    };
    pair(0, p0, false), pair(1, p0, true), pair(4, p1, false), pair(5, p1, true);
    pair(2, q0, false), pair(3, q0, true), pair(6, q1, false), pair(7, q1, true);
}

// Column: a quad down one texel column (us is 0: u the same on every row,
// du 0), whose extent is that column's own (the rows where it is not
// empty and its longest full run): only v bounds the pieces.
template <bool Column>
TALVO_AVX2 void quadRows8(const QuadSetup& q, int y, QuadRow r[8]) {
    const __m256 fy = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(y), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256 py = _mm256_sub_ps(_mm256_add_ps(fy, _mm256_set1_ps(0.5f)), _mm256_set1_ps(q.c0y));
    const __m256 s0 = _mm256_add_ps(_mm256_set1_ps(q.ks), _mm256_mul_ps(_mm256_set1_ps(q.sdy), py));
    const __m256 t0 = _mm256_add_ps(_mm256_set1_ps(q.kt), _mm256_mul_ps(_mm256_set1_ps(q.tdy), py));
    __m256 xa = _mm256_set1_ps(float(q.xmin)), xb = _mm256_set1_ps(float(q.xmax));
    limit8(s0, q.sdx, xa, xb);
    limit8(t0, q.tdx, xa, xb);
    const __m256 eps = _mm256_set1_ps(1e-4f);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i xs = _mm256_max_epi32(_mm256_set1_epi32(q.xmin), _mm256_cvttps_epi32(_mm256_ceil_ps(_mm256_sub_ps(xa, eps))));
    const __m256i xe = _mm256_min_epi32(_mm256_set1_epi32(q.xmax),
                                        _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(xb, eps))), one));
    const __m256 fxs = _mm256_cvtepi32_ps(xs), sdx = _mm256_set1_ps(q.sdx), tdx = _mm256_set1_ps(q.tdx);
    const __m256 s = _mm256_add_ps(s0, _mm256_mul_ps(sdx, fxs)), tt = _mm256_add_ps(t0, _mm256_mul_ps(tdx, fxs));
    const __m256i n = _mm256_sub_epi32(xe, xs);
    const __m256 last = _mm256_cvtepi32_ps(_mm256_sub_epi32(n, one));
    const __m256 us = _mm256_set1_ps(q.us), vt = _mm256_set1_ps(q.vt), u0 = _mm256_set1_ps(q.u0tw), v0 = _mm256_set1_ps(q.v0th);
    const __m256 ua = clamp8(_mm256_add_ps(u0, _mm256_mul_ps(s, us)), q.maxU);
    const __m256 va = clamp8(_mm256_add_ps(v0, _mm256_mul_ps(tt, vt)), q.maxV);
    const __m256 ub = clamp8(_mm256_add_ps(u0, _mm256_mul_ps(_mm256_add_ps(s, _mm256_mul_ps(sdx, last)), us)), q.maxU);
    const __m256 vb = clamp8(_mm256_add_ps(v0, _mm256_mul_ps(_mm256_add_ps(tt, _mm256_mul_ps(tdx, last)), vt)), q.maxV);
    const __m256 unit = _mm256_set1_ps(65536.0f);
    const __m256i u = _mm256_cvttps_epi32(_mm256_mul_ps(ua, unit)), v = _mm256_cvttps_epi32(_mm256_mul_ps(va, unit));
    const __m256i steps = _mm256_max_epi32(_mm256_sub_epi32(n, one), one), many = _mm256_cmpgt_epi32(n, one);
    const Reciprocal8 perStep = reciprocal8(steps);
    __m256i du = _mm256_setzero_si256();
    if constexpr (!Column)
        du = _mm256_and_si256(many, quotient8(_mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(ub, unit)), u), perStep));
    const __m256i dv = _mm256_and_si256(many, quotient8(_mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(vb, unit)), v), perStep));
    // The pieces, as piecesOf.
    const __m256 iv = inverse8(_mm256_cvtepi32_ps(dv));
    const __m256 far = _mm256_add_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(4));
    const Compositor::Extent& e = q.e;
    __m256i j[8][2];
    if constexpr (Column) {
        j[0][0] = j[2][0] = _mm256_set1_epi32(-4), j[0][1] = j[2][1] = _mm256_set1_epi32(1 << 30);
    } else {
        const __m256 iu = inverse8(_mm256_cvtepi32_ps(du));
        within8(u, du, iu, e.x0, e.x1, far, j[0][0], j[0][1]);
        within8(u, du, iu, e.fx0, e.fx1, far, j[2][0], j[2][1]);
    }
    within8(v, dv, iv, e.y0, e.y1, far, j[1][0], j[1][1]);
    within8(v, dv, iv, e.fy0, e.fy1, far, j[3][0], j[3][1]);
    // The diagonals, as piecesOf's (where they cut nothing, bounds that
    // keep every step).
    if (!Column && e.cut) {
        const __m256i su = _mm256_add_epi32(u, v), dsu = _mm256_add_epi32(du, dv);
        const __m256i sd = _mm256_sub_epi32(u, v), dsd = _mm256_sub_epi32(du, dv);
        const __m256 isu = inverse8(_mm256_cvtepi32_ps(dsu)), isd = inverse8(_mm256_cvtepi32_ps(dsd));
        within8(su, dsu, isu, e.s0, e.s1 + 1, far, j[4][0], j[4][1]);
        within8(sd, dsd, isd, e.d0 - 1, e.d1, far, j[5][0], j[5][1]);
        within8(su, dsu, isu, e.fs0 + 1, e.fs1, far, j[6][0], j[6][1]);
        within8(sd, dsd, isd, e.fd0, e.fd1 - 1, far, j[7][0], j[7][1]);
    } else {
        for (int k = 4; k < 8; ++k) j[k][0] = _mm256_set1_epi32(-4), j[k][1] = _mm256_set1_epi32(1 << 30);
    }
    const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi32(2);
    const __m256i enter = _mm256_max_epi32(_mm256_max_epi32(j[0][0], j[1][0]), _mm256_max_epi32(j[4][0], j[5][0]));
    const __m256i leave = _mm256_min_epi32(_mm256_min_epi32(j[0][1], j[1][1]), _mm256_min_epi32(j[4][1], j[5][1]));
    __m256i a = _mm256_max_epi32(zero, _mm256_sub_epi32(enter, one));
    __m256i b = _mm256_min_epi32(n, _mm256_add_epi32(leave, two));
    const __m256i none = _mm256_cmpgt_epi32(_mm256_add_epi32(a, one), b);  // b <= a
    a = _mm256_andnot_si256(none, a), b = _mm256_andnot_si256(none, b);
    const __m256i fill = _mm256_max_epi32(_mm256_max_epi32(j[2][0], j[3][0]), _mm256_max_epi32(j[6][0], j[7][0]));
    const __m256i stop = _mm256_min_epi32(_mm256_min_epi32(j[2][1], j[3][1]), _mm256_min_epi32(j[6][1], j[7][1]));
    __m256i f0 = _mm256_max_epi32(a, _mm256_add_epi32(fill, two));
    __m256i f1 = _mm256_min_epi32(b, _mm256_sub_epi32(stop, one));
    const __m256i hollow = _mm256_cmpgt_epi32(_mm256_add_epi32(f0, one), f1);  // f1 <= f0
    f0 = _mm256_blendv_epi8(f0, b, hollow), f1 = _mm256_blendv_epi8(f1, b, hollow);
    storeRows8(r, xs, xe, u, v, du, dv, a, f0, f1, b);
}

// A turned quad's row gathered and blended in one pass, eight pixels a
// step from its first pixel that is not surely empty: a step inside the
// surely full part is not gathered, and the last step touches only the
// pixels it has. No branch waits on the texels read.
template <Mode M>
TALVO_AVX2 void avx2QuadRow(const Avx2Tint& tint, uint32_t* px, const uint8_t* texels, int mw, const QuadRow& r) {
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), width = _mm256_set1_epi32(mw);
    __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(r.u + r.a * r.du), _mm256_mullo_epi32(steps, _mm256_set1_epi32(r.du)));
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(r.v + r.a * r.dv), _mm256_mullo_epi32(steps, _mm256_set1_epi32(r.dv)));
    const __m256i du8 = _mm256_set1_epi32(r.du * 8), dv8 = _mm256_set1_epi32(r.dv * 8);
    const int a = r.a, b = r.b, f0 = r.f0, f1 = r.f1;
    alignas(32) uint32_t at[8];
    for (int i = a; i < b; i += 8, uu = _mm256_add_epi32(uu, du8), vv = _mm256_add_epi32(vv, dv8)) {
        __m256i* p = reinterpret_cast<__m256i*>(px + i);
        if (i >= f0 && i + 8 <= f1) {
            _mm256_storeu_si256(p, tint.covered<M>(_mm256_loadu_si256(p)));
            continue;
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), width), _mm256_srai_epi32(uu, 16)));
        if (i + 8 <= b) {
            const uint64_t w = uint64_t(texels[at[0]]) | uint64_t(texels[at[1]]) << 8 | uint64_t(texels[at[2]]) << 16 |
                               uint64_t(texels[at[3]]) << 24 | uint64_t(texels[at[4]]) << 32 |
                               uint64_t(texels[at[5]]) << 40 | uint64_t(texels[at[6]]) << 48 | uint64_t(texels[at[7]]) << 56;
            _mm256_storeu_si256(p, tint.mixed<M>(_mm256_loadu_si256(p), static_cast<long long>(w)));
            continue;
        }
        uint64_t w = 0;
        for (int j = 0; i + j < b; ++j) w |= uint64_t(texels[at[j]]) << (8 * j);
        const __m256i some = _mm256_cmpgt_epi32(_mm256_set1_epi32(b - i), steps);
        int* q = reinterpret_cast<int*>(p);
        _mm256_maskstore_epi32(q, some, tint.mixed<M>(_mm256_maskload_epi32(q, some), static_cast<long long>(w)));
    }
}

// The same down one texel column (a beam's stretched middle), its texels
// copied side by side: eight that fall within sixteen of them are one
// load and one byte shuffle.
template <Mode M>
TALVO_AVX2 void avx2ColumnRow(const Avx2Tint& tint, uint32_t* px, const uint8_t* column, const QuadRow& r) {
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(r.v + r.a * r.dv), _mm256_mullo_epi32(steps, _mm256_set1_epi32(r.dv)));
    const __m256i dv8 = _mm256_set1_epi32(r.dv * 8);
    const int a = r.a, b = r.b, f0 = r.f0, f1 = r.f1;
    alignas(32) uint32_t at[8];
    for (int i = a; i < b; i += 8, vv = _mm256_add_epi32(vv, dv8)) {
        __m256i* p = reinterpret_cast<__m256i*>(px + i);
        if (i >= f0 && i + 8 <= f1) {
            _mm256_storeu_si256(p, tint.covered<M>(_mm256_loadu_si256(p)));
            continue;
        }
        const __m256i rows = _mm256_srai_epi32(vv, 16);
        if (i + 8 <= b) {
            const int first = (r.v + i * r.dv) >> 16, last = (r.v + (i + 7) * r.dv) >> 16;
            const int lo = std::min(first, last);
            long long cv;
            if (std::max(first, last) - lo < 16) {
                const __m256i off = _mm256_sub_epi32(rows, _mm256_set1_epi32(lo));
                const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(off, off), _mm256_setzero_si256());
                const __m128i sel = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
                const __m128i near = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + lo));
                cv = _mm_cvtsi128_si64(_mm_shuffle_epi8(near, sel));
            } else {
                _mm256_store_si256(reinterpret_cast<__m256i*>(at), rows);
                uint64_t w = 0;
                for (int j = 0; j < 8; ++j) w |= uint64_t(column[at[j]]) << (8 * j);
                cv = static_cast<long long>(w);
            }
            _mm256_storeu_si256(p, tint.mixed<M>(_mm256_loadu_si256(p), cv));
            continue;
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), rows);
        uint64_t w = 0;
        for (int j = 0; i + j < b; ++j) w |= uint64_t(column[at[j]]) << (8 * j);
        const __m256i some = _mm256_cmpgt_epi32(_mm256_set1_epi32(b - i), steps);
        int* q = reinterpret_cast<int*>(p);
        _mm256_maskstore_epi32(q, some, tint.mixed<M>(_mm256_maskload_epi32(q, some), static_cast<long long>(w)));
    }
}

void columnRowAvx2(const Ink& ink, uint32_t* px, const uint8_t* column, const QuadRow& r) {
    if (ink.m == Mode::Add)
        avx2ColumnRow<Mode::Add>(ink.avx2, px, column, r);
    else if (ink.m == Mode::Glow)
        avx2ColumnRow<Mode::Glow>(ink.avx2, px, column, r);
    else
        avx2ColumnRow<Mode::Blend>(ink.avx2, px, column, r);
}

void quadRowAvx2(const Ink& ink, uint32_t* px, const uint8_t* texels, int mw, const QuadRow& r) {
    if (ink.m == Mode::Add)
        avx2QuadRow<Mode::Add>(ink.avx2, px, texels, mw, r);
    else if (ink.m == Mode::Glow)
        avx2QuadRow<Mode::Glow>(ink.avx2, px, texels, mw, r);
    else
        avx2QuadRow<Mode::Blend>(ink.avx2, px, texels, mw, r);
}
#endif

// A texel column's extent: the rows where it is not empty, and its
// longest run of full texels.
void columnExtent(const uint8_t* col, int h, Compositor::Extent& e) {
    int y0 = 0, y1 = h;
    while (y0 < h && !col[y0]) ++y0;
    while (y1 > y0 && !col[y1 - 1]) --y1;
    e.y0 = y0, e.y1 = y1;
    for (int y = y0; y < y1;) {
        if (col[y] != 255) {
            ++y;
            continue;
        }
        const int end = y + fullRun(col + y, y1 - y);
        if (end - y > e.fy1 - e.fy0) e.fy0 = y, e.fy1 = end;
        y = end;
    }
}

void drawQuad(const Target& t, const Mask& mask, const Vec2 c[4], float u0, float u1, float v0, float v1,
              const Ink& ink) {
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
    int y0 = std::max(t.cy0, int(std::floor(lo))), y1 = std::min(t.cy1, int(std::ceil(hi)));
    int xmin = std::max(t.cx0, int(std::floor(le))), xmax = std::min(t.cx1, int(std::ceil(ri)));
    if (y1 <= y0 || xmax <= xmin) return;
    const float tw = float(mask.w), th = float(mask.h), us = (u1 - u0) * tw;
    const uint8_t* texels = mask.a.data();
    const size_t mw = size_t(mask.w);
    // The texel column copied out, if any (beams are a few dozen texels
    // across; a taller mask takes the general path), and its own extent
    // in place of the mask's.
    constexpr int kColumn = 1024;
    uint8_t column[kColumn + 16];
    int columnAt = -1;
    const bool avx2 = Compositor::kernel == Kernel::Avx2;
    const bool down = avx2 && us == 0 && mask.h <= kColumn;
    Compositor::Extent e{};
    if (down) {
        // The column every row walks, as the rows' set-up finds it.
        columnAt = int32_t(std::clamp(u0 * tw, 0.0f, tw - 0.001f) * 65536.0f) >> 16;
        for (int ty = 0; ty < mask.h; ++ty) column[ty] = texels[size_t(ty) * mw + size_t(columnAt)];
        std::fill_n(column + mask.h, 16, uint8_t(0));
        columnExtent(column, mask.h, e);
    } else {
        e = t.scratch->extent(mask);
    }
    // Texel per unit of s and t.
    const QuadSetup q{sdx,         sdy,         tdx,     tdy,     c[0].y, sdx * (0.5f - c[0].x), tdx * (0.5f - c[0].x),
                      xmin,        xmax,        u0 * tw, v0 * th, us,     (v1 - v0) * th,
                      tw - 0.001f, th - 0.001f, e};
    QuadRow rows[8];
    for (int y = y0; y < y1; y += 8) {
        const int k = std::min(8, y1 - y);
#ifdef TALVO_X86
        if (down)
            quadRows8<true>(q, y, rows);
        else if (avx2)
            quadRows8<false>(q, y, rows);
        else
#endif
            for (int i = 0; i < k; ++i) quadRow(q, y + i, rows[i]);
        for (int i = 0; i < k; ++i) {
            const QuadRow& r = rows[i];
            const int n = r.xe - r.xs;
            if (n <= 0) continue;
            t.counts->blended += uint64_t(n);
            // Texels gathered only where the mask is neither empty nor full.
            uint32_t* px = t.row(y + i) + r.xs;
#ifdef TALVO_X86
            if (down) {
                columnRowAvx2(ink, px, column, r);
                continue;
            }
            if (avx2) {
                quadRowAvx2(ink, px, texels, mask.w, r);
                continue;
            }
#endif
            auto gathered = [&](int from, int to) {
                if (to <= from) return;
                gatherRow(t.cover, to - from, texels, mw, r.u + from * r.du, r.v + from * r.dv, r.du, r.dv);
                paint(ink, px + from, to - from, t.cover);
            };
            gathered(r.a, r.f0);
            paint(ink, px + r.f0, r.f1 - r.f0, nullptr);
            gathered(r.f1, r.b);
        }
    }
}

void drawTriangle(const Target& t, Vec2 a, Vec2 b, Vec2 c, const Ink& col) {
    // P = a + s * (b - a) + t * (c - a): inside where s, t >= 0, s + t <= 1.
    const Vec2 A = b - a, B = c - a;
    const float det = A.x * B.y - A.y * B.x;
    if (std::abs(det) < 1e-6f) return;
    const float inv = 1 / det;
    const float sdx = B.y * inv, sdy = -B.x * inv, tdx = -A.y * inv, tdy = A.x * inv;
    int y0 = std::max(t.cy0, int(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(t.cy1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    int xmin = std::max(t.cx0, int(std::floor(std::min({a.x, b.x, c.x}))));
    int xmax = std::min(t.cx1, int(std::ceil(std::max({a.x, b.x, c.x}))));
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
        if (xe > xs) span(t, t.row(y), xs, xe, nullptr, col);
    }
}

void draw(const Compositor::Call& k, uint32_t* px, int stride, int w, int y0, int y1, Compositor::Scratch& s) {
    Compositor::Counts& counts = s.counts;
    const Target t{px,          stride,          k.cx0,            std::max(k.cy0, y0), k.cx1, std::min(k.cy1, y1),
                   s.cover.data(), s.cols.data(), s.shuffle.data(), &s, &counts};
    switch (k.kind) {
        case Compositor::Call::Clear: {
            const uint32_t v = 0xFF000000u | uint32_t(k.col.r) << 16 | uint32_t(k.col.g) << 8 | k.col.b;
            if (!k.hidden)
                for (int y = std::max(0, y0); y < y1; ++y) fillRow(t.row(y), w, v);
            counts.filled += uint64_t(std::max(0, y1 - std::max(0, y0))) * uint64_t(w);
            break;
        }
        default: {
            // Light repeated at once: added in one pass that many times over
            // where the kernel can, else drawn again; counted as often as made.
            const bool onePass = Compositor::kernel == Kernel::Avx2;
            const int again = onePass ? k.again : 0;
            const uint64_t before = counts.blended;  // light is never written only
            const Ink ink(k.col, k.mode, again);
            for (int n = onePass ? 0 : k.again; n >= 0; --n) {
                if (k.kind == Compositor::Call::Fill)
                    drawFill(t, k.dst, ink);
                else if (k.kind == Compositor::Call::Copy)
                    drawCopy(t, *k.mask, k.src, k.dst, ink);
                else if (k.kind == Compositor::Call::Quad)
                    drawQuad(t, *k.mask, k.c, k.u0, k.u1, k.v0, k.v1, ink);
                else
                    drawTriangle(t, k.c[0], k.c[1], k.c[2], ink);
            }
            counts.blended += (counts.blended - before) * uint64_t(again);
        }
    }
}

}  // namespace

// Threads 1..n-1 of a frame; the caller is worker 0. The workers start
// with begin() and draw the calls as they are recorded: each takes a band
// of rows no one else holds and draws the calls it has not drawn yet, in
// order, so the pixels are those of one thread while the drawing thread
// is still working out the frame (making masks, laying out text). Once
// finish() closes the frame, every thread finishes the bands left. The
// frame is done when its bands are, not when every thread has checked in:
// a thread the system has not run yet (a busy machine) finds the frame
// closed and goes back to sleep, and the caller waits only for threads
// inside it.
struct Compositor::Pool {
    struct alignas(64) Band {
        std::atomic<bool> held{false}, done{false};
        std::atomic<int> drawn{0};  // calls drawn, in order
    };
    // Workers waiting for calls are woken every this many.
    static constexpr int kWakeEvery = 64;

    std::vector<std::thread> threads;
    std::mutex m;
    std::condition_variable wake, more, done;
    uint64_t generation = 0, wakes = 0;
    bool open = false, stop = false;
    Compositor* job = nullptr;
    // What the workers read on every round of the bands, on lines of its
    // own: set once a frame, read all through it; written by the drawing
    // thread with every call; written by the workers. A line shared by two
    // of these would be taken from the readers at every write.
    alignas(64) std::atomic<bool> closed{false}, dropped{false};
    std::unique_ptr<Band[]> band;
    int bands = 0, bandCap = 0, bandRows = 0;
    alignas(64) std::atomic<int> published{0};
    alignas(64) std::atomic<int> finished{0}, waiting{0};
    std::atomic<int> inside{0};  // threads drawing this frame (or just done with it)
    // help()'s job: its parts left count down, each taken by one thread;
    // one counter, so a thread late from the last job takes none of the next.
    alignas(64) std::atomic<int> taskLeftCount{0}, taskDone{0};
    void (*task)(void*, int) = nullptr;
    void* taskCtx = nullptr;
    bool taskLeft() const { return taskLeftCount.load(std::memory_order_seq_cst) > 0; }
    void runTask() {
        for (int n; (n = taskLeftCount.fetch_sub(1, std::memory_order_acq_rel)) > 0;) {
            task(taskCtx, n - 1);
            taskDone.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    explicit Pool(int extra) {
        for (int i = 1; i <= extra; ++i) threads.emplace_back([this, i] { loop(i); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> l(m);
            stop = true;
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }
    void loop(int index) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            wake.wait(l, [&] { return stop || generation != seen; });
            if (stop) return;
            seen = generation;
            if (!open) continue;
            // The drawing thread wakes one: it wakes the others.
            wake.notify_all();
            inside.fetch_add(1, std::memory_order_relaxed);
            Compositor* c = job;
            l.unlock();
            c->runBatch(index);
            const bool last = inside.fetch_sub(1, std::memory_order_acq_rel) == 1;
            l.lock();
            if (last) done.notify_all();
        }
    }
    // After a band's last call: the last band wakes the caller.
    void bandDone() {
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) {
            std::lock_guard<std::mutex> l(m);
            done.notify_all();
        }
    }
    // Wakes the workers waiting for calls. A wake-up is a system call that
    // costs the drawing thread more for every thread it wakes: it wakes one,
    // and that one the others (every wait ends at any wake).
    void wakeWaiting() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (waiting.load(std::memory_order_relaxed) == 0) return;
        {
            std::lock_guard<std::mutex> l(m);
            ++wakes;
        }
        more.notify_one();
    }
};

// A slot is claimed by the first worker to measure its mask in a frame
// and holds it for the rest of that frame; a worker that finds it taken
// by another mask, or still being written, measures the mask itself.
struct Compositor::Shared {
    static constexpr size_t kInts = sizeof(Extent) / sizeof(int);
    struct Slot {
        std::atomic<uint64_t> stamp{0};  // 2 * frame + 1 while written, + 2 once ready
        std::atomic<const Mask*> mask{nullptr};
        std::atomic<int> e[kInts];
    };
    static constexpr size_t kSlots = 256;
    Slot slot[kSlots];

    Extent find(const Mask& m, uint64_t frame) {
        static_assert(sizeof(Extent) == sizeof(int) * kInts);
        Slot& s = slot[(reinterpret_cast<uintptr_t>(&m) >> 4) % kSlots];
        const uint64_t writing = 2 * frame + 1, ready = writing + 1;
        uint64_t st = s.stamp.load(std::memory_order_acquire);
        int v[kInts];
        Extent e;
        if (st == ready && s.mask.load(std::memory_order_relaxed) == &m) {
            for (size_t i = 0; i < kInts; ++i) v[i] = s.e[i].load(std::memory_order_relaxed);
            std::memcpy(&e, v, sizeof e);
            return e;
        }
        e = extentOf(m);
        if (st < writing && s.stamp.compare_exchange_strong(st, writing, std::memory_order_acquire)) {
            std::memcpy(v, &e, sizeof e);
            s.mask.store(&m, std::memory_order_relaxed);
            for (size_t i = 0; i < kInts; ++i) s.e[i].store(v[i], std::memory_order_relaxed);
            s.stamp.store(ready, std::memory_order_release);
        }
        return e;
    }
};

namespace {
constexpr size_t kBlock = 256, kBlocks = 256;  // calls a block, blocks a batch
}

// The rows each call may touch apart from the calls: a band looks over
// every call for those it draws, and reads a few bytes each, not the call.
struct Compositor::Block {
    struct Rows {
        int y0, y1;
    };
    Rows rows[kBlock];
    Call call[kBlock];
};

Compositor::Compositor() {
    blocks_.resize(kBlocks);
    setWorkers(defaultWorkers());
}
Compositor::~Compositor() { dropBatch(); }

Compositor::Compositor(Compositor&& o) noexcept { *this = std::move(o); }

Compositor& Compositor::operator=(Compositor&& o) noexcept {
    if (this == &o) return *this;
    // Threads drawing for either would be left pointing at the old one.
    dropBatch();
    o.dropBatch();
    px_ = o.px_;
    w_ = o.w_, h_ = o.h_, stride_ = o.stride_;
    cx0_ = o.cx0_, cy0_ = o.cy0_, cx1_ = o.cx1_, cy1_ = o.cy1_;
    workers_ = o.workers_;
    scratch_ = std::move(o.scratch_);
    frame_ = o.frame_;
    shared_ = std::move(o.shared_);
    blocks_ = std::move(o.blocks_);
    count_ = 0;
    cleared_ = false;
    lit_ = false;
    pool_ = std::move(o.pool_);
    o.blocks_.resize(kBlocks);
    o.count_ = 0;
    return *this;
}

// A browser build without threads draws on its one thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr int kMaxWorkers = 1;
#else
constexpr int kMaxWorkers = 64;
#endif

int Compositor::defaultWorkers() {
    if (kMaxWorkers == 1) return 1;
    if (const char* e = std::getenv("TALVO_DRAW_WORKERS"); e && *e) {
        int n = std::atoi(e);
        if (n >= 1) return std::min(n, kMaxWorkers);
    }
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
}

void Compositor::setWorkers(int n) {
    n = std::clamp(n, 1, kMaxWorkers);
    dropBatch();
    if (n != workers_) pool_.reset();  // the threads start with the next frame
    workers_ = n;
    scratch_.resize(size_t(n));
    for (Scratch& s : scratch_) s.fit(w_);
}

void Compositor::Scratch::fit(int w) {
    const size_t n = size_t(std::max(w, 1));
    if (cover.size() < n + 8) cover.resize(n + 8);
    if (cols.size() < n + 8) cols.resize(n + 8);
    if (shuffle.size() < n + 8) shuffle.resize(n + 8);
    if (known.empty()) known.resize(64);
}

const Compositor::Extent& Compositor::Scratch::extent(const Mask& m) {
    // A mask stays as it is through a frame: found once a frame.
    Known& k = known[(reinterpret_cast<uintptr_t>(&m) >> 4) % known.size()];
    if (k.mask != &m || k.frame != frame) k = {&m, frame, shared ? shared->find(m, frame) : extentOf(m)};
    return k.e;
}

void Compositor::begin(uint32_t* pixels, int w, int h, int pitch) {
    dropBatch();
    cleared_ = false;
    lit_ = false;
    if (workers_ > 1 && !pool_) pool_ = std::make_unique<Pool>(workers_ - 1);
    px_ = pixels;
    w_ = w;
    h_ = h;
    stride_ = pitch / 4;
    scratch_.resize(size_t(workers_));
    if (pool_ && !shared_) shared_ = std::make_unique<Shared>();
    ++frame_;
    for (Scratch& s : scratch_) {
        s.fit(w);
        s.counts = {};
        s.frame = frame_;
        s.shared = pool_ ? shared_.get() : nullptr;
    }
    clip(nullptr);
    if (pool_ && w > 0 && h > 0) openBatch();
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

namespace {

// The call's box (pixels, before rounding) cut to the clip: the rows it may
// touch, or false where it touches none. A box that is not finite, or that
// reaches past a hundred million pixels, draws nothing: its pixel
// coordinates would overflow.
bool rowsOf(Compositor::Call& k, float le, float ri, float lo, float hi) {
    constexpr float kFar = 1e8f;
    if (!(le <= ri && lo <= hi && le > -kFar && ri < kFar && lo > -kFar && hi < kFar)) return false;
    if (std::floor(le) >= float(k.cx1) || std::ceil(ri) + 1 <= float(k.cx0)) return false;
    k.y0 = int(std::clamp(std::floor(lo) - 1, float(k.cy0), float(k.cy1)));
    k.y1 = int(std::clamp(std::ceil(hi) + 1, float(k.cy0), float(k.cy1)));
    return k.y1 > k.y0;
}

// std::min and max pass a NaN over, so the corners are checked themselves.
bool finite(std::initializer_list<Vec2> ps) {
    for (Vec2 p : ps)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

}  // namespace

void Compositor::record(const Call& k) {
    if (cleared_) {
        // The clear under an opaque fill of the whole frame (a scene's
        // background) or under another clear is not drawn: the same pixels.
        cleared_ = false;
        Call c = clearing_;
        c.hidden = k.kind == Call::Clear || (k.kind == Call::Fill && k.mode == Mode::Blend && k.col.a == 255 &&
                                             std::max(k.cx0, int(std::lround(k.dst.x))) <= 0 &&
                                             std::min(k.cx1, int(std::lround(k.dst.x + k.dst.w))) >= w_ &&
                                             std::max(k.cy0, int(std::lround(k.dst.y))) <= 0 &&
                                             std::min(k.cy1, int(std::lround(k.dst.y + k.dst.h))) >= h_);
        emit(c);
    }
    if (k.kind == Call::Clear) {
        flushLight();
        clearing_ = k;
        cleared_ = true;
        return;
    }
    // Light waits for the next call: the same again (stacked copies of one
    // glow) is added in the same pass.
    if (lit_) {
        if (light_.again < kMaxAgain && sameLight(light_, k)) {
            ++light_.again;
            return;
        }
        flushLight();
    }
    if (k.mode == Mode::Blend) return emit(k);
    light_ = k;
    lit_ = true;
}

void Compositor::flushLight() {
    if (!lit_) return;
    lit_ = false;
    emit(light_);
}

bool Compositor::sameLight(const Call& a, const Call& b) {
    return a.kind == b.kind && a.mode == b.mode && a.col.r == b.col.r && a.col.g == b.col.g && a.col.b == b.col.b &&
           a.col.a == b.col.a && a.y0 == b.y0 && a.y1 == b.y1 && a.cx0 == b.cx0 && a.cy0 == b.cy0 && a.cx1 == b.cx1 &&
           a.cy1 == b.cy1 && a.mask == b.mask && std::memcmp(&a.src, &b.src, sizeof a.src) == 0 &&
           std::memcmp(&a.dst, &b.dst, sizeof a.dst) == 0 && std::memcmp(a.c, b.c, sizeof a.c) == 0 &&
           std::memcmp(&a.u0, &b.u0, 4 * sizeof a.u0) == 0;
}

void Compositor::emit(const Call& k) {
    if (!batch_) {
        draw(k, px_, stride_, w_, k.y0, k.y1, scratch_[0]);
        return;
    }
    if (count_ == kBlock * kBlocks) {
        // A frame of very many calls goes out in parts, each complete
        // before the next begins.
        closeBatch();
        openBatch();
    }
    std::unique_ptr<Block>& block = blocks_[count_ / kBlock];
    if (!block) block = std::make_unique<Block>();
    block->rows[count_ % kBlock] = {k.y0, k.y1};
    block->call[count_ % kBlock] = k;
    ++count_;
    // Released with every call; the full fence that a waiting worker's
    // wake-up needs (against its count of waiting) only with each wake.
    pool_->published.store(int(count_), std::memory_order_release);
    if (count_ % Pool::kWakeEvery == 0) pool_->wakeWaiting();
}

Compositor::Counts Compositor::counts() const {
    Counts sum;
    for (const Scratch& s : scratch_) {
        sum.blended += s.counts.blended;
        sum.filled += s.counts.filled;
    }
    return sum;
}

void Compositor::finish() {
    if (cleared_) {
        cleared_ = false;
        emit(clearing_);
    }
    flushLight();
    if (batch_) closeBatch();
}

void Compositor::help(void (*job)(void*, int), void* ctx, int parts) {
    if (!batch_ || !pool_ || parts < 2) {
        for (int i = 0; i < parts; ++i) job(ctx, i);
        return;
    }
    Pool& p = *pool_;
    p.task = job;
    p.taskCtx = ctx;
    p.taskDone.store(0, std::memory_order_relaxed);
    p.taskLeftCount.store(parts, std::memory_order_seq_cst);
    // Workers drawing see the job between bands; only those asleep waiting
    // for calls need waking (one missed does no harm: the parts it would
    // take are taken here).
    p.wakeWaiting();
    p.runTask();
    // The last parts are short: wait for them in place.
    while (p.taskDone.load(std::memory_order_acquire) < parts) std::this_thread::yield();
}

void Compositor::openBatch() {
    settle();
    Pool& p = *pool_;
    // Several bands a worker, so that the crowded ones spread over all of
    // them, each a whole number of eights: a turned quad's rows are set up
    // eight at a time from the top of the band.
    p.bandRows = ((h_ + workers_ * 6 - 1) / (workers_ * 6) + 7) / 8 * 8;
    p.bands = (h_ + p.bandRows - 1) / p.bandRows;
    if (p.bands > p.bandCap) {
        p.band = std::make_unique<Pool::Band[]>(size_t(p.bands));
        p.bandCap = p.bands;
    }
    for (int b = 0; b < p.bands; ++b) {
        p.band[b].held.store(false, std::memory_order_relaxed);
        p.band[b].done.store(false, std::memory_order_relaxed);
        p.band[b].drawn.store(0, std::memory_order_relaxed);
    }
    count_ = 0;
    p.published.store(0);
    p.finished.store(0);
    p.closed.store(false);
    p.dropped.store(false);
    {
        std::lock_guard<std::mutex> l(p.m);
        p.job = this;
        p.open = true;
        ++p.generation;
    }
    p.wake.notify_one();  // which wakes the others
    batch_ = true;
}

void Compositor::closeBatch() {
    Pool& p = *pool_;
    {
        std::lock_guard<std::mutex> l(p.m);
        p.closed.store(true, std::memory_order_release);
        ++p.wakes;
    }
    p.more.notify_one();  // which wakes the others
    runBatch(0);
    // The last bands are being drawn: a few microseconds of waiting in
    // place spare the caller a wake-up from sleep, usually longer.
    for (int spin = 0; spin < 2000 && p.finished.load(std::memory_order_acquire) != p.bands; ++spin)
        std::this_thread::yield();
    std::unique_lock<std::mutex> l(p.m);
    p.done.wait(l, [&] { return p.finished.load(std::memory_order_acquire) == p.bands; });
    // The frame is drawn. Threads still on their way out only look at the
    // bands, all done: they are waited for before the bands are used again.
    p.open = false;
    batch_ = false;
    count_ = 0;
}

void Compositor::settle() {
    if (!pool_) return;
    Pool& p = *pool_;
    if (p.inside.load(std::memory_order_acquire) == 0) return;
    std::unique_lock<std::mutex> l(p.m);
    p.done.wait(l, [&] { return p.inside.load(std::memory_order_acquire) == 0; });
}

void Compositor::dropBatch() {
    if (!batch_) return settle();
    Pool& p = *pool_;
    {
        std::lock_guard<std::mutex> l(p.m);
        p.dropped.store(true, std::memory_order_release);
        p.closed.store(true, std::memory_order_release);
        p.open = false;
    }
    p.more.notify_all();
    std::unique_lock<std::mutex> l(p.m);
    p.done.wait(l, [&] { return p.inside.load(std::memory_order_acquire) == 0; });
    batch_ = false;
    count_ = 0;
}

void Compositor::runBatch(int worker) {
    Pool& p = *pool_;
    Scratch& scratch = scratch_[size_t(worker)];
    // Each thread starts at its own share of the bands.
    const int first = p.bands * worker / workers_;
    for (;;) {
        if (p.dropped.load(std::memory_order_acquire)) return;
        if (p.taskLeft()) p.runTask();  // the drawing thread waits on it
        // Closed first: then the calls published are all there will be.
        const bool closed = p.closed.load(std::memory_order_acquire);
        const int avail = p.published.load(std::memory_order_acquire);
        bool progressed = false, left = false;
        for (int i = 0; i < p.bands; ++i) {
            const int b = (first + i) % p.bands;
            Pool::Band& band = p.band[b];
            if (band.done.load(std::memory_order_relaxed)) continue;
            left = true;
            if (band.drawn.load(std::memory_order_relaxed) >= avail && !closed) continue;
            if (band.held.exchange(true, std::memory_order_acquire)) continue;
            // Seen again while held: another thread may have finished it, or
            // drawn past what this one saw published.
            if (band.done.load(std::memory_order_relaxed)) {
                band.held.store(false, std::memory_order_release);
                continue;
            }
            // Drawn up to what is published now, and finished if the frame
            // has closed since the scan began: a worker on its way through
            // the bands at the close need not come back to them.
            const bool complete = closed || p.closed.load(std::memory_order_acquire);
            const int from = band.drawn.load(std::memory_order_relaxed);
            const int to = std::max(from, p.published.load(std::memory_order_acquire));
            const int y0 = b * p.bandRows, y1 = std::min(h_, y0 + p.bandRows);
            for (int c = from; c < to; ++c) {
                const Block& bl = *blocks_[size_t(c) / kBlock];
                const Block::Rows r = bl.rows[size_t(c) % kBlock];
                if (r.y0 < y1 && r.y1 > y0) draw(bl.call[size_t(c) % kBlock], px_, stride_, w_, y0, y1, scratch);
            }
            band.drawn.store(to, std::memory_order_relaxed);
            if (complete) band.done.store(true, std::memory_order_relaxed);
            band.held.store(false, std::memory_order_release);
            if (complete) p.bandDone();
            progressed = true;
        }
        if (!left) return;
        if (progressed) continue;
        // The bands left are held by others, who finish them.
        if (closed) return;
        // Drawn up to what there is: wait for more.
        uint64_t woken = 0;  // the wakes before this wait, read under the lock
        const auto ready = [&] {
            return p.wakes != woken || p.closed.load(std::memory_order_acquire) || p.taskLeft() ||
                   p.published.load(std::memory_order_acquire) >= avail + Pool::kWakeEvery;
        };
        std::unique_lock<std::mutex> l(p.m);
        woken = p.wakes;
        p.waiting.fetch_add(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        p.more.wait(l, ready);
        // Woken by the drawing thread: the others still asleep are woken here.
        if (p.waiting.fetch_sub(1, std::memory_order_seq_cst) > 1) p.more.notify_all();
    }
}

namespace {
Compositor::Call callOf(Compositor::Call::Kind kind, SDL_Color c, Mode m, int cx0, int cy0, int cx1, int cy1) {
    Compositor::Call k{};
    k.kind = kind;
    k.col = c;
    k.mode = m;
    k.cx0 = cx0, k.cy0 = cy0, k.cx1 = cx1, k.cy1 = cy1;
    return k;
}
}  // namespace

void Compositor::clear(SDL_Color c) {
    Call k = callOf(Call::Clear, c, Mode::Blend, 0, 0, w_, h_);
    k.y0 = 0;
    k.y1 = h_;
    if (h_ > 0 && w_ > 0) record(k);
}

void Compositor::fill(SDL_FRect r, SDL_Color c, Mode m) {
    if (c.a == 0) return;
    Call k = callOf(Call::Fill, c, m, cx0_, cy0_, cx1_, cy1_);
    k.dst = r;
    if (rowsOf(k, r.x, r.x + r.w, r.y, r.y + r.h)) record(k);
}

void Compositor::copy(const Mask& mask, SDL_Rect src, SDL_FRect dst, SDL_Color c, Mode m) {
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0 || mask.a.empty() || c.a == 0) return;
    Call k = callOf(Call::Copy, c, m, cx0_, cy0_, cx1_, cy1_);
    k.mask = &mask;
    k.src = src;
    k.dst = dst;
    if (rowsOf(k, dst.x, dst.x + dst.w, dst.y, dst.y + dst.h)) record(k);
}

void Compositor::quad(const Mask& mask, const Vec2 c[4], float u0, float u1, float v0, float v1, SDL_Color col,
                      Mode m) {
    if (mask.a.empty() || col.a == 0) return;
    Call k = callOf(Call::Quad, col, m, cx0_, cy0_, cx1_, cy1_);
    k.mask = &mask;
    std::copy(c, c + 4, k.c);
    k.u0 = u0, k.u1 = u1, k.v0 = v0, k.v1 = v1;
    const Vec2 c2 = c[0] + (c[1] - c[0]) + (c[3] - c[0]);  // as the drawing finds it
    if (!finite({c[0], c[1], c[3], {u0, u1}, {v0, v1}})) return;
    if (rowsOf(k, std::min({c[0].x, c[1].x, c2.x, c[3].x}), std::max({c[0].x, c[1].x, c2.x, c[3].x}),
               std::min({c[0].y, c[1].y, c2.y, c[3].y}), std::max({c[0].y, c[1].y, c2.y, c[3].y})))
        record(k);
}

void Compositor::triangle(Vec2 a, Vec2 b, Vec2 c, SDL_Color col, Mode m) {
    if (col.a == 0) return;
    Call k = callOf(Call::Triangle, col, m, cx0_, cy0_, cx1_, cy1_);
    k.c[0] = a, k.c[1] = b, k.c[2] = c;
    if (finite({a, b, c}) &&
        rowsOf(k, std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
               std::max({a.y, b.y, c.y})))
        record(k);
}

}  // namespace eng::sdl
