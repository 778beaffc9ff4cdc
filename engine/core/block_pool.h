#pragma once
// Small objects that come and go during play (actions, the game's board states) take their memory from
// free lists of blocks by size instead of the heap: a block given back waits for the next object of its
// size, and reserve() makes blocks ahead of play, so frames that make and drop such objects take nothing
// from the heap once the lists hold what a level needs. Blocks never go back to the heap. Requests above
// kLargest bytes go to the heap as usual. Safe from any thread.
#include <cstddef>
#include <new>

namespace eng {

namespace block_pool {

inline constexpr std::size_t kStep = 16;      // block sizes are multiples of this
inline constexpr std::size_t kLargest = 512;  // the largest pooled block

void* take(std::size_t bytes);
void give(void* block, std::size_t bytes) noexcept;
// Makes blocks until at least `count` wait for objects of `bytes` bytes.
void reserve(std::size_t bytes, std::size_t count);
// Blocks waiting for objects of `bytes` bytes.
std::size_t idle(std::size_t bytes);

}  // namespace block_pool

// Derive from this to take the objects' memory from the block pool. In a class hierarchy the base needs a
// virtual destructor, so that a delete gives back the size of the whole object.
struct Pooled {
  static void* operator new(std::size_t bytes) { return block_pool::take(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { block_pool::give(block, bytes); }
};

// The block pool as a container allocator, for the small arrays inside pooled objects.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: converts like std::allocator
  T* allocate(std::size_t n) { return static_cast<T*>(block_pool::take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { block_pool::give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace eng
