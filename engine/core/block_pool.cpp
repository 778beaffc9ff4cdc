#include "engine/core/block_pool.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define LUMO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LUMO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define LUMO_POISON(p, n) ((void)(p), (void)(n))
#define LUMO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace eng::block_pool {

namespace {

constexpr std::size_t kClasses = kLargest / kStep;

struct FreeBlock {
  FreeBlock* next;
};

// A lock held for a few instructions, nearly always by the main thread alone: a spin costs less than a
// mutex's lock and unlock, and a pool is taken from hundreds of times in a busy frame.
class SpinLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();  // the holder may be off its core
    }
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

struct Pool {
  SpinLock lock;
  std::array<FreeBlock*, kClasses> heads{};
  std::array<std::size_t, kClasses> counts{};
};

// Built in place and never destroyed: objects destroyed late at exit may still give blocks back.
Pool& pool() {
  alignas(Pool) static unsigned char storage[sizeof(Pool)];
  static Pool* p = new (storage) Pool;
  return *p;
}

bool pooled(std::size_t bytes) { return bytes > 0 && bytes <= kLargest; }
std::size_t classOf(std::size_t bytes) { return (bytes + kStep - 1) / kStep - 1; }
std::size_t blockSize(std::size_t cls) { return (cls + 1) * kStep; }

// An idle block, poisoned for the address sanitizer so that a use after its object's end is still caught;
// its link stays readable, so that the leak checker finds the blocks behind it.
void push(Pool& p, std::size_t cls, void* block) {
  auto* b = static_cast<FreeBlock*>(block);
  b->next = p.heads[cls];
  p.heads[cls] = b;
  ++p.counts[cls];
  LUMO_POISON(static_cast<char*>(block) + sizeof(FreeBlock), blockSize(cls) - sizeof(FreeBlock));
}

}  // namespace

void* take(std::size_t bytes) {
  if (!pooled(bytes)) return ::operator new(bytes);
  const std::size_t cls = classOf(bytes);
  Pool& p = pool();
  {
    const std::lock_guard<SpinLock> hold(p.lock);
    if (FreeBlock* b = p.heads[cls]) {
      p.heads[cls] = b->next;
      LUMO_UNPOISON(b, blockSize(cls));
      --p.counts[cls];
      return b;
    }
  }
  return ::operator new(blockSize(cls));
}

void give(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (!pooled(bytes)) {
    ::operator delete(block);
    return;
  }
  Pool& p = pool();
  const std::lock_guard<SpinLock> hold(p.lock);
  push(p, classOf(bytes), block);
}

void reserve(std::size_t bytes, std::size_t count) {
  if (!pooled(bytes)) return;
  const std::size_t cls = classOf(bytes);
  Pool& p = pool();
  const std::lock_guard<SpinLock> hold(p.lock);
  while (p.counts[cls] < count) push(p, cls, ::operator new(blockSize(cls)));
}

std::size_t idle(std::size_t bytes) {
  if (!pooled(bytes)) return 0;
  Pool& p = pool();
  const std::lock_guard<SpinLock> hold(p.lock);
  return p.counts[classOf(bytes)];
}

}  // namespace eng::block_pool
