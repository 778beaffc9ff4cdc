// The node tree: draw order, lookups, enter/exit, transforms, opacity, and safe removal with deferred
// destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/core/scheduler.h"
#include "engine/input/input.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/found.h"

namespace {

using engtest::EngineTest;
using engtest::ProbeNode;
using lumo_test::found;

// Goes through getChildren, so the result shows the order a walk would take at this moment. During
// an outer walk that can differ from the final draw order.
std::vector<std::string> names(const eng::Node& parent) {
  std::vector<std::string> out;
  for (const eng::Node* c : parent.getChildren()) out.push_back(c->getName());
  return out;
}

TEST_F(EngineTest, ChildrenSortByZAndTiesKeepInsertionOrder) {
  const std::pair<const char*, int> adds[] = {{"a", 0}, {"b", -1}, {"c", 0}, {"d", 5}, {"e", -1}, {"f", 0}};
  for (auto [name, z] : adds) addNode(nullptr, z)->setName(name);
  EXPECT_EQ(names(scene()), (std::vector<std::string>{"b", "e", "a", "c", "f", "d"}));
  // Changing a z keeps the original arrival for ties.
  found(scene().getChildByName("a"))->setLocalZOrder(5);
  // a now shares z 5 with d and goes before it, because a arrived first; the time of the z change
  // does not count.
  EXPECT_EQ(names(scene()), (std::vector<std::string>{"b", "e", "c", "f", "a", "d"}));
}

// Adds, removals and new z-orders mixed, some of them made while the children are walked, with the order
// read between some of them and not others, and lookups by tag: the draw order is always z first, then
// arrival, and a lookup finds the first child of that order with the tag.
TEST_F(EngineTest, DrawOrderStaysZThenArrivalThroughAddsRemovalsAndReorders) {
  // The test's own record of a child. The expected order is worked out from z and arrival alone,
  // without asking the node tree.
  struct Child {
    eng::Node* node;
    int z;
    int arrival;
  };
  std::vector<Child> model;
  int arrivals = 0;
  unsigned x = 12345;
  // A small generator with a fixed seed, so a failing step number can be reproduced. Unsigned
  // overflow wraps by definition, and the upper bits are used because the low bits of such a
  // generator repeat quickly. n must not be 0.
  auto next = [&x](unsigned n) {
    x = x * 1103515245u + 12345u;
    return (x >> 16) % n;
  };
  // 0 stands twice to make ties in z more frequent, which is where arrival decides.
  constexpr int kZ[] = {-2, 0, 0, 1, 1000};
  for (int step = 0; step < 400; ++step) {
    auto add = [&] {
      const int z = kZ[next(5)];
      eng::Node* n = addNode(nullptr, z, static_cast<int>(next(4)));
      // arrivals never goes down, so no name is used twice, even after removals; the lookup by
      // name below relies on this.
      n->setName("n" + std::to_string(arrivals));
      model.push_back({n, z, arrivals++});
    };
    auto remove = [&] {
      // The model must not be empty here, or next would divide by zero; both callers check first.
      const std::size_t i = next(static_cast<unsigned>(model.size()));
      model[i].node->removeFromParent();
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    };
    // Of the twelve values, 0 to 4 add, 5 and 6 remove, 7 changes a z, 8 and 9 walk the children,
    // and 10 and 11 change nothing. An empty model forces an add.
    const unsigned op = next(12);
    if (op < 5 || model.empty()) {
      add();
    } else if (op < 7) {
      remove();
    } else if (op < 8) {
      Child& c = model[next(static_cast<unsigned>(model.size()))];
      // arrival stays as it was, so the child returns to its old place among equals if it gets its
      // former z back.
      c.z = kZ[next(5)];
      c.node->setLocalZOrder(c.z);
    } else if (op < 10) {
      // Inside a walk: a few removals and adds between the visits.
      for (eng::Node* c : scene().getChildren()) {
        (void)c;
        // 0 removes, 1 adds and the other four values leave the children alone. The removed child
        // may be the one being visited, or one before or after it.
        const unsigned what = next(6);
        if (what == 0 && !model.empty()) remove();
        if (what == 1) add();
      }
    }
    if (next(3) != 0) continue;  // the order is not always looked at between changes
    std::vector<Child> sorted = model;
    // std::sort does not keep equal elements in order, so the comparison has to settle ties by
    // arrival itself.
    std::sort(sorted.begin(), sorted.end(),
              [](const Child& a, const Child& b) { return a.z != b.z ? a.z < b.z : a.arrival < b.arrival; });
    // Lookups first, while the order may still be unsettled, then the order itself.
    for (int tag = 0; tag < 4; ++tag) {
      auto first = std::find_if(sorted.begin(), sorted.end(),
                                [tag](const Child& c) { return c.node->getTag() == tag; });
      // Tags run from 0 to 3 and many children share one, so this checks which match comes first,
      // and also the null answer when no child has the tag.
      ASSERT_EQ(scene().getChildByTag(tag), first == sorted.end() ? nullptr : first->node)
          << "step " << step << ", tag " << tag;
    }
    if (!sorted.empty()) {
      const Child& any = sorted[next(static_cast<unsigned>(sorted.size()))];
      ASSERT_EQ(scene().getChildByName(any.node->getName()), any.node) << "step " << step;
    }
    std::vector<std::string> want;
    for (const Child& c : sorted) want.push_back(c.node->getName());
    ASSERT_EQ(names(scene()), want) << "step " << step;
  }
}

TEST_F(EngineTest, VisitDrawsNegativeChildrenFirstAndCascadesOpacity) {
  std::vector<std::string> log;
  auto* parent = addNode<ProbeNode>();
  parent->setName("parent");
  parent->setOpacity(128);
  const std::pair<const char*, int> kids[] = {{"front", 1}, {"back", -1}, {"mid", 0}};
  for (auto [name, z] : kids) {
    auto* k = addNode<ProbeNode>(parent, z);
    k->setName(name);
    k->drawLog = &log;
  }
  parent->drawLog = &log;
  auto* hiddenKid = addNode<ProbeNode>(found(parent->getChildByName("front")));
  hiddenKid->setName("hidden");
  hiddenKid->drawLog = &log;
  hiddenKid->setVisible(false);
  // Opacities multiply down the tree: 128/255 from the parent times 51/255 = 0.2 gives about 0.1
  // for mid, while back and front pass on the parent's value unchanged.
  static_cast<ProbeNode*>(found(parent->getChildByName("mid")))->setOpacity(51);

  engtest::NullRenderer r;
  director().setRenderer(&r);
  director().drawScene();
  const float half = 128.f / 255.f;
  // The parent is drawn between its negative and its other children. The hidden node leaves no
  // entry, although its own parent, front, is drawn.
  EXPECT_EQ(log, (std::vector<std::string>{"back:" + std::to_string(half), "parent:" + std::to_string(half),
                                            "mid:" + std::to_string(half * (51.f / 255.f)),
                                            "front:" + std::to_string(half)}));
}

TEST_F(EngineTest, LookupsSearchDepthFirstInDrawOrderAndAnswerNullWhenMissing) {
  eng::Node* a = addNode(nullptr, 1, 1);
  eng::Node* b = addNode(nullptr, 0, 2);
  eng::Node* deepInA = addNode(a, 0, 7);
  eng::Node* deepInB = addNode(b, 0, 7);
  deepInB->setName("x");
  deepInA->setName("x");
  EXPECT_EQ(scene().findByTag(7), deepInB);  // b is drawn before a
  EXPECT_EQ(scene().findByName("x"), deepInB);
  // The getChild lookups look at direct children only; both nodes with tag 7 are grandchildren of
  // the scene.
  EXPECT_EQ(scene().getChildByTag(7), nullptr);
  EXPECT_EQ(scene().findByTag(99), nullptr);
  EXPECT_EQ(scene().findByName("nope"), nullptr);
  EXPECT_EQ(a->findByTag(7), deepInA);
}

// Counts the calls that reach a node, so a test can tell a missed enter or exit from a repeated
// one.
class Tracker : public eng::Node {
 public:
  void onEnter() override {
    eng::Node::onEnter();
    ++enters;
  }
  void onExit() override {
    eng::Node::onExit();
    ++exits;
  }
  int enters = 0, exits = 0;
};

TEST_F(EngineTest, EnterAndExitRecurseAndAddingToARunningNodeEnters) {
  auto detached = eng::make<Tracker>();
  // add returns a plain pointer while the parent keeps ownership. Neither node enters yet, since
  // the parent is not part of a running tree.
  Tracker* child = detached->add(eng::make<Tracker>());
  EXPECT_FALSE(child->isRunning());
  Tracker* parent = scene().add(std::move(detached));
  EXPECT_TRUE(parent->isRunning());
  EXPECT_TRUE(child->isRunning());
  EXPECT_EQ(child->enters, 1);
  Tracker* late = parent->add(eng::make<Tracker>());
  EXPECT_EQ(late->enters, 1);

  // Detaching hands ownership back, which keeps the whole branch alive in held; child exits along
  // with its parent.
  eng::NodePtr held = parent->detachFromParent();
  EXPECT_FALSE(child->isRunning());
  EXPECT_EQ(child->exits, 1);
  scene().addChild(std::move(held));
  // Entering again is a second full enter, not a resumed first one, so the count rises to 2.
  EXPECT_EQ(child->enters, 2);
}

struct TransformCase {
  const char* name;
  eng::Vec2 position, anchor;
  eng::Size size;
  float sx, sy, rotation;
  eng::Vec2 local, expectedWorld;
  eng::Rect expectedBox;
};
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class Transforms : public EngineTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(Transforms, MapPointsAndBoxes) {
  const TransformCase& c = GetParam();
  eng::Node* n = addNode();
  n->setPosition(c.position);
  n->setAnchorPoint(c.anchor);
  n->setContentSize(c.size);
  n->setScale(c.sx, c.sy);
  n->setRotation(c.rotation);
  const eng::Vec2 w = n->convertToWorldSpace(c.local);
  // A small tolerance is allowed because rotation works with rounded sines and cosines.
  EXPECT_NEAR(w.x, c.expectedWorld.x, 1e-4);
  EXPECT_NEAR(w.y, c.expectedWorld.y, 1e-4);
  // Mapping back must give the starting point, which checks the inverse transform without separate
  // expected numbers.
  const eng::Vec2 back = n->convertToNodeSpace(w);
  EXPECT_NEAR(back.x, c.local.x, 1e-4);
  EXPECT_NEAR(back.y, c.local.y, 1e-4);
  const eng::Rect box = n->getBoundingBox();
  EXPECT_NEAR(box.origin.x, c.expectedBox.origin.x, 1e-4);
  EXPECT_NEAR(box.origin.y, c.expectedBox.origin.y, 1e-4);
  EXPECT_NEAR(box.size.width, c.expectedBox.size.width, 1e-4);
  EXPECT_NEAR(box.size.height, c.expectedBox.size.height, 1e-4);
}

// In scaled_about_anchor the anchor lies 20, 10 inside the node, so the corner lands at 100 - 20 *
// 2 = 60 and 100 - 10 * 3 = 70, with size 80 by 60. In rotated_90_clockwise the width and height
// of the box change places, and it reaches down to y -10.
INSTANTIATE_TEST_SUITE_P(
    Cases, Transforms,
    ::testing::Values(
        TransformCase{"plain", {10, 20}, {0, 0}, {4, 2}, 1, 1, 0, {1, 1}, {11, 21}, {10, 20, 4, 2}},
        TransformCase{"centred_anchor", {100, 100}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {0, 0}, {80, 90},
                      {80, 90, 40, 20}},
        TransformCase{"scaled_about_anchor", {100, 100}, {0.5f, 0.5f}, {40, 20}, 2, 3, 0, {40, 20}, {140, 130},
                      {60, 70, 80, 60}},
        // Clockwise: the local +x axis turns to -y.
        TransformCase{"rotated_90_clockwise", {0, 0}, {0, 0}, {10, 4}, 1, 1, 90, {10, 0}, {0, -10},
                      {0, -10, 4, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, WorldTransformComposesParents) {
  eng::Node* parent = addNode();
  parent->setPosition(100, 50);
  parent->setScale(2.f);
  eng::Node* child = addNode(parent);
  child->setPosition(10, 10);
  const eng::Vec2 w = child->convertToWorldSpace({1, 0});
  // The parent's scale also applies to the child's position: x = 100 + 2 * (10 + 1) = 122 and y =
  // 50 + 2 * 10 = 70.
  EXPECT_FLOAT_EQ(w.x, 122.f);
  EXPECT_FLOAT_EQ(w.y, 70.f);
  EXPECT_FALSE(child->isVisibleInTree() == false);
  parent->setVisible(false);
  EXPECT_FALSE(child->isVisibleInTree());
}

// --- removal and deferred destruction ---------------------------------------------------------------

class Removal : public EngineTest {
 protected:
  ProbeNode* probe(eng::Node* parent = nullptr) {
    auto* p = addNode<ProbeNode>(parent);
    // The flag lives in the fixture because it is read after the node is gone. There is one flag
    // per test, so a second probe would share it.
    p->destroyed = &destroyed;
    return p;
  }
  bool destroyed = false;
};

TEST_F(Removal, NodeIsDetachedAtOnceAndDestroyedAtTheEndOfTheFrame) {
  ProbeNode* p = probe();
  eng::Node* watcher = addNode();
  bool aliveLaterInFrame = false;
  p->scheduleOnce("remove", [&](float) { p->removeFromParent(); }, 0.0);
  // This timer runs later in the same frame than the one that removes p, and so sees whether p
  // still exists after its removal.
  watcher->scheduleOnce("look", [&](float) { aliveLaterInFrame = !destroyed; }, 0.0);
  frames(1);
  EXPECT_TRUE(aliveLaterInFrame);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(scene().getChildrenCount(), 1u);
}

TEST_F(Removal, RemovedBetweenFramesWaitsForTheNextStep) {
  ProbeNode* p = probe();
  p->removeFromParent();
  EXPECT_TRUE(p->isDoomed());
  EXPECT_FALSE(p->isRunning());
  EXPECT_EQ(scene().getChildrenCount(), 0u);
  EXPECT_FALSE(destroyed);
  frames(1);
  EXPECT_TRUE(destroyed);
}

TEST_F(Removal, ByItsOwnActionCallbackStopsItsTimersAtOnce) {
  ProbeNode* p = probe();
  int timerFired = 0;
  int laterActionSteps = 0;
  p->schedule("t", [&](float) { ++timerFired; }, 0.0);
  // The delay runs out in the third frame. The move after the callback must not start, since its
  // node has just left the tree.
  p->runAction(eng::act::sequence(eng::act::delay(0.05f), eng::act::callFunc([&] { p->removeFromParent(); }),
                                  eng::act::moveBy(1.f, {10, 0})));
  // Added after the sequence, so in the third frame its turn comes after the removal; the count
  // staying at 2 shows that it was skipped.
  p->runAction(eng::act::repeatForever(eng::act::callFunc([&] { ++laterActionSteps; })));
  frames(2);
  EXPECT_EQ(timerFired, 2);
  EXPECT_EQ(laterActionSteps, 2);
  frames(1);  // actions run before timers: the timer of frame 3 is already gone
  EXPECT_EQ(timerFired, 2);
  EXPECT_TRUE(destroyed);
  frames(5);
  EXPECT_EQ(timerFired, 2);
  EXPECT_EQ(laterActionSteps, 2);
}

TEST_F(Removal, ByItsOwnTimer) {
  ProbeNode* p = probe();
  int otherTimer = 0;
  p->scheduleOnce("a", [&](float) { p->removeFromParent(); }, 0.05);
  // Both timers are due in the third frame. a removes the node first, so b must be passed over
  // although the walk has already begun, and its count stays at 2.
  p->schedule("b", [&](float) { ++otherTimer; }, 0.0);  // later in the same walk
  frames(3);
  EXPECT_EQ(otherTimer, 2);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(director().scheduler().timerCount(), 0u);
  frames(3);
  EXPECT_EQ(otherTimer, 2);
}

TEST_F(Removal, ParentRemovedWhileAChildCallbackRuns) {
  eng::Node* screen = addNode();
  ProbeNode* child = probe(screen);
  int childTicks = 0;
  child->schedule("tick", [&](float) {
    ++childTicks;
    screen->removeFromParent();
    // The child is still a valid object here and has left the running tree.
    EXPECT_FALSE(child->isRunning());
    // Writes to the child after its parent's removal: destruction has to wait until the callback
    // has returned.
    child->setPosition(1, 1);
  }, 0.0);
  child->runAction(eng::act::moveBy(10.f, {100, 0}));
  frames(1);
  EXPECT_EQ(childTicks, 1);
  EXPECT_TRUE(destroyed);
  frames(3);
  EXPECT_EQ(childTicks, 1);
  EXPECT_EQ(director().scheduler().timerCount(), 0u);
}

TEST_F(Removal, RemovingTheWholeScreenFromAnInputCallbackKeepsOtherListenersSafe) {
  eng::Node* screen = addNode();
  ProbeNode* child = probe(screen);
  child->setContentSize({720, 1280});
  eng::TouchListener l;
  // The first call takes both owners out of the tree while Began is still being dispatched, and
  // Ended follows in the same frame for a touch whose claimer is gone.
  l.onBegan = [&](const eng::Touch&) {
    screen->removeFromParent();
    return true;
  };
  director().input().addTouchListener(child, l);
  director().input().addTouchListener(screen, l);
  director().input().queueTouch(eng::TouchPhase::Began, {10, 10});
  director().input().queueTouch(eng::TouchPhase::Ended, {10, 10});
  frames(1);
  EXPECT_TRUE(destroyed);
}

TEST_F(Removal, DestroyingADetachedNodePurgesItsTimersAndActions) {
  eng::Node* n = addNode();
  eng::Node* kid = addNode(n);
  kid->schedule("t", [](float) {}, 0.1);
  kid->runAction(eng::act::moveBy(1.f, {1, 1}));
  eng::NodePtr held = n->detachFromParent();
  // Detaching alone keeps the timer registered, since the node may be added again; a removed node
  // loses its timers.
  EXPECT_EQ(director().scheduler().timerCount(), 1u);
  // Dropping the last owner outside a frame destroys the branch at once, so the timer count can be
  // checked without a step.
  held.reset();
  EXPECT_EQ(director().scheduler().timerCount(), 0u);
  frames(2);  // nothing left points at the freed nodes (ASan would report it)
}

// A node retired from inside its own action is handed back alive, its timers and actions stopped, and can
// be used again.
TEST_F(Removal, ARetiredNodeStopsItsWorkAndComesBackForReuse) {
  eng::Node* n = addNode();
  addNode(n)->schedule("t", [](float) {}, 0.1);
  eng::NodePtr held;
  // held takes over ownership inside the callback, so the node is not destroyed at the end of the
  // frame as a removed one would be.
  n->runAction(eng::act::sequence(eng::act::callFuncN([&held](eng::Node* self) { held = self->retireFromParent(); }),
                                  eng::act::moveBy(1.f, {100.f, 0.f})));
  frames(3);
  ASSERT_EQ(held.get(), n);
  EXPECT_EQ(n->getParent(), nullptr);
  EXPECT_FALSE(n->isRunning());
  EXPECT_EQ(director().scheduler().timerCount(), 0u);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(n->getPosition().x, 0.f);  // the move after the retirement never ran

  scene().addChild(std::move(held));
  n->runAction(eng::act::moveBy(0.1f, {5.f, 0.f}));
  frames(10);
  EXPECT_TRUE(n->isRunning());
  // Ten frames are more than the 0.1 s move needs. A remnant of the old move by 100 would have
  // pushed x past 5.
  EXPECT_EQ(n->getPosition().x, 5.f);
}

// --- changing the children while they are walked ----------------------------------------------------

class WalkedChildren : public EngineTest {
 protected:
  // Five children named a..e of one parent.
  eng::Node* parentOfFive() {
    eng::Node* parent = addNode();
    for (const char* n : {"a", "b", "c", "d", "e"}) addNode(parent)->setName(n);
    return parent;
  }
};

TEST_F(WalkedChildren, RemovingEveryChildInsideTheLoopRemovesThemAll) {
  eng::Node* parent = parentOfFive();
  std::vector<std::string> visited;
  for (eng::Node* c : parent->getChildren()) {
    visited.push_back(c->getName());
    // The child leaves the list at once but lives until the end of the frame, so the loop can
    // still step on to the next one.
    c->removeFromParent();
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  EXPECT_TRUE(parent->getChildren().empty());
  frames(1);  // the removed ones are destroyed at the end of the frame; nothing points at them
}

TEST_F(WalkedChildren, ASiblingRemovedAheadOfTheWalkIsSkippedAndTheRestAreVisited) {
  eng::Node* parent = parentOfFive();
  std::vector<std::string> visited;
  // Keeping the list in a variable lets the test ask for its size and indices after the loop,
  // while it is still alive.
  const auto kids = parent->getChildren();
  for (eng::Node* c : kids) {
    visited.push_back(c->getName());
    if (c->getName() == "b") parent->removeChildByName("d");
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c", "e"}));
  // While the list lives its size and indices count only the children still there.
  EXPECT_EQ(kids.size(), 4u);
  EXPECT_EQ(kids[3]->getName(), "e");
  EXPECT_EQ(kids.back()->getName(), "e");
}

TEST_F(WalkedChildren, AChildAddedDuringTheWalkIsFoundAtOnceAndVisitedByTheNextWalk) {
  eng::Node* parent = parentOfFive();
  int visits = 0;
  for (eng::Node* c : parent->getChildren()) {
    ++visits;
    // Enough additions to make the list grow its storage under the walk.
    for (int i = 0; i < 20; ++i) addNode(parent, -1)->setName(c->getName() + std::to_string(i));
    EXPECT_NE(parent->getChildByName(c->getName() + "0"), nullptr);
  }
  EXPECT_EQ(visits, 5);
  // The five original children plus 5 * 20 added ones.
  EXPECT_EQ(parent->getChildrenCount(), 105u);
  // The new ones (z -1) draw first once the walk has ended.
  EXPECT_EQ(parent->getChildren().front()->getName(), "a0");
}

TEST_F(WalkedChildren, NestedWalksAndAReorderSettleWhenTheOuterWalkEnds) {
  eng::Node* parent = parentOfFive();
  std::vector<std::string> outer;
  for (eng::Node* c : parent->getChildren()) {
    outer.push_back(c->getName());
    if (c->getName() == "a") {
      found(parent->getChildByName("e"))->setLocalZOrder(-5);
      parent->removeChildByName("c");
      // The removal of c shows at once, but e keeps its old place despite z -5, because the outer
      // walk is still going on.
      EXPECT_EQ(names(*parent), (std::vector<std::string>{"a", "b", "d", "e"}));  // inner walk
    }
  }
  EXPECT_EQ(outer, (std::vector<std::string>{"a", "b", "d", "e"}));
  // With both walks over, the new z takes effect and e comes first.
  EXPECT_EQ(names(*parent), (std::vector<std::string>{"e", "a", "b", "d"}));
}

// A node whose draw routine removes one of its parent's other children.
class RemovesSiblingWhenDrawn : public ProbeNode {
 public:
  void draw(eng::Renderer& r, const eng::Affine& world, float opacity) override {
    ProbeNode::draw(r, world, opacity);
    // victim is cleared before the removal, so drawing the node again does not remove anything a
    // second time.
    if (victim) std::exchange(victim, nullptr)->removeFromParent();
  }
  eng::Node* victim = nullptr;
};

TEST_F(WalkedChildren, ADrawRoutineThatRemovesASiblingLeavesTheOthersDrawn) {
  std::vector<std::string> log;
  eng::Node* parent = addNode();
  auto* first = addNode<RemovesSiblingWhenDrawn>(parent);
  first->setName("first");
  first->drawLog = &log;
  for (const char* n : {"second", "third"}) {
    auto* p = addNode<ProbeNode>(parent);
    p->setName(n);
    p->drawLog = &log;
  }
  first->victim = parent->getChildByName("second");
  engtest::NullRenderer r;
  director().setRenderer(&r);
  director().drawScene();
  // second is removed after first is drawn and before its own turn, so it leaves no entry, and the
  // walk still reaches third.
  EXPECT_EQ(log, (std::vector<std::string>{"first:1.000000", "third:1.000000"}));
  EXPECT_EQ(names(*parent), (std::vector<std::string>{"first", "third"}));
  director().setRenderer(nullptr);
}

}  // namespace
