// Interval timers: cadence, one-shots, rescheduling, unscheduling from inside, and when they may advance.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/scheduler.h"
#include "tests/engine/engine_fixture.h"

namespace {

using engtest::EngineTest;

struct CadenceCase {
  const char* name;
  double interval;
  int frames;
  int expectedFirings;
  // The first frame's length when it is longer than 1/60 s (a stall), else 0.
  double firstFrame = 0.0;
  // 0: the timer is scheduled before the first frame; k: a per-frame update schedules it in frame k.
  int createdInFrame = 0;
};
void PrintTo(const CadenceCase& c, std::ostream* os) { *os << c.name; }

// Schedules the timer under test from its own per-frame update, in one given frame.
class SpawnOnFrame : public eng::Node {
 public:
  void update(float) override {
    if (eng::Director::instance().getFrameCount() + 1 == frame) spawn();
  }
  std::uint64_t frame = 0;
  std::function<void()> spawn;
};

class TimerCadence : public EngineTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(TimerCadence, FiresTheExpectedNumberOfTimes) {
  const CadenceCase& c = GetParam();
  eng::Node* n = addNode();
  int fired = 0;
  auto start = [&] { n->schedule("t", [&](float) { ++fired; }, c.interval); };
  if (c.createdInFrame == 0) {
    start();
  } else {
    auto* spawner = addNode<SpawnOnFrame>();
    spawner->frame = static_cast<std::uint64_t>(c.createdInFrame);
    spawner->spawn = start;
    spawner->scheduleUpdate();
  }
  int left = c.frames;
  if (c.firstFrame > 0.0) {
    director().step(c.firstFrame);
    --left;
  }
  frames(left);
  EXPECT_EQ(fired, c.expectedFirings);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, TimerCadence,
    ::testing::Values(CadenceCase{"every_third_frame_for_10s", 0.05, 600, 200},
                      CadenceCase{"average_period_kept_over_a_minute", 0.12, 3600, 500},
                      CadenceCase{"shorter_than_a_frame_fires_once_per_frame", 0.001, 600, 600},
                      CadenceCase{"zero_interval_fires_every_frame", 0.0, 90, 90},
                      CadenceCase{"one_second", 1.0, 600, 10},
                      // A 0.5 s stall holds ten intervals: it fires once, and what is left over lets only
                      // the next frame fire (frames 1, 2, 4, 7, 10), not a burst of catch-up firings.
                      CadenceCase{"stall_of_ten_intervals_is_not_caught_up", 0.05, 10, 5, 0.5},
                      // Scheduled during frame 5's updates, before that frame's timers run: it first
                      // fires in frame 6 (frames 6..10).
                      CadenceCase{"created_during_frame_5_starts_on_frame_6", 0.0, 10, 5, 0.0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, FiftyMillisecondTimerFiresOnEveryThirdFrame) {
  eng::Node* n = addNode();
  std::vector<std::uint64_t> at;
  n->schedule("t", [&](float) { at.push_back(director().getFrameCount() + 1); }, 0.05);
  frames(12);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{3, 6, 9, 12}));
}

TEST_F(EngineTest, IrregularIntervalNeverFiresTwiceInAFrame) {
  eng::Node* n = addNode();
  std::vector<std::uint64_t> at;
  n->schedule("t", [&](float) { at.push_back(director().getFrameCount()); }, 0.12);
  frames(3600);
  ASSERT_EQ(at.size(), 500u);
  for (std::size_t i = 1; i < at.size(); ++i) {
    const auto gap = at[i] - at[i - 1];
    EXPECT_TRUE(gap == 7 || gap == 8) << "gap " << gap << " at firing " << i;
  }
}

TEST_F(EngineTest, OneShotFiresOnceAfterItsDelayAndIsGone) {
  eng::Node* n = addNode();
  std::vector<std::uint64_t> at;
  n->scheduleOnce("once", [&](float) { at.push_back(director().getFrameCount() + 1); }, 0.5);
  frames(29);
  EXPECT_TRUE(at.empty());
  EXPECT_TRUE(n->isScheduled("once"));
  frames(100);
  EXPECT_EQ(at, std::vector<std::uint64_t>{30});
  EXPECT_FALSE(n->isScheduled("once"));
}

TEST_F(EngineTest, RepeatCountAndInitialDelay) {
  eng::Node* n = addNode();
  std::vector<std::uint64_t> at;
  // Three firings in all: after the 0.5 s delay, then every 0.1 s.
  n->schedule("t", [&](float) { at.push_back(director().getFrameCount() + 1); }, 0.1, 2, 0.5);
  frames(200);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{30, 36, 42}));
  EXPECT_FALSE(n->isScheduled("t"));
}

TEST_F(EngineTest, SchedulingARunningKeyOnlyChangesItsInterval) {
  eng::Node* n = addNode();
  int first = 0, second = 0;
  n->schedule("t", [&](float) { ++first; }, 0.1);
  frames(4);  // 4 of 6 frames accumulated
  n->schedule("t", [&](float) { ++second; }, 0.05);
  frames(1);  // accumulated time (5 frames) is past the new interval: fires now, once
  EXPECT_EQ(first + second, 1);
  EXPECT_EQ(director().scheduler().timerCount(), 1u);
  frames(3);
  EXPECT_EQ(first + second, 2);
}

TEST_F(EngineTest, UnschedulingFromInsideItsOwnCallbackIsImmediate) {
  eng::Node* n = addNode();
  int fired = 0;
  n->schedule("t", [&](float) {
    ++fired;
    n->unschedule("t");
    EXPECT_FALSE(n->isScheduled("t"));
  }, 0.0);
  frames(10);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(director().scheduler().timerCount(), 0u);
}

TEST_F(EngineTest, TimerCreatedDuringAFrameStartsOnTheNext) {
  eng::Node* n = addNode();
  std::vector<std::uint64_t> inner;
  n->scheduleOnce("outer", [&](float) {
    n->schedule("inner", [&](float) { inner.push_back(director().getFrameCount() + 1); }, 0.0);
  }, 0.0);
  frames(3);
  EXPECT_EQ(inner, (std::vector<std::uint64_t>{2, 3}));
}

TEST_F(EngineTest, RescheduleFromInsideAOneShotMakesANewTimer) {
  eng::Node* n = addNode();
  int fired = 0;
  std::function<void(float)> again = [&](float) {
    ++fired;
    if (fired < 3) n->scheduleOnce("t", again, 0.05);
  };
  n->scheduleOnce("t", again, 0.05);
  frames(30);
  EXPECT_EQ(fired, 3);
}

struct HaltCase {
  const char* name;
  // `held` keeps a detached node alive between halt and restore.
  void (*halt)(eng::Director&, eng::Node*, eng::NodePtr& held);
  void (*restore)(eng::Director&, eng::Node*, eng::NodePtr& held);
};
void PrintTo(const HaltCase& c, std::ostream* os) { *os << c.name; }

class TimerHalt : public EngineTest, public ::testing::WithParamInterface<HaltCase> {};

TEST_P(TimerHalt, TimerDoesNotAdvanceWhileHalted) {
  eng::Node* n = addNode();
  int fired = 0;
  n->schedule("t", [&](float) { ++fired; }, 0.05);
  frames(2);
  eng::NodePtr held;
  GetParam().halt(director(), n, held);
  frames(30);
  EXPECT_EQ(fired, 0);
  GetParam().restore(director(), n, held);
  frames(1);  // the two frames from before the halt still count
  EXPECT_EQ(fired, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Halts, TimerHalt,
    ::testing::Values(
        HaltCase{"node_paused", [](eng::Director&, eng::Node* n, eng::NodePtr&) { n->pause(); },
                 [](eng::Director&, eng::Node* n, eng::NodePtr&) { n->resume(); }},
        HaltCase{"director_paused", [](eng::Director& d, eng::Node*, eng::NodePtr&) { d.pause(); },
                 [](eng::Director& d, eng::Node*, eng::NodePtr&) { d.resume(); }},
        HaltCase{"node_not_running",
                 [](eng::Director&, eng::Node* n, eng::NodePtr& held) { held = n->detachFromParent(); },
                 [](eng::Director& d, eng::Node*, eng::NodePtr& held) {
                   d.getRunningScene()->addChild(std::move(held));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
