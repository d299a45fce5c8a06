#include "engine/core/Format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace eng::fmt {
namespace {

// Rounds half away from zero at `decimals` places, working on the shortest
// decimal text of the value so that 0.15 rounds like the 0.15 people see.
std::string fixed(double v, int decimals) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    double shortest = std::strtod(buf, nullptr);
    double scale = std::pow(10.0, decimals);
    double r = std::round(shortest * scale) / scale;  // std::round: halves away from zero
    if (r == 0) r = 0;  // no "-0"
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    return buf;
}

std::string group(const std::string& s) {
    size_t start = s[0] == '-' ? 1 : 0;
    size_t dot = s.find('.');
    size_t intEnd = dot == std::string::npos ? s.size() : dot;
    std::string out = s.substr(0, start);
    for (size_t i = start; i < intEnd; ++i) {
        out += s[i];
        size_t left = intEnd - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    out += s.substr(intEnd);
    return out;
}

}  // namespace

std::string N0(double v) {
    // Whole numbers are the common case (gold, scores and countdowns every
    // frame): halves are exact in binary, so rounding the value itself gives
    // the same result as rounding its shortest decimal text, without printf.
    if (std::isfinite(v) && std::fabs(v) < 1e15) {
        long long r = (long long)std::round(v);
        return group(std::to_string(r));
    }
    return group(fixed(v, 0));
}
// One decimal without printf for ordinary magnitudes (countdowns and the
// frame-rate line format every frame): tenths, rounded half away from zero.
static std::string tenths(double v) {
    long long t = (long long)std::round(v * 10);
    unsigned long long a = t < 0 ? 0ull - (unsigned long long)t : (unsigned long long)t;
    char buf[32];
    char* p = buf + sizeof buf;
    *--p = char('0' + a % 10);
    *--p = '.';
    a /= 10;
    do {
        *--p = char('0' + a % 10);
        a /= 10;
    } while (a > 0);
    if (t < 0) *--p = '-';
    return std::string(p, size_t(buf + sizeof buf - p));
}

std::string N1(double v) {
    if (std::isfinite(v) && std::fabs(v) < 1e14) return group(tenths(v));
    return group(fixed(v, 1));
}
std::string F1(double v) {
    if (std::isfinite(v) && std::fabs(v) < 1e14) return tenths(v);
    return fixed(v, 1);
}

std::string general(float v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", double(v));
    std::string s = buf;
    if (s == "-0") s = "0";
    return s;
}

std::string integer(long long v) { return std::to_string(v); }

}  // namespace eng::fmt
