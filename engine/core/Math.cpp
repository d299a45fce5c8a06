#include "engine/core/Math.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace eng {
namespace {

// pi/2 in two parts: the first has 33 significant bits, so k * kPio2Hi is
// exact for every k a float argument can give below 2^20.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPio2 = 1.57079632679489655800e+00;
constexpr double kPio4 = 7.85398163397448278999e-01;

// Minimax polynomials for sin and cos on [-pi/4, pi/4], far more accurate
// than a float needs.
double sinKernel(double r) {
    double z = r * r;
    double p = -1.66666666666666324348e-01 +
               z * (8.33333333332248946124e-03 +
                    z * (-1.98412698298579493134e-04 +
                         z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    return r + r * z * p;
}
double cosKernel(double r) {
    double z = r * r;
    double p = 4.16666666666666019037e-02 +
               z * (-1.38888888888741095749e-03 +
                    z * (2.48015872894767294178e-05 +
                         z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
    return 1.0 - 0.5 * z + z * z * p;
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more for huge x); the
// quarter turn k mod 4.
double reduce(double x, int& quarter) {
    double k = std::nearbyint(x * kTwoOverPi);
    // The low bits of the whole k (two's complement: -1 is 3); fmod, a
    // library call, only where k is past an integer's range.
    if (std::fabs(k) < 0x1p62) {
        quarter = int(int64_t(k) & 3);
    } else {
        quarter = int(std::fmod(k, 4.0));
        if (quarter < 0) quarter += 4;
    }
    return (x - k * kPio2Hi) - k * kPio2Lo;
}

// atan on [0, 1]: one more halving of the range about tan(pi/8), then the
// series, which converges fast there.
double atanUnit(double t) {
    double base = 0;
    if (t > 0.41421356237309503) {
        base = kPio4;
        t = (t - 1.0) / (t + 1.0);
    }
    double z = t * t;
    double sum = 0;
    for (int n = 16; n >= 0; --n) sum = 1.0 / double(2 * n + 1) - z * sum;
    return base + t * sum;
}

}  // namespace

float sin(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    int q;
    double r = reduce(x, q);
    double v = q == 0 ? sinKernel(r) : q == 1 ? cosKernel(r) : q == 2 ? -sinKernel(r) : -cosKernel(r);
    return float(v);
}

float cos(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    int q;
    double r = reduce(x, q);
    double v = q == 0 ? cosKernel(r) : q == 1 ? -sinKernel(r) : q == 2 ? -cosKernel(r) : sinKernel(r);
    return float(v);
}

void sinCos(float x, float& s, float& c) {
    if (!std::isfinite(x)) {
        s = c = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    int q;
    const double r = reduce(x, q), sk = sinKernel(r), ck = cosKernel(r);
    s = float(q == 0 ? sk : q == 1 ? ck : q == 2 ? -sk : -ck);
    c = float(q == 0 ? ck : q == 1 ? -sk : q == 2 ? -ck : sk);
}

float atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    const bool left = std::signbit(x);
    double ax = std::fabs(double(x)), ay = std::fabs(double(y));
    double a;
    if (ay == 0 && ax == 0) {
        a = 0;
    } else if (std::isinf(ax) && std::isinf(ay)) {
        a = kPio4;
    } else if (ay <= ax) {
        a = atanUnit(ay / ax);
    } else {
        a = kPio2 - atanUnit(ax / ay);
    }
    if (left) a = kPi - a;
    return float(std::signbit(y) ? -a : a);
}

float exp(float x) {
    if (std::isnan(x)) return x;
    if (x > 88.8f) return std::numeric_limits<float>::infinity();
    if (x < -104.0f) return 0.0f;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    double k = std::nearbyint(double(x) * kInvLn2);
    double r = (double(x) - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2
    double sum = 1;
    for (int n = 14; n >= 1; --n) sum = 1.0 + r * sum / double(n);
    return float(std::ldexp(sum, int(k)));
}

}  // namespace eng
