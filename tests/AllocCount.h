#pragma once
// Counts every heap allocation of the test program while `counting` is on
// (the program's operator new is replaced in AllocCount.cpp).
#include <atomic>

namespace alloc {
extern std::atomic<bool> counting;
extern std::atomic<long> allocations;
}  // namespace alloc
