#pragma once
// Number formats the game shows.
//   N0: digit grouping with ",", no decimals, halves away from zero (12,345)
//   N1: digit grouping, one decimal (1.0, 0.9)
//   F1: one decimal, no grouping
//   general: at most seven significant digits, no trailing zeros (1.2, 2, 120)
#include <string>

namespace eng::fmt {

std::string N0(double v);
std::string N1(double v);
std::string F1(double v);
std::string general(float v);
std::string integer(long long v);

}  // namespace eng::fmt
