// The play maths: close to the exact values, with the edge cases the C
// library gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/core/Math.h"

namespace {

// Within one float step of the value computed in double precision.
void near(float got, double exact, const char* what, double at) {
    float e = float(exact);
    // The gap to the next float away from zero, so the tolerance scales with the value: about
    // 1.2e-7 at 1, about 1.4e-45 at 0.
    float step = std::nextafter(std::fabs(e), INFINITY) - std::fabs(e);
    EXPECT_LE(std::fabs(double(got) - exact), double(step)) << what << "(" << at << ") = " << got << ", not " << exact;
}

}  // namespace

TEST(PlayMath, WithinAFloatStepOverTheGamesRanges) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(-4000.f, 4000.f), small(-7.f, 7.f), coord(-50.f, 50.f),
        blend(-90.f, 5.f);
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds reach hundreds of turns from zero, even ones little more than one.
        float a = i % 2 ? angle(rng) : small(rng);
        near(eng::sin(a), std::sin(double(a)), "sin", a);
        near(eng::cos(a), std::cos(double(a)), "cos", a);
        float s, c;  // both at once: the same bits in every quarter turn
        eng::sinCos(a, s, c);
        ASSERT_TRUE(s == eng::sin(a) && c == eng::cos(a)) << a;
        float y = coord(rng), x = coord(rng);
        near(eng::atan2(y, x), std::atan2(double(y), double(x)), "atan2", y / x);
        float b = blend(rng);
        near(eng::exp(b), std::exp(double(b)), "exp", b);
    }
}

TEST(PlayMath, EdgeCases) {
    const float inf = std::numeric_limits<float>::infinity(), pi = float(M_PI);
    struct Case {
        float y, x, atan2;
    };
    // With y zero, the sign of x, even of a zero x, picks 0 or pi, and the sign of y carries over:
    // (0, -0) gives pi, (-0, -0) gives -pi.
    const Case quadrants[] = {
        {0.f, 1.f, 0.f},       {1.f, 0.f, pi / 2},     {0.f, -1.f, pi},       {-1.f, 0.f, -pi / 2},
        {1.f, 1.f, pi / 4},    {-1.f, -1.f, -3 * pi / 4}, {0.f, 0.f, 0.f},    {0.f, -0.f, pi},
        {-0.f, -0.f, -pi},     {inf, inf, pi / 4},     {-inf, -inf, -3 * pi / 4}, {1.f, inf, 0.f},
        {1.f, -inf, pi},       {inf, 3.f, pi / 2},
    };
    for (const Case& c : quadrants) EXPECT_FLOAT_EQ(eng::atan2(c.y, c.x), c.atan2) << c.y << ", " << c.x;
    // EXPECT_FLOAT_EQ takes 0 and -0 as equal, so a row in the table could not catch a lost sign.
    EXPECT_TRUE(std::signbit(eng::atan2(-0.f, 1.f))) << "the sign of a zero angle is kept";
    EXPECT_TRUE(std::isnan(eng::atan2(NAN, 1.f)));

    EXPECT_EQ(eng::sin(0.f), 0.f);
    EXPECT_EQ(eng::cos(0.f), 1.f);
    EXPECT_TRUE(std::isnan(eng::sin(inf)) && std::isnan(eng::cos(-inf)) && std::isnan(eng::sin(NAN)));
    // Both start as numbers, so the NaN check passes only if the call writes both.
    float s = 0, c = 0;
    eng::sinCos(-inf, s, c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));

    EXPECT_EQ(eng::exp(0.f), 1.f);
    EXPECT_EQ(eng::exp(-200.f), 0.f);
    EXPECT_EQ(eng::exp(100.f), inf);
    EXPECT_TRUE(std::isnan(eng::exp(NAN)));
    // The exact value is about 1.3 times the smallest float above zero and the tolerance is one
    // such float, so a result flushed to zero fails.
    near(eng::exp(-103.f), std::exp(-103.0), "exp", -103);  // a subnormal float
    // Just below the overflow near 88.72, so the result must still be finite.
    near(eng::exp(88.7f), std::exp(double(88.7f)), "exp", 88.7f);
}
