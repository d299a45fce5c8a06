#pragma once
// Seedable random numbers with the two range rules the game relies on:
// integers with an exclusive upper bound, floats with an inclusive one.
#include <cstdint>

namespace eng {

class Random {
public:
    static void seed(uint64_t s);
    // min <= r < maxExclusive; returns min when the range is empty.
    static int range(int min, int maxExclusive);
    // min <= r <= maxInclusive.
    static float range(float min, float maxInclusive);
    static float value();  // 0..1 inclusive
    static uint64_t next();
};

}  // namespace eng
