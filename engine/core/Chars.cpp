#include "engine/core/Chars.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace eng {
namespace {

double readBack(const char* s, double) { return std::strtod(s, nullptr); }
float readBack(const char* s, float) { return std::strtof(s, nullptr); }

// Decimal digits `digits` (no point) with the value digits[0].digits[1..] x 10^exp.
struct Decimal {
    char digits[24];
    int count = 0;
    int exp = 0;
};

// Splits printf's "%.*e" text ("-d.ddde+XX") into digits and exponent.
Decimal split(const char* e) {
    Decimal d;
    if (*e == '-') ++e;
    for (; *e && *e != 'e'; ++e)
        if (*e != '.') d.digits[d.count++] = *e;
    if (*e == 'e') d.exp = std::atoi(e + 1);
    return d;
}

// Scientific form, with at least two exponent digits as printf writes them.
std::string scientific(const Decimal& d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%c%s%.*se%+03d", d.digits[0], d.count > 1 ? "." : "", d.count - 1, d.digits + 1,
                  d.exp);
    return buf;
}

// One unit added to or taken from the last digit; false when that would
// change the number of digits.
bool step(Decimal& d, int dir) {
    for (int i = d.count - 1; i >= 0; --i) {
        char c = char(d.digits[i] + dir);
        if (c >= '0' && c <= '9') {
            d.digits[i] = c;
            return d.digits[0] != '0';
        }
        d.digits[i] = dir > 0 ? '0' : '9';
    }
    return false;
}

template <class T>
Decimal shortest(T v) {
    constexpr int maxDigits = sizeof(T) == 4 ? 9 : 17;
    char buf[48];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, double(v));
        Decimal d = split(buf);
        if (readBack(buf, T()) == v) return d;
        // Beside a power of two the values that read back reach further on
        // one side: a neighbour of the nearest p-digit decimal may be the
        // only one that does.
        for (int dir : {1, -1}) {
            Decimal n = d;
            if (!step(n, dir)) continue;
            if (readBack(scientific(n).c_str(), T()) == v) return n;
        }
    }
    std::snprintf(buf, sizeof buf, "%.*e", maxDigits - 1, double(v));
    return split(buf);
}

template <class T>
std::to_chars_result write(char* first, char* last, T v) {
    std::string out;
    bool negative = std::signbit(v);
    if (std::isnan(v)) {
        out = negative ? "-nan" : "nan";
    } else if (std::isinf(v)) {
        out = negative ? "-inf" : "inf";
    } else if (v == 0) {
        out = negative ? "-0" : "0";
    } else {
        Decimal d = shortest(std::fabs(v));
        std::string sci = scientific(d);
        std::string fixed;
        std::string digits(d.digits, size_t(d.count));
        if (d.exp >= d.count - 1) {
            // A whole number is written with all its digits, as printf's %f
            // writes it, not padded with zeros.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", double(std::fabs(v)));
            fixed = whole;
        } else if (d.exp >= 0) {
            fixed = digits.substr(0, size_t(d.exp + 1)) + "." + digits.substr(size_t(d.exp + 1));
        } else {
            fixed = "0." + std::string(size_t(-d.exp - 1), '0') + digits;
        }
        out = fixed.size() <= sci.size() ? fixed : sci;
        if (negative) out.insert(out.begin(), '-');
    }
    if (last - first < std::ptrdiff_t(out.size())) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

bool lower(char c, char want) { return c == want || c == want - 'a' + 'A'; }

// Length of `word` (case-insensitive) at the front of [p, last), or 0.
size_t word(const char* p, const char* last, const char* w) {
    size_t n = std::strlen(w);
    if (size_t(last - p) < n) return 0;
    for (size_t i = 0; i < n; ++i)
        if (!lower(p[i], w[i])) return 0;
    return n;
}

template <class T>
std::from_chars_result read(const char* first, const char* last, T& out) {
    const char* p = first;
    bool negative = p < last && *p == '-';
    if (negative) ++p;
    if (size_t n = word(p, last, "infinity"); n || (n = word(p, last, "inf"))) {
        out = negative ? -INFINITY : INFINITY;
        return {p + n, std::errc()};
    }
    if (size_t n = word(p, last, "nan")) {
        const char* q = p + n;
        // nan(n-char-sequence) belongs to the number only when closed.
        if (q < last && *q == '(') {
            const char* r = q + 1;
            while (r < last && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_')) ++r;
            if (r < last && *r == ')') q = r + 1;
        }
        out = negative ? -NAN : NAN;
        return {q, std::errc()};
    }
    const char* digitsStart = p;
    bool nonzero = false;
    size_t digits = 0;
    while (p < last && *p >= '0' && *p <= '9') nonzero |= *p++ != '0', ++digits;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && *p >= '0' && *p <= '9') nonzero |= *p++ != '0', ++digits;
    }
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && *q >= '0' && *q <= '9') {
            while (q < last && *q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    std::string s(negative ? "-" : "");
    s.append(digitsStart, p);
    T v = readBack(s.c_str(), T());
    if (std::isinf(v) || (v == 0 && nonzero)) return {p, std::errc::result_out_of_range};
    out = v;
    return {p, std::errc()};
}

}  // namespace

std::to_chars_result toChars(char* first, char* last, double v) { return write(first, last, v); }
std::to_chars_result toChars(char* first, char* last, float v) { return write(first, last, v); }
std::from_chars_result fromChars(const char* first, const char* last, double& out) { return read(first, last, out); }
std::from_chars_result fromChars(const char* first, const char* last, float& out) { return read(first, last, out); }

}  // namespace eng
