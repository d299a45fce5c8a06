// The number formats the game shows.
#include <gtest/gtest.h>

#include "engine/core/Format.h"

using namespace eng;

// The table has halves on both sides of zero: 2.5 gives 3 and -2.5 gives -3, so neither rounding
// halves to even nor floor(x + 0.5) would pass. -0.4 must read "0" without a sign. 999.5 must be
// rounded before it is grouped, because it gains a digit and with it a comma.
TEST(NumberFormat, N0GroupsDigitsAndRoundsHalvesAwayFromZero) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},           {7, "7"},           {999, "999"},         {1000, "1,000"},
        {12500, "12,500"},  {999999, "999,999"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
        {1.4, "1"},         {1.6, "2"},         {0.5, "1"},           {2.5, "3"},
        {-0.5, "-1"},       {-2.5, "-3"},       {-0.4, "0"},          {999.5, "1,000"},
        {1234567.5, "1,234,568"}, {2147483647, "2,147,483,647"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt::N0(c.value), c.text) << c.value;
}

TEST(NumberFormat, N1AndF1ShowOneDecimal) {
    struct Case {
        double value;
        const char* n1;
        const char* f1;
    };
    // The doubles nearest to 0.15 and 0.95 lie just below those values, so rounding the exact
    // binary value would show 0.1 and 0.9. The two formats differ in the comma alone: 1234.56
    // gives "1,234.6" and "1234.6".
    const Case cases[] = {
        {1, "1.0", "1.0"},         {0.9, "0.9", "0.9"},        {0.95, "1.0", "1.0"},
        {0.15, "0.2", "0.2"},      {0.25, "0.3", "0.3"},       {0.04, "0.0", "0.0"},
        {-0.05, "-0.1", "-0.1"},   {-0.04, "0.0", "0.0"},      {1234.56, "1,234.6", "1234.6"},
        {16.66, "16.7", "16.7"},   {60, "60.0", "60.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt::N1(c.value), c.n1) << c.value;
        EXPECT_EQ(fmt::F1(c.value), c.f1) << c.value;
    }
}

TEST(NumberFormat, GeneralFloatFormatDropsTrailingZeros) {
    struct Case {
        float value;
        const char* text;
    };
    // 1.2f widened to double is about 1.20000005, yet the text must be the short "1.2".
    const Case cases[] = {
        {1.2f, "1.2"}, {2, "2"},       {120, "120"},           {0.1f, "0.1"},          {0, "0"},
        {-0.0f, "0"},  {-3.5f, "-3.5"}, {0.3333333f, "0.3333333"}, {1234567, "1234567"}, {1.05f, "1.05"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt::general(c.value), c.text) << c.value;
}
