// A steady-state frame (nodes running actions and timers, nothing added or removed) allocates nothing.
// Its own program: it replaces the global allocator with a counting one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/actions/actions.h"
#include "engine/core/director.h"
#include "engine/core/node.h"

namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};

void* countedAlloc(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(FrameAllocation, SteadyStateFrameAllocatesNothing) {
  eng::Director& d = eng::Director::instance();
  d.reset();
  d.runWithScene(eng::make<eng::Scene>());
  eng::Scene* scene = d.getRunningScene();
  long ticks = 0;
  for (int i = 0; i < 1000; ++i) {
    eng::Node* n = scene->add(eng::make<eng::Node>(), i % 7);
    namespace act = eng::act;
    n->runAction(act::repeatForever(
        act::sequence(act::moveBy(0.3f, {5.f, 0.f}), act::easeSineInOut(act::scaleTo(0.2f, 1.2f)),
                      act::callFunc([&ticks] { ++ticks; }), act::moveBy(0.3f, {-5.f, 0.f}))));
    n->schedule("tick", [&ticks](float) { ++ticks; }, 0.05 + 0.01 * (i % 5));
  }
  // Warm-up: the first frames start the actions and merge the new timers.
  for (int i = 0; i < 5; ++i) d.step(1.0 / 60.0);

  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 120; ++i) d.step(1.0 / 60.0);
  g_counting = false;

  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_GT(ticks, 1000);  // the frames really ran callbacks
  d.reset();
}

}  // namespace
