/*
 * A float RGBA colour with per-channel multiply and blend; channels may leave 0..1 in between, as
 * clamping waits until rgba8().
 */
#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // 0xRRGGBB
    static constexpr Color hex(uint32_t rgb, float a = 1) {
        return {float((rgb >> 16) & 255) / 255.f, float((rgb >> 8) & 255) / 255.f, float(rgb & 255) / 255.f, a};
    }
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    // Red takes the top byte and alpha the lowest, so opaque red is 0xFF0000FF.
    uint32_t rgba8() const {
        // Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1 stays 255.
        auto q = [](float v) { return uint32_t(clamp01(v) * 255.f + 0.5f); };
        return (q(r) << 24) | (q(g) << 16) | (q(b) << 8) | q(a);
    }
};

inline Color lerp(const Color& x, const Color& y, float t) {
    return {lerp(x.r, y.r, t), lerp(x.g, y.g, t), lerp(x.b, y.b, t), lerp(x.a, y.a, t)};
}

}  // namespace eng
