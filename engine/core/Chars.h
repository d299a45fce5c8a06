#pragma once
// Floating-point text conversion that gives the same result in every build:
// the web build's C++ library has no floating-point std::to_chars or
// std::from_chars, and recordings must be byte-identical across builds.
//
// toChars writes the shortest text that reads back to the same value, in
// fixed or scientific form, whichever is shorter (fixed on a tie), exactly
// as std::to_chars(first, last, v) does. fromChars reads the longest prefix
// in std::from_chars's general format (optional "-", digits with an optional
// point and exponent, or inf / infinity / nan), with the same errors: no
// number at all is invalid_argument; a finite text beyond the type's range,
// or a nonzero one that rounds to zero, is result_out_of_range and leaves
// `out` as it was. Both ignore the C locale.
#include <charconv>
#include <type_traits>

namespace eng {

std::to_chars_result toChars(char* first, char* last, double v);
std::to_chars_result toChars(char* first, char* last, float v);
std::from_chars_result fromChars(const char* first, const char* last, double& out);
std::from_chars_result fromChars(const char* first, const char* last, float& out);
// Integers as the library reads them, so a reader uses one name for all.
template <class T>
    requires std::is_integral_v<T>
std::from_chars_result fromChars(const char* first, const char* last, T& out) {
    return std::from_chars(first, last, out);
}

}  // namespace eng
