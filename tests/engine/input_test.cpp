// Touch and key dispatch: draw-order priority, swallowing, fixed priorities, claimed touches, who may not
// hear, and the exact-fit mapping from window to design coordinates.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "tests/engine/engine_fixture.h"

namespace {

using engtest::EngineTest;

// The listeners write into one shared log, so a test can compare the exact order in which several
// of them heard a touch with a list of strings.
class Input : public EngineTest {
 protected:
  eng::InputDispatcher& input() { return director().input(); }
  // A listener that logs every phase under `name` and claims when `claims`.
  eng::TouchListener logging(const std::string& name, bool claims, bool swallow) {
    // The callbacks copy name and claims but reach the log through this, so the dispatcher may
    // keep the listener after this call returns, as long as the fixture outlives it.
    eng::TouchListener l;
    l.swallow = swallow;
    l.onBegan = [this, name, claims](const eng::Touch&) {
      log.push_back(name + ":began");
      return claims;
    };
    l.onMoved = [this, name](const eng::Touch& t) {
      log.push_back(name + ":moved " + std::to_string(int(t.location.x)) + "," +
                    std::to_string(int(t.previousLocation.x)));
    };
    l.onEnded = [this, name](const eng::Touch& t) {
      // Logs where the touch began, not where it ended: a touch from x 10 to x 30 reads "ended
      // 10".
      log.push_back(name + ":ended " + std::to_string(int(t.startLocation.x)));
    };
    l.onCancelled = [this, name](const eng::Touch&) { log.push_back(name + ":cancelled"); };
    return l;
  }
  void tap(float x = 10, float y = 10) {
    // The events are only queued here; the listeners hear them when the frame is stepped.
    input().queueTouch(eng::TouchPhase::Began, {x, y});
    input().queueTouch(eng::TouchPhase::Ended, {x, y});
    frames(1);
  }
  std::vector<std::string> log;
};

TEST_F(Input, TopmostHearsFirstAndASwallowingClaimStopsTheRest) {
  eng::Node* low = addNode(nullptr, 0);
  eng::Node* high = addNode(nullptr, 5);
  eng::Node* lowKid = addNode(low, 10);  // drawn above low, still below high
  input().addTouchListener(low, logging("low", true, false));
  input().addTouchListener(high, logging("high", true, true));
  input().addTouchListener(lowKid, logging("lowKid", false, true));
  tap();
  // high swallows its claim, so low and lowKid miss even the began phase.
  EXPECT_EQ(log, (std::vector<std::string>{"high:began", "high:ended 10"}));

  log.clear();
  high->setVisible(false);
  tap();
  // lowKid does not claim, so its swallow flag does not matter; low claims without swallowing.
  EXPECT_EQ(log, (std::vector<std::string>{"lowKid:began", "low:began", "low:ended 10"}));
}

// Every node-listener hears in the order opposite to drawing: children with z < 0 below their parent,
// the rest above it, deeper branches with their ancestors' place, equal z-orders by order of insertion.
TEST_F(Input, ListenersHearInTheReverseOfTheDrawOrderAtAnyDepth) {
  eng::Node* a = addNode(nullptr, 0);
  eng::Node* aBelow = addNode(a, -1);
  eng::Node* aBelowKid = addNode(aBelow, 3);
  eng::Node* aAbove = addNode(a, 2);
  eng::Node* b = addNode(nullptr, 0);  // same z as a, added later: above a's whole branch
  eng::Node* bKid = addNode(b, -5);
  eng::Node* c = addNode(nullptr, -2);  // below everything
  // Listed in neither drawing nor hearing order, so going by the order of registration could not
  // pass by luck.
  const std::vector<std::pair<eng::Node*, const char*>> owners = {
      {aBelowKid, "aBelowKid"}, {c, "c"}, {bKid, "bKid"}, {a, "a"}, {aAbove, "aAbove"}, {b, "b"}, {aBelow, "aBelow"}};
  for (const auto& [n, name] : owners) input().addTouchListener(n, logging(name, false, false));
  tap();
  // Drawing runs c, aBelow, aBelowKid, a, aAbove, bKid, b. bKid has z -5 yet hears before a's
  // whole branch, because its z is weighed only among b's children.
  EXPECT_EQ(log, (std::vector<std::string>{"b:began", "bKid:began", "aAbove:began", "a:began", "aBelowKid:began",
                                           "aBelow:began", "c:began"}));
}

TEST_F(Input, NonSwallowingClaimsAllHearTheRestOfTheTouch) {
  eng::Node* a = addNode(nullptr, 1);
  eng::Node* b = addNode(nullptr, 0);
  input().addTouchListener(a, logging("a", true, false));
  input().addTouchListener(b, logging("b", true, false));
  input().queueTouch(eng::TouchPhase::Began, {10, 0});
  input().queueTouch(eng::TouchPhase::Moved, {20, 0});
  input().queueTouch(eng::TouchPhase::Ended, {30, 0});
  frames(1);
  // The phases interleave: both listeners hear one phase before the next begins. The move still
  // reports x 10 as its previous place although all three events were handled in the same frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:began", "a:moved 20,10", "b:moved 20,10", "a:ended 10",
                                            "b:ended 10"}));
}

TEST_F(Input, UnclaimedTouchGetsNoFurtherPhases) {
  eng::Node* a = addNode();
  input().addTouchListener(a, logging("a", false, false));
  input().queueTouch(eng::TouchPhase::Began, {1, 1});
  input().queueTouch(eng::TouchPhase::Moved, {2, 2});
  input().queueTouch(eng::TouchPhase::Cancelled, {2, 2});
  frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"a:began"});
}

TEST_F(Input, FixedPrioritiesBracketTheNodeListeners) {
  eng::Node* n = addNode();
  // The numbers are added out of order to show that they are sorted: negative ones before the node
  // listeners, positive ones after, the lower first within each group.
  input().addFixedTouchListener(5, logging("fixed+5", false, false));
  input().addTouchListener(n, logging("node", false, false));
  input().addFixedTouchListener(-1, logging("fixed-1", false, false));
  input().addFixedTouchListener(-7, logging("fixed-7", false, false));
  input().addFixedTouchListener(2, logging("fixed+2", false, false));
  tap();
  EXPECT_EQ(log, (std::vector<std::string>{"fixed-7:began", "fixed-1:began", "node:began", "fixed+2:began",
                                            "fixed+5:began"}));
}

TEST_F(Input, SwallowingFixedListenerBlocksTheScene) {
  eng::Node* n = addNode();
  input().addTouchListener(n, logging("node", true, false));
  // Added after the node's listener and still heard first; the node would claim the touch but is
  // not asked.
  input().addFixedTouchListener(-1, logging("modal", true, true));
  tap();
  EXPECT_EQ(log, (std::vector<std::string>{"modal:began", "modal:ended 10"}));
}

// silence receives the owner and its parent so that a case can act on either. It is a plain
// function pointer, which accepts only lambdas without captures.
struct DeafCase {
  const char* name;
  void (*silence)(eng::Node* owner, eng::Node* parent);
};
// GoogleTest calls this to show the case's name in its messages instead of the raw bytes of the
// struct.
void PrintTo(const DeafCase& c, std::ostream* os) { *os << c.name; }

class DeafListeners : public Input, public ::testing::WithParamInterface<DeafCase> {};

TEST_P(DeafListeners, OwnerThatMayNotHearIsSkipped) {
  eng::Node* parent = addNode();
  eng::Node* owner = addNode(parent);
  // Lies under the owner, which would claim and swallow the touch, so this listener hears
  // something only if the owner was skipped.
  eng::Node* below = addNode(nullptr, -1);
  input().addTouchListener(owner, logging("owner", true, true));
  input().addTouchListener(below, logging("below", true, true));
  // Runs after registration: a hidden or paused owner still has its listener, and the dispatcher
  // must judge the owner when the touch arrives.
  GetParam().silence(owner, parent);
  tap();
  EXPECT_EQ(log, (std::vector<std::string>{"below:began", "below:ended 10"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeafListeners,
    ::testing::Values(DeafCase{"hidden_itself", [](eng::Node* o, eng::Node*) { o->setVisible(false); }},
                      DeafCase{"hidden_through_ancestor", [](eng::Node*, eng::Node* p) { p->setVisible(false); }},
                      DeafCase{"paused", [](eng::Node* o, eng::Node*) { o->pause(); }},
                      DeafCase{"removed", [](eng::Node* o, eng::Node*) { o->removeFromParent(); }},
                      DeafCase{"listener_removed",
                               [](eng::Node* o, eng::Node*) {
                                 // A lambda without captures cannot reach the fixture, so it goes
                                 // through the singleton.
                                 eng::Director::instance().input().removeListenersFor(o);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, ClaimerRemovedMidTouchHearsNoMore) {
  eng::Node* a = addNode();
  input().addTouchListener(a, logging("a", true, true));
  input().queueTouch(eng::TouchPhase::Began, {5, 5});
  frames(1);
  // The claim was made in the previous frame, so the end of the touch must not be sent to a node
  // that has since left the tree.
  a->removeFromParent();
  input().queueTouch(eng::TouchPhase::Ended, {5, 5});
  frames(1);
  EXPECT_EQ(log, std::vector<std::string>{"a:began"});
}

TEST_F(Input, EveryKeyListenerHearsTheBackKey) {
  eng::Node* a = addNode(nullptr, 0);
  eng::Node* b = addNode(nullptr, 3);
  std::vector<std::string> keys;
  auto listener = [&](const std::string& name) {
    eng::KeyListener k;
    // name is copied because the callback outlives this call; keys is held by reference and must
    // outlive the listeners' use.
    k.onPressed = [&keys, name](eng::KeyCode c) { keys.push_back(name + " down " + std::to_string(int(c))); };
    k.onReleased = [&keys, name](eng::KeyCode c) { keys.push_back(name + " up " + std::to_string(int(c))); };
    return k;
  };
  input().addKeyListener(a, listener("a"));
  input().addKeyListener(b, listener("b"));
  input().queueKey(eng::KeyCode::Back, true);
  input().queueKey(eng::KeyCode::Back, false);
  EXPECT_TRUE(input().hasPending());
  frames(1);
  EXPECT_FALSE(input().hasPending());
  // The press reaches both listeners, the topmost first, before the release reaches either.
  EXPECT_EQ(keys, (std::vector<std::string>{"b down 0", "a down 0", "b up 0", "a up 0"}));
}

TEST_F(Input, EventsQueuedByAListenerWaitForTheNextFrame) {
  eng::Node* a = addNode();
  int began = 0;
  eng::TouchListener l;
  l.onBegan = [&](const eng::Touch&) {
    // Queues one more touch from inside the dispatch. If the queue were drained until empty, began
    // would already be 2 after the first frame.
    if (++began == 1) input().queueTouch(eng::TouchPhase::Began, {1, 1});
    return false;
  };
  input().addTouchListener(a, l);
  input().queueTouch(eng::TouchPhase::Began, {1, 1});
  frames(1);
  EXPECT_EQ(began, 1);
  frames(1);
  EXPECT_EQ(began, 2);
}

// The same point in two systems: window y grows downwards from the top edge, design y upwards from
// the bottom edge.
struct MapCase {
  eng::Vec2 window, design;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << "window=" << c.window.x << "," << c.window.y; }

class ExactFit : public EngineTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(ExactFit, MapsA360By640WindowOntoTheDesignArea) {
  director().setFrameSize({360, 640});
  director().setDesignResolution({720, 1280}, eng::ResolutionPolicy::ExactFit);
  const MapCase& c = GetParam();
  // Both axes scale by 2 (720/360 and 1280/640). Window (90, 160) gives x = 90 * 2 = 180 and y =
  // 1280 - 160 * 2 = 960.
  EXPECT_EQ(director().windowToDesign(c.window), c.design);
  EXPECT_EQ(director().designToWindow(c.design), c.window);
  EXPECT_EQ(director().getVisibleSize(), eng::Size(720, 1280));
  EXPECT_EQ(director().getVisibleOrigin(), eng::Vec2(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Points, ExactFit,
                         ::testing::Values(MapCase{{0, 0}, {0, 1280}}, MapCase{{360, 640}, {720, 0}},
                                           MapCase{{180, 320}, {360, 640}}, MapCase{{90, 160}, {180, 960}},
                                           MapCase{{18, 636}, {36, 8}}));

TEST_F(EngineTest, ExactFitStretchesAxesIndependently) {
  director().setFrameSize({1000, 500});
  director().setDesignResolution({720, 1280}, eng::ResolutionPolicy::ExactFit);
  // The factors differ here: x = 500 * 720/1000 = 360, and y = 1280 - 125 * 1280/500 = 1280 - 320
  // = 960.
  EXPECT_EQ(director().windowToDesign({500, 125}), eng::Vec2(360, 960));
}

}  // namespace
