#pragma once
// Heap allocations of this program so far (every operator new), for the
// benchmarks that count what a frame allocates.
#include <cstdint>

namespace bench {
uint64_t allocations();
}
