// Counts the allocations a piece of code makes, for tests of code that must not allocate (the mix, the
// widgets). Replaces the global operator new and delete: include it in exactly one file of a test
// executable.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// Allocations are counted while counting is on. ThreadSanitizer brings its own operator new, so under it
// nothing is counted (kAllocationsCounted is false and the tests that count skip).
inline std::atomic<bool> count_allocations { false };
inline std::atomic<int> allocations { 0 };
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUDRA_NO_ALLOCATION_COUNTER 1
#endif
#endif
#ifdef LUDRA_NO_ALLOCATION_COUNTER
inline constexpr bool kAllocationsCounted = false;
#else
inline constexpr bool kAllocationsCounted = true;
void* operator new(size_t n)
{
    if (count_allocations.load(std::memory_order_relaxed)) allocations++;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Kept out of line so that the compiler does not pair the free with an inlined new.
__attribute__((noinline)) static void Release(void* p)
{
    std::free(p);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, size_t) noexcept
{
    Release(p);
}
void* operator new[](size_t n)
{
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    if (count_allocations.load(std::memory_order_relaxed)) allocations++;
    return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& tag) noexcept
{
    return operator new(n, tag);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Release(p);
}
#endif
