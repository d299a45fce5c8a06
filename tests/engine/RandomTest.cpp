// Seeded random numbers and their two range rules.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

using namespace eng;

TEST(RandomRanges, IntegersExcludeTheUpperBoundFloatsIncludeIt) {
    // A fixed seed makes the draws, and so the result of this test, the same on each run.
    Random::seed(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int r = Random::range(2, 6);
        ASSERT_GE(r, 2);
        ASSERT_LT(r, 6);
        seen.insert(r);
    }
    // Equality also shows that each of the four values came up, not just that none was outside.
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    EXPECT_EQ(Random::range(5, 5), 5) << "an empty range gives its lower end";
    EXPECT_EQ(Random::range(-3, -2), -3);
    float lo = 1, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        float f = Random::range(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    // The lowest hundredth is 0.5 percent of a range of width 2, so about ten of 2000 draws should
    // fall there, and as many at the top.
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(Random::range(2.f, 2.f), 2.f);
}

TEST(RandomRanges, ASeedReplaysTheSameSequence) {
    Random::seed(99);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(Random::range(0, 1000));
    Random::seed(99);
    std::vector<int> b;
    for (int i = 0; i < 20; ++i) b.push_back(Random::range(0, 1000));
    EXPECT_EQ(a, b);
    // A neighbouring seed must give another sequence; otherwise the seed could be ignored and the
    // check above would still pass.
    Random::seed(100);
    std::vector<int> c;
    for (int i = 0; i < 20; ++i) c.push_back(Random::range(0, 1000));
    EXPECT_NE(a, c);
}
