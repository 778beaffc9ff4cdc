// The frame loop: the order of the phases, pause/resume, the drawing loop, hooks, cross-thread tasks and
// scene replacement.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/core/scheduler.h"
#include "engine/input/input.h"
#include "tests/engine/engine_fixture.h"

namespace {

using engtest::EngineTest;

// Puts its updates into a log shared with the test's other callbacks, which makes their order
// visible. The log must be set before the first update, since update() writes through the pointer
// without checking it.
class Recorder : public engtest::ProbeNode {
 public:
  void update(float) override { log->push_back("update"); }
  std::vector<std::string>* log = nullptr;
};

class LoggingRenderer : public engtest::NullRenderer {
 public:
  void beginFrame(eng::Color3B c) override {
    // The base call keeps the frame counter working. Unlike Recorder, this class accepts a missing
    // log and then only counts.
    NullRenderer::beginFrame(c);
    if (log) log->push_back("draw");
  }
  std::vector<std::string>* log = nullptr;
};

TEST_F(EngineTest, PhasesRunInFrameOrder) {
  std::vector<std::string> log;
  auto* r = addNode<Recorder>();
  r->log = &log;
  r->setContentSize({720, 1280});
  r->scheduleUpdate();
  // An interval of zero makes the timer due on the very next frame, the only one this test runs.
  r->scheduleOnce("timer", [&](float) { log.push_back("timer"); }, 0.0);
  r->runAction(eng::act::callFunc([&] { log.push_back("action"); }));
  eng::TouchListener l;
  l.onBegan = [&](const eng::Touch&) {
    log.push_back("input");
    return false;
  };
  director().input().addTouchListener(r, l);
  director().input().queueTouch(eng::TouchPhase::Began, {1, 1});
  director().postToMainThread([&] { log.push_back("task"); });
  director().addFrameHook([&] { log.push_back("hook"); });
  auto* doomed = addNode<engtest::ProbeNode>();
  bool destroyed = false;
  doomed->destroyed = &destroyed;
  // Removed before the frame starts, yet the hook added next must still find the node alive: a
  // detached node is destroyed only after the hooks have run.
  doomed->removeFromParent();
  director().addFrameHook([&] { log.push_back(destroyed ? "hook after destroy" : "hook before destroy"); });
  LoggingRenderer renderer;
  renderer.log = &log;
  director().setRenderer(&renderer);
  // The draw happens after the destruction.
  director().addFrameHook([&] { EXPECT_FALSE(destroyed); });
  frames(1);
  EXPECT_TRUE(destroyed);
  // The tasks, listeners and hooks were registered in a different order from this list, so the
  // order comes from the phases of the frame and not from the registration.
  EXPECT_EQ(log, (std::vector<std::string>{"task", "input", "action", "update", "timer", "hook",
                                            "hook before destroy", "draw"}));
}

TEST_F(EngineTest, PauseStopsTimersActionsAndUpdatesButNotInputOrHooks) {
  std::vector<std::string> log;
  auto* r = addNode<Recorder>();
  r->log = &log;
  r->scheduleUpdate();
  int timer = 0, hooks = 0;
  r->schedule("t", [&](float) { ++timer; }, 0.0);
  r->runAction(eng::act::moveTo(0.1f, {60, 0}));
  director().addFrameHook([&] { ++hooks; });
  frames(3);
  const float x = r->getPositionX();
  director().pause();
  log.clear();
  frames(10);
  EXPECT_TRUE(log.empty());
  // Only the three frames before the pause reached the timer, while the hook ran in all 3 + 10 =
  // 13. After resume the move has three of its six frames left, which bring it to exactly 60.
  EXPECT_EQ(timer, 3);
  EXPECT_EQ(hooks, 13);
  EXPECT_EQ(r->getPositionX(), x);
  director().resume();
  frames(3);
  EXPECT_EQ(timer, 6);
  EXPECT_EQ(r->getPositionX(), 60.f);
}

TEST_F(EngineTest, StoppedAnimationStepsWithoutDrawing) {
  engtest::NullRenderer renderer;
  director().setRenderer(&renderer);
  int timer = 0;
  addNode()->schedule("t", [&](float) { ++timer; }, 0.0);
  frames(2);
  director().stopAnimation();
  frames(5);
  // Two frames were drawn and five only stepped, while the timer ran in all 2 + 5 = 7. The undrawn
  // frames also count towards the frame number and the total time checked below.
  EXPECT_EQ(renderer.frames, 2);
  EXPECT_EQ(timer, 7);
  director().startAnimation();
  frames(1);
  EXPECT_EQ(renderer.frames, 3);
  EXPECT_EQ(director().getFrameCount(), 8u);
  EXPECT_DOUBLE_EQ(director().getTotalTime(), 8 * engtest::kDt);
}

TEST_F(EngineTest, TasksPostedFromOtherThreadsRunOnTheNextFrame) {
  std::vector<std::thread::id> ran;
  const auto main = std::this_thread::get_id();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 50; ++j) director().postToMainThread([&] { ran.push_back(std::this_thread::get_id()); });
    });
  // Once the threads are joined, all 4 * 50 = 200 tasks have been posted. The vector needs no
  // lock, because posting does not run a task and the tasks run later on the main thread.
  for (auto& t : threads) t.join();
  EXPECT_TRUE(ran.empty());
  frames(1);
  ASSERT_EQ(ran.size(), 200u);
  for (auto id : ran) EXPECT_EQ(id, main);
}

TEST_F(EngineTest, HookMayRemoveItselfAndAddAnother) {
  int a = 0, b = 0;
  int idA = 0;
  // The hook captures idA by reference, as the id is assigned only after addFrameHook returns. The
  // first call comes later, inside frames(), when the value is set.
  idA = director().addFrameHook([&] {
    ++a;
    director().removeFrameHook(idA);
    director().addFrameHook([&] { ++b; });
  });
  frames(3);
  EXPECT_EQ(a, 1);
  // The new hook does not run in the frame that adds it, only in the second and third, hence 2 and
  // not 3.
  EXPECT_EQ(b, 2);
}

TEST_F(EngineTest, ReplacingTheSceneFromItsOwnCallbackIsSafe) {
  auto* p = addNode<engtest::ProbeNode>();
  bool destroyed = false;
  p->destroyed = &destroyed;
  int oldTimer = 0;
  p->schedule("swap", [&](float) {
    ++oldTimer;
    director().runWithScene(eng::make<eng::Scene>());
    // The callback is still running inside a timer of the old scene here, so that scene's nodes
    // must stay alive until it returns. They are gone by the end of the frame.
    EXPECT_FALSE(destroyed);
  }, 0.0);
  frames(1);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(director().getRunningScene()->isRunning());
  frames(2);
  // With an interval of zero the old timer would fire on every further frame if it had survived
  // the swap.
  EXPECT_EQ(oldTimer, 1);
}

TEST_F(EngineTest, LayerAndSceneFillTheVisibleArea) {
  auto layer = eng::make<eng::Layer>();
  EXPECT_EQ(layer->getContentSize(), eng::Size(720, 1280));
  EXPECT_EQ(layer->getAnchorPoint(), eng::Vec2(0, 0));
  EXPECT_EQ(scene().getContentSize(), eng::Size(720, 1280));
}

TEST_F(EngineTest, ResetTearsEverythingDown) {
  eng::Node* n = addNode();
  n->schedule("t", [](float) {}, 0.1);
  n->runAction(eng::act::moveBy(1, {1, 1}));
  // The reset is given a paused director with a timer and an action still pending, so each check
  // below has something to clear.
  director().pause();
  frames(3);
  director().reset();
  EXPECT_EQ(director().getRunningScene(), nullptr);
  EXPECT_EQ(director().scheduler().timerCount(), 0u);
  EXPECT_EQ(director().getFrameCount(), 0u);
  EXPECT_FALSE(director().isPaused());
}

}  // namespace
