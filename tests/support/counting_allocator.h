#pragma once
// Replaces the global allocator with one that counts allocations while counting is on. Include it in
// exactly one file of a test program (the *_alloc_test.cpp programs of tests/).
#include <atomic>
#include <cstdlib>
#include <new>

namespace alloc_count {

inline std::atomic<long> allocations{0};
inline std::atomic<bool> counting{false};

inline void* take(std::size_t n) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}


}  // namespace alloc_count

void* operator new(std::size_t n) {
  if (void* p = alloc_count::take(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = alloc_count::take(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return alloc_count::take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return alloc_count::take(n); }
// These deletes are the allocator's own other half: the memory came from malloc in take().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
