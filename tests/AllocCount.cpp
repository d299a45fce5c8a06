/*
 * Routes the program's plain, array and nothrow operator new through one malloc wrapper that
 * counts requests while the switch is on; the matching deletes release with free.
 */
#include "AllocCount.h"

#include <cstdlib>
#include <new>

std::atomic<bool> testing_alloc::counting{false};
std::atomic<long> testing_alloc::allocations{0};

namespace {
void* counted(std::size_t n) {
    if (testing_alloc::counting.load(std::memory_order_relaxed))
        testing_alloc::allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would turn into bad_alloc, so zero bytes
    // become one.
    return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
// Forwards to the scalar form, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Memory came from malloc, so free must release it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
