// A steady-state frame (nodes running actions and timers, nothing added or removed) allocates nothing.
// Its own program: it replaces the global allocator with a counting one.
#include <gtest/gtest.h>

#include "engine/actions/actions.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "tests/support/counting_allocator.h"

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

  alloc_count::allocations = 0;
  alloc_count::counting = true;
  for (int i = 0; i < 120; ++i) d.step(1.0 / 60.0);
  alloc_count::counting = false;

  EXPECT_EQ(alloc_count::allocations.load(), 0);
  EXPECT_GT(ticks, 1000);  // the frames really ran callbacks
  d.reset();
}

// Actions made and dropped every frame (the way score labels and bursts start theirs) take their memory from
// the block pool once it holds what a frame needs.
TEST(FrameAllocation, ActionsMadeEveryFrameReuseTheirMemory) {
  eng::Director& d = eng::Director::instance();
  d.reset();
  d.runWithScene(eng::make<eng::Scene>());
  eng::Node* n = d.getRunningScene()->add(eng::make<eng::Node>());
  int ended = 0;
  n->schedule("start", [n, &ended](float) {
    namespace act = eng::act;
    n->runAction(act::sequence(act::spawn(act::moveBy(0.05f, {1.f, 0.f}), act::fadeOut(0.03f)),
                               act::easeElasticOut(act::scaleTo(0.02f, 2.f)), act::delay(0.01f),
                               act::callFunc([&ended] { ++ended; })));
  }, 0.0);
  for (int i = 0; i < 30; ++i) d.step(1.0 / 60.0);  // every kind of part made and dropped

  alloc_count::allocations = 0;
  alloc_count::counting = true;
  for (int i = 0; i < 120; ++i) d.step(1.0 / 60.0);
  alloc_count::counting = false;

  EXPECT_EQ(alloc_count::allocations.load(), 0);
  EXPECT_GT(ended, 100);
  d.reset();
}

}  // namespace
