// Number text that is the same in every build: the native library's
// std::to_chars / std::from_chars are the reference where they exist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "engine/core/Chars.h"

using namespace eng;

namespace {

// std::bit_cast, which the web build's library lacks.
template <class To, class From>
To bits(From f) {
    // Unequal sizes would make the memcpy read past f or leave part of it behind, so they stop the
    // build.
    static_assert(sizeof(To) == sizeof(From));
    To t;
    std::memcpy(&t, &f, sizeof t);
    return t;
}

// The result ends at r.ptr, not at a terminator, so the string is built from the two pointers. A
// failed expectation here is recorded and the caller's test carries on.
template <class T>
std::string text(T v) {
    char buf[64];
    auto r = toChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Called without a format, std::to_chars picks the shortest text that reads back, the same choice
// text() is held to.
template <class T>
std::string libraryText(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
#endif

// Random bit patterns over every exponent, and the values a game writes.
template <class T, class Bits>
std::vector<T> sample(int n) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::vector<T> out;
    for (int i = 0; i < n; ++i) {
        // Bits(rng()) keeps the low 32 bits for a float and all 64 for a double, so subnormals and
        // both signs can turn up.
        T v = bits<T>(Bits(rng()));
        // NaN and infinity are dropped: a NaN's payload bits would not survive the text. The
        // result thus holds between 2n and 3n values.
        if (std::isfinite(v)) out.push_back(v);
        // Thousandths from -2000 to 1999.999: a remainder of 2001500 gives 1500 / 1000 = 1.5. The
        // cast to int comes before the subtraction, which would wrap if done unsigned.
        out.push_back(T(int(rng() % 4000000) - 2000000) / T(1000));
        out.push_back(T(1) / T(60 + int(rng() % 100)));
    }
    return out;
}

}  // namespace

TEST(NumberText, ShortestTextInBothFormsAsTheLibraryWritesIt) {
    struct Case {
        double value;
        const char* text;
    };
    // The shorter of fixed and scientific form wins, and a tie goes to fixed: 0.001 and 1e-03 both
    // take five characters, while 0.0001 takes six against five for 1e-04.
    const Case doubles[] = {
        {0.0, "0"},           {-0.0, "-0"},        {1, "1"},
        {100, "100"},         {0.1, "0.1"},        {-2.5, "-2.5"},
        {0.001, "0.001"},     {0.0001, "1e-04"},   {1234567, "1234567"},
        {1e16, "1e+16"},      {1e22, "1e+22"},     {123456789012345680000.0, "123456789012345683968"},
        {1.0 / 60, "0.016666666666666666"},        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {INFINITY, "inf"},    {-INFINITY, "-inf"}, {NAN, "nan"},
        // A whole number in fixed form has all its digits; beside a power of
        // two the nearest decimal of the shortest length may not read back.
        {9007199254740992.0, "9007199254740992"},  {std::ldexp(1.0, -1017), "7.120236347223045e-307"},
    };
    for (const Case& c : doubles) EXPECT_EQ(text(c.value), c.text) << c.text;
    struct FloatCase {
        float value;
        const char* text;
    };
    // Digits are the fewest that single out the value among floats: widened to double first,
    // 146.8099 would come out as 146.80990600585938.
    const FloatCase floats[] = {
        {0.1f, "0.1"},           {146.80990600585938f, "146.8099"}, {16777216.f, "16777216"},
        {1e10f, "1e+10"},        {3.4028235e38f, "3.4028235e+38"},  {1e-45f, "1e-45"},
        {-0.016666668f, "-0.016666668"},
    };
    for (const FloatCase& c : floats) EXPECT_EQ(text(c.value), c.text) << c.text;

    // 0.125 needs five characters, so three must give the error and not a cut-off text.
    char small[3];
    EXPECT_EQ(toChars(small, small + sizeof small, 0.125).ec, std::errc::value_too_large);
}

template <class T, class Bits>
void expectRoundTripsAsTheLibraryWrites() {
    for (T v : sample<T, Bits>(5000)) {
        std::string t = text(v);
        T back = 0;
        auto r = fromChars(t.data(), t.data() + t.size(), back);
        // The end pointer is checked too, since a parse that stopped early would still report
        // success.
        ASSERT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << t;
        // Compared as bits because -0.0 == 0.0 would hide a lost sign.
        ASSERT_EQ(bits<Bits>(back), bits<Bits>(v)) << t;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        ASSERT_EQ(t, libraryText(v));
#endif
    }
}

TEST(NumberText, EveryValueReadsBackToItsOwnBitsAndMatchesTheLibrary) {
    // A failed ASSERT returns only from the helper, so the floats are still tried after the
    // doubles fail.
    expectRoundTripsAsTheLibraryWrites<double, uint64_t>();
    expectRoundTripsAsTheLibraryWrites<float, uint32_t>();
}

TEST(NumberText, ReadsTheLibrarysFormatWithItsErrors) {
    struct Case {
        const char* text;
        std::errc ec;
        int used;       // characters taken
        double value;   // when read (else `out` keeps 7)
    };
    // The longest valid prefix is taken, so "2E-3x" uses four characters. A number out of range is
    // still consumed whole, though its value is not stored; a zero mantissa is never out of range,
    // whatever its exponent.
    const Case cases[] = {
        {"1.5", std::errc(), 3, 1.5},
        {"-0.25", std::errc(), 5, -0.25},
        {"2e3", std::errc(), 3, 2000},
        {"2E-3x", std::errc(), 4, 0.002},
        {"5.", std::errc(), 2, 5},
        {".5", std::errc(), 2, 0.5},
        {"1e", std::errc(), 1, 1},        // an exponent needs digits
        {"1e+", std::errc(), 1, 1},
        {"12 3", std::errc(), 2, 12},
        {"inf", std::errc(), 3, INFINITY},
        {"-Infinity", std::errc(), 9, -INFINITY},
        {"infinit", std::errc(), 3, INFINITY},
        {"", std::errc::invalid_argument, 0, 7},
        {"+1", std::errc::invalid_argument, 0, 7},
        {" 1", std::errc::invalid_argument, 0, 7},
        {"-", std::errc::invalid_argument, 0, 7},
        {".", std::errc::invalid_argument, 0, 7},
        {"e5", std::errc::invalid_argument, 0, 7},
        {"0x10", std::errc(), 1, 0},      // no hex in the general format
        {"1e400", std::errc::result_out_of_range, 5, 7},
        {"-1e400", std::errc::result_out_of_range, 6, 7},
        {"1e-400", std::errc::result_out_of_range, 6, 7},
        {"0e-400", std::errc(), 6, 0},
        {"4.9e-324", std::errc(), 8, 5e-324},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        double out = 7;
        auto r = fromChars(t.data(), t.data() + t.size(), out);
        EXPECT_EQ(r.ec, c.ec) << t;
        EXPECT_EQ(r.ptr - t.data(), c.used) << t;
        EXPECT_EQ(out, c.value) << t;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        double lib = 7;
        // Running the library on the same input checks the table's expectations as well as
        // fromChars.
        auto l = std::from_chars(t.data(), t.data() + t.size(), lib);
        EXPECT_EQ(l.ec, r.ec) << "the library: " << t;
        EXPECT_EQ(l.ptr, r.ptr) << "the library: " << t;
        EXPECT_EQ(lib, out) << "the library: " << t;
#endif
    }
    // NaN equals nothing, itself included, so it cannot sit in the table above. The bracketed part
    // belongs to the number: seven characters are taken and the x is left.
    std::string nan = "nan(12)x";
    double out = 0;
    auto r = fromChars(nan.data(), nan.data() + nan.size(), out);
    EXPECT_TRUE(std::isnan(out));
    EXPECT_EQ(r.ptr - nan.data(), 7);
    float f = 0;
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the float overload must
    // apply its own limit.
    std::string big = "1e39";
    EXPECT_EQ(fromChars(big.data(), big.data() + big.size(), f).ec, std::errc::result_out_of_range) << "beyond a float";
}
