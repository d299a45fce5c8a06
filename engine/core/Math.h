#pragma once
// Small 2D maths for the scene graph. Angles are degrees about z,
// counter-clockwise positive, as the game's tables are written.
#include <cmath>

namespace eng {

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 1.0f / 57.29578f;

// The transcendental functions for everything that affects play. The C
// maths libraries of the native and the web build round some results
// differently, which changes a run; these use only additions,
// multiplications and exact roundings, so every build gets the same bits.
// Within one float rounding of the exact value (radians).
float sin(float x);
float cos(float x);
// Both at once (one reduction), the very bits of sin() and cos().
void sinCos(float x, float& s, float& c);
float atan2(float y, float x);
float exp(float x);

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSq() const { return x * x + y * y; }
    // Zero stays zero, as a stick released at its centre expects.
    Vec2 normalized() const {
        float l = length();
        return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
    }
};

inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
inline Vec2 rotate(Vec2 v, float degrees) {
    float s, c;
    eng::sinCos(degrees * kDegToRad, s, c);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
inline float clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
// Interpolation with the factor clamped to 0..1.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
// Normalises an angle into (-180, 180].
inline float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace eng
