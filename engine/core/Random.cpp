#include "engine/core/Random.h"

namespace eng {
namespace {
// splitmix64 to spread the seed, xoshiro256** for the stream: small,
// fast and identical on every platform, so a seed replays a run exactly.
uint64_t s[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull};
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::seed(uint64_t seed) {
    for (auto& v : s) v = splitmix(seed);
}

uint64_t Random::next() {
    uint64_t result = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(min));
    // Lemire's multiply-shift: unbiased enough for game rolls, no modulo.
    unsigned __int128 m = (unsigned __int128)(next() >> 32) * span;
    return int(int64_t(min) + int64_t(uint64_t(m >> 32)));
}

float Random::value() { return float(double(next() >> 11) / double((1ull << 53) - 1)); }

float Random::range(float min, float maxInclusive) { return min + (maxInclusive - min) * value(); }

}  // namespace eng
