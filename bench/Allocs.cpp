// A counting operator new for the whole benchmark program.
#include "Allocs.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Replaces the global allocation operators with ones built on malloc and aligned_alloc that bump
// this one counter. Deletes never lower it, so a caller measures a stretch of work by subtracting
// two readings of allocations(). Relaxed order is enough, as no other data is published through
// it.
std::atomic<uint64_t> count{0};

void* counted(std::size_t n) {
    count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would take for failure and throw.
    return std::malloc(n ? n : 1);
}
void* countedAligned(std::size_t n, std::align_val_t a) {
    count.fetch_add(1, std::memory_order_relaxed);
    const std::size_t al = std::max(sizeof(void*), std::size_t(a));
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
    return std::aligned_alloc(al, (std::max<std::size_t>(n, 1) + al - 1) / al * al);
}
}  // namespace

uint64_t bench::allocations() { return count.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
// Forwards, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = countedAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// free takes blocks from both allocators, so every delete ignores size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
