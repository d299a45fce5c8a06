#pragma once
// Every heap allocation of the test program is counted while `counting` is
// on (the program's operator new is replaced once, in AllocCount.cpp).
#include <atomic>

namespace testing_alloc {
extern std::atomic<bool> counting;
extern std::atomic<long> allocations;

// Counts the allocations made while it lives.
struct Counted {
    Counted() {
        allocations = 0;
        counting = true;
    }
    ~Counted() { counting = false; }
    long count() const { return allocations.load(); }
};
}  // namespace testing_alloc
