// Actions end exactly on their end values, composites split time exactly, and easing curves are exact at
// their ends and follow the standard equations in between.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/actions/actions.h"
#include "engine/actions/easing.h"
#include "tests/engine/engine_fixture.h"

namespace {

using engtest::EngineTest;
namespace act = eng::act;

// Holds the node properties the cases below can alter. Comparing them together also catches an
// action that disturbs a property it has no business with, and the defaulted comparison is exact,
// with no tolerance for floats.
struct NodeState {
  eng::Vec2 position;
  float scaleX, scaleY, rotation;
  std::uint8_t opacity;
  bool visible;
  bool operator==(const NodeState&) const = default;
};

NodeState stateOf(const eng::Node& n) {
  return {n.getPosition(), n.getScaleX(), n.getScaleY(), n.getRotation(), n.getOpacity(), n.isVisible()};
}

// Lets a failed comparison print both states. The opacity is cast to int because an 8-bit value
// would be streamed as a character: 77 would show as "M".
std::ostream& operator<<(std::ostream& os, const NodeState& s) {
  return os << "pos(" << s.position.x << "," << s.position.y << ") scale(" << s.scaleX << "," << s.scaleY
            << ") rot " << s.rotation << " op " << int(s.opacity) << " vis " << s.visible;
}

// Start state for every case: position (13.7, 211.3), scale 0.3, rotation 10, opacity 200, visible.
struct EndCase {
  // Also becomes the suffix of the generated test name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  // A factory and not a ready action, so that the action is built inside the test body, after
  // SetUp has reset the director.
  std::function<eng::ActionPtr()> make;
  NodeState expected;
  int frames;  // enough to finish
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Fractions such as 13.7 and 0.3 have no exact binary form, so an action that reached its end by
// summing small steps would be likely to miss the exact comparison.
constexpr NodeState kStart{{13.7f, 211.3f}, 0.3f, 0.3f, 10.f, 200, true};

// Applies f to a copy of kStart. A case therefore names just what its action changes, and
// everything else is expected to stay as it was.
NodeState with(std::function<void(NodeState&)> f) {
  NodeState s = kStart;
  f(s);
  return s;
}

class ActionEnds : public EngineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ActionEnds, EndsExactlyOnItsEndValue) {
  const EndCase& c = GetParam();
  eng::Node* n = addNode();
  n->setPosition(kStart.position);
  n->setScale(kStart.scaleX);
  n->setRotation(kStart.rotation);
  n->setOpacity(kStart.opacity);
  n->runAction(c.make());
  frames(c.frames);
  // The comparison is exact on purpose: the last step has to land on the end value itself, not
  // close to it. The next check adds that a finished action is also taken off the node.
  EXPECT_EQ(stateOf(*n), c.expected);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// Column 7, row 3 of a grid with cells of 72: x = 36 + 504 = 540 and y = 216 + 216 = 432.
const eng::Vec2 kCell{36.f + 72.f * 7, 216.f + 72.f * 3};

// The frame counts leave some slack: 0.5 s needs 30 frames and gets 40, 0.41 s needs 25 and gets
// 30. Cases with a count of 1 must finish on their first step. Expected values are computed in
// float in the same way as the action should, for example 0.3f * 3.f and not 0.9f, so that both
// sides round alike.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionEnds,
    ::testing::Values(
        EndCase{"move_to", [] { return act::moveTo(0.37f, kCell); }, with([](auto& s) { s.position = kCell; }), 30},
        EndCase{"move_by", [] { return act::moveBy(0.29f, {0.1f, -33.3f}); },
                with([](auto& s) { s.position = kStart.position + eng::Vec2{0.1f, -33.3f}; }), 30},
        EndCase{"jump_to", [] { return act::jumpTo(0.41f, kCell, 50.f, 3); },
                with([](auto& s) { s.position = kCell; }), 30},
        EndCase{"jump_by", [] { return act::jumpBy(0.41f, {7.7f, 0.f}, 50.f, 2); },
                with([](auto& s) { s.position = kStart.position + eng::Vec2{7.7f, 0.f}; }), 30},
        EndCase{"scale_to", [] { return act::scaleTo(0.33f, 1.1f); },
                with([](auto& s) { s.scaleX = s.scaleY = 1.1f; }), 30},
        EndCase{"scale_to_xy", [] { return act::scaleTo(0.33f, 0.7f, 1.9f); },
                with([](auto& s) { s.scaleX = 0.7f, s.scaleY = 1.9f; }), 30},
        EndCase{"scale_by", [] { return act::scaleBy(0.33f, 3.f); },
                with([](auto& s) { s.scaleX = s.scaleY = 0.3f * 3.f; }), 30},
        EndCase{"rotate_to", [] { return act::rotateTo(0.2f, 271.f); }, with([](auto& s) { s.rotation = 271.f; }), 30},
        EndCase{"rotate_by", [] { return act::rotateBy(0.2f, 725.5f); },
                with([](auto& s) { s.rotation = 10.f + 725.5f; }), 30},
        EndCase{"fade_in", [] { return act::fadeIn(0.3f); }, with([](auto& s) { s.opacity = 255; }), 30},
        EndCase{"fade_out", [] { return act::fadeOut(0.3f); }, with([](auto& s) { s.opacity = 0; }), 30},
        EndCase{"fade_to", [] { return act::fadeTo(0.3f, 77); }, with([](auto& s) { s.opacity = 77; }), 30},
        EndCase{"blink_restores_visibility", [] { return act::blink(0.45f, 5); }, kStart, 30},
        EndCase{"hide", [] { return act::hide(); }, with([](auto& s) { s.visible = false; }), 1},
        EndCase{"zero_duration_move_on_first_step", [] { return act::moveTo(0.f, kCell); },
                with([](auto& s) { s.position = kCell; }), 1},
        EndCase{"elastic_out_move", [] { return act::easeElasticOut(act::moveTo(0.5f, kCell), 0.3f); },
                with([](auto& s) { s.position = kCell; }), 40},
        EndCase{"back_out_scale", [] { return act::easeBackOut(act::scaleTo(0.2f, 1.f)); },
                with([](auto& s) { s.scaleX = s.scaleY = 1.f; }), 20},
        EndCase{"exponential_move", [] { return act::easeExponentialInOut(act::moveTo(0.3f, kCell)); },
                with([](auto& s) { s.position = kCell; }), 20},
        EndCase{"sine_fade", [] { return act::easeSineInOut(act::fadeTo(0.3f, 9)); },
                with([](auto& s) { s.opacity = 9; }), 20},
        EndCase{"sequence_of_moves",
                [] { return act::sequence(act::moveTo(0.1f, {1, 1}), act::moveBy(0.13f, {0.5f, 0.25f}),
                                          act::moveTo(0.07f, kCell)); },
                with([](auto& s) { s.position = kCell; }), 30},
        EndCase{"spawn_ends_every_part",
                [] { return act::spawn(act::moveTo(0.1f, kCell), act::scaleTo(0.37f, 2.f), act::fadeOut(0.05f)); },
                with([](auto& s) { s.position = kCell, s.scaleX = s.scaleY = 2.f, s.opacity = 0; }), 30},
        EndCase{"repeat_restarts_its_action", [] { return act::repeat(act::moveBy(0.1f, {10.f, 0.f}), 3); },
                with([](auto& s) {
                  // Three additions and not one of 30, because each round starts where the
                  // previous one ended and the float is rounded after every addition.
                  s.position.x = kStart.position.x + 10.f;
                  s.position.x += 10.f;
                  s.position.x += 10.f;
                }),
                30},
        EndCase{"reverse_of_move_by_returns", [] {
                  // The reverse has to be taken before go is moved into the sequence, since go
                  // cannot be relied on afterwards. The expected position adds the offset and then
                  // its opposite instead of using kStart, as rounding may keep the sum from
                  // returning to exactly the start.
                  auto go = act::moveBy(0.2f, {33.3f, -7.1f});
                  auto back = go->reverse();
                  return act::sequence(std::move(go), std::move(back));
                }, with([](auto& s) { s.position = (kStart.position + eng::Vec2{33.3f, -7.1f}) + eng::Vec2{-33.3f, 7.1f}; }),
                40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ActionStartedDuringAFrameAdvancesFromTheNext) {
  eng::Node* n = addNode();
  // Timers run after the actions of the same frame, so the move started here has missed its turn.
  // Although its duration is zero, the node is still at (0, 0) after this frame and reaches (5, 5)
  // in the next.
  n->scheduleOnce("go", [&](float) { n->runAction(act::moveTo(0.f, {5, 5})); }, 0.0);
  frames(1);
  EXPECT_EQ(n->getPosition(), eng::Vec2(0, 0));
  frames(1);
  EXPECT_EQ(n->getPosition(), eng::Vec2(5, 5));
}

TEST_F(EngineTest, IntervalActionTakesExactlyItsFrames) {
  eng::Node* n = addNode();
  // 0.05 s is three frames of 1/60 s: x is about 10 after the first and exactly 30 after the
  // third. Rounding in the summed time must not cost a fourth frame.
  n->runAction(act::moveTo(0.05f, {30, 0}));
  frames(1);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
  EXPECT_NEAR(n->getPositionX(), 10.f, 1e-3);
  frames(2);
  EXPECT_EQ(n->getPositionX(), 30.f);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineTest, SequenceNeverSkipsAnInstantActionEvenInOneLongStep) {
  eng::Node* n = addNode();
  std::vector<std::string> log;
  n->runAction(act::sequence(act::moveTo(0.1f, {10, 0}), act::callFunc([&] { log.push_back("a"); }),
                             act::callFunc([&] { log.push_back("b"); }), act::delay(0.f),
                             act::callFuncN([&](eng::Node* t) { log.push_back(std::to_string(t->getPositionX())); }),
                             act::moveTo(0.1f, {20, 0})));
  // A single step of 1 s covers the whole 0.2 s sequence. The callbacks must still run in order,
  // and the last one must see x at 10, where the first move ended, and not at the final 20.
  director().step(1.0);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", std::to_string(10.f)}));
  EXPECT_EQ(n->getPositionX(), 20.f);
}

TEST_F(EngineTest, SequenceCallbackRunsOnTheFrameThatReachesItsTime) {
  eng::Node* n = addNode();
  std::vector<std::uint64_t> at;
  // The callback runs before the director has counted the current frame, so one is added to get
  // that frame's number.
  auto mark = [&] { at.push_back(director().getFrameCount() + 1); };
  n->runAction(act::sequence(act::delay(0.05f), act::callFunc(mark), act::delay(0.5f), act::callFunc(mark)));
  frames(60);
  // 0.05 s is reached on frame 3, and 0.05 + 0.5 = 0.55 s on frame 33. A callback that waited for
  // the frame after its delay would shift both numbers.
  EXPECT_EQ(at, (std::vector<std::uint64_t>{3, 33}));
}

TEST_F(EngineTest, RepeatForeverCarriesTimeOverAndDoesNotDrift) {
  eng::Node* n = addNode();
  int ticks = 0;
  // A round lasts three frames, which gives 6000 / 3 = 2000 ticks. Losing a single frame at each
  // restart would leave only 1500.
  n->runAction(act::repeatForever(act::sequence(act::delay(0.05f), act::callFunc([&] { ++ticks; }))));
  eng::Node* spinner = addNode();
  spinner->runAction(act::repeatForever(act::rotateBy(0.7f, 360.f)));
  frames(6000);  // 100 s
  EXPECT_EQ(ticks, 2000);
  // 100 s is 142 turns and 6/7 of one: the phase is where it should be, with no accumulated lag.
  const double expectedPhase = std::fmod(100.0, 0.7) / 0.7 * 360.0;
  // 142 turns take 99.4 s, so 0.6 s of the next one has passed, which is about 308.57 degrees.
  // fmod strips the full turns before the comparison.
  EXPECT_NEAR(std::fmod(spinner->getRotation(), 360.f), expectedPhase, 0.05);
}

TEST_F(EngineTest, BlinkTogglesTheGivenNumberOfTimes) {
  eng::Node* n = addNode();
  int changes = 0;
  bool last = true;
  n->runAction(act::blink(1.f, 3));
  // Three blinks in 1 s make six halves of 10 frames each, so looking once per frame cannot miss a
  // change.
  for (int i = 0; i < 60; ++i) {
    frames(1);
    if (n->isVisible() != last) ++changes;
    last = n->isVisible();
  }
  // Hidden and shown three times; the last show is the restore at the end.
  EXPECT_EQ(changes, 6);
  EXPECT_TRUE(n->isVisible());
}

TEST_F(EngineTest, BlinkStoppedHalfwayRestoresVisibility) {
  eng::Node* n = addNode();
  n->runAction(act::blink(1.f, 2));
  // Two blinks in 1 s give halves of 0.25 s, or 15 frames, so frame 10 falls where the node is
  // hidden. Stopping there must not leave it invisible.
  frames(10);  // inside the first hidden half
  ASSERT_FALSE(n->isVisible());
  n->stopAllActions();
  EXPECT_TRUE(n->isVisible());
}

TEST_F(EngineTest, RemoveSelfInsideASequenceStopsTheRest) {
  bool destroyed = false;
  auto* p = addNode<engtest::ProbeNode>();
  // The flag lives in the test and not in the node, so it can still be read once the node is gone.
  // After the frame below p is dangling, and the checks use local variables only.
  p->destroyed = &destroyed;
  int after = 0;
  p->runAction(act::sequence(act::removeSelf(), act::callFunc([&] { ++after; }), act::moveBy(1.f, {1, 1})));
  frames(1);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(after, 0);
}

TEST_F(EngineTest, PausedNodeActionsHold) {
  eng::Node* n = addNode();
  n->runAction(act::moveTo(0.1f, {60, 0}));
  // The move takes six frames. Three run before the pause and three after it, and x ends on 60
  // only if the ten paused frames count for nothing and the progress made earlier is kept.
  frames(3);
  const float x = n->getPositionX();
  n->pause();
  frames(10);
  EXPECT_EQ(n->getPositionX(), x);
  n->resume();
  frames(3);
  EXPECT_EQ(n->getPositionX(), 60.f);
}

TEST_F(EngineTest, StopByTagAndLookup) {
  eng::Node* n = addNode();
  eng::Action* a = n->runAction(act::moveTo(1.f, {60, 0}));
  a->setTag(4);
  n->runAction(act::rotateBy(1.f, 90));
  EXPECT_EQ(n->getActionByTag(4), a);
  // The move is stopped before any frame has run, so x stays at 0. The untagged rotation is not
  // affected and completes its 90 degrees in the 60 frames below.
  n->stopActionByTag(4);
  EXPECT_EQ(n->getActionByTag(4), nullptr);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
  frames(60);
  EXPECT_EQ(n->getPositionX(), 0.f);
  EXPECT_EQ(n->getRotation(), 90.f);
}

TEST(ActionReverse, MeaningfulReversesExistAndAbsoluteOnesAnswerNull) {
  // An action with an absolute target does not say where it will start, so it has nothing to go
  // back to and answers null. One such part is enough to make a whole sequence irreversible, as
  // the last of these checks shows.
  EXPECT_EQ(act::moveTo(1, {1, 1})->reverse(), nullptr);
  EXPECT_EQ(act::jumpTo(1, {1, 1}, 3, 1)->reverse(), nullptr);
  EXPECT_EQ(act::scaleTo(1, 2)->reverse(), nullptr);
  EXPECT_EQ(act::rotateTo(1, 2)->reverse(), nullptr);
  EXPECT_EQ(act::fadeTo(1, 2)->reverse(), nullptr);
  EXPECT_EQ(act::sequence(act::moveBy(1, {1, 1}), act::moveTo(1, {1, 1}))->reverse(), nullptr);
  for (auto make : std::vector<std::function<eng::ActionPtr()>>{
           [] { return act::moveBy(1, {1, 1}); }, [] { return act::jumpBy(1, {1, 1}, 3, 2); },
           [] { return act::scaleBy(1, 2); }, [] { return act::rotateBy(1, 9); }, [] { return act::fadeIn(1); },
           [] { return act::blink(1, 2); }, [] { return act::delay(1); },
           [] { return act::sequence(act::moveBy(1, {1, 1}), act::delay(2)); },
           [] { return act::spawn(act::moveBy(1, {1, 1}), act::delay(2)); },
           [] { return act::repeat(act::rotateBy(1, 9), 2); },
           [] { return act::easeElasticOut(act::moveBy(1, {1, 1})); }}) {
    // Composites and eased actions are in this list as well: they can be reversed when their parts
    // can, and the reverse must last as long as the original.
    auto a = make();
    auto r = a->reverse();
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->getDuration(), a->getDuration());
  }
}

TEST_F(EngineTest, ReversedScaleAndFadeUndoTheOriginal) {
  eng::Node* n = addNode();
  n->setScale(0.5f);
  n->setOpacity(0);
  auto s = act::scaleBy(0.1f, 4.f);
  auto f = act::fadeIn(0.1f);
  // The clones run forward and the reverses, taken from the same originals, run back. Scale goes
  // 0.5 to 2 to 0.5 and opacity 0 to 255 to 0. A factor of 4 and its inverse are exact in binary,
  // so the scale can be compared exactly.
  n->runAction(act::sequence(act::spawn(s->clone(), f->clone()), act::spawn(s->reverse(), f->reverse())));
  frames(20);
  EXPECT_EQ(n->getScale(), 0.5f);
  EXPECT_EQ(n->getOpacity(), 0);
}

TEST_F(EngineTest, CloneIsAFreshIndependentCopy) {
  eng::Node* a = addNode();
  eng::Node* b = addNode();
  auto original = act::sequence(act::moveBy(0.1f, {10, 0}), act::scaleTo(0.1f, 2.f));
  auto copy = original->clone();
  EXPECT_FLOAT_EQ(copy->getDuration(), 0.2f);
  a->runAction(std::move(original));
  // The original is a quarter of the way through its 12 frames when the copy starts. If the two
  // shared any progress or start position, b would not end at 10 with scale 2.
  frames(3);
  b->runAction(std::move(copy));
  frames(20);
  EXPECT_EQ(a->getPositionX(), 10.f);
  EXPECT_EQ(b->getPositionX(), 10.f);
  EXPECT_EQ(b->getScale(), 2.f);
}

// --- easing -----------------------------------------------------------------------------------------

struct CurveCase {
  const char* name;
  // Plain function pointers, to which the lambdas in the table convert because they capture
  // nothing. The elastic cases fix their period inside the lambda, as there is no other way to
  // pass it in.
  float (*curve)(float);
  double (*reference)(double);
};
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

constexpr double kPi = std::numbers::pi;

class Easing : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Easing, ExactAtTheEndsAndStandardInBetween) {
  const CurveCase& c = GetParam();
  // The ends are tested apart from the formulas, which do not all hit them. The elastic reference
  // with period 0.3 gives about 1.0005 at t = 1, yet the curve must return exactly 1, or an eased
  // action would miss its target. The loop therefore compares only 0.01 to 0.99.
  EXPECT_EQ(c.curve(0.f), 0.f);
  EXPECT_EQ(c.curve(1.f), 1.f);
  for (int i = 1; i < 100; ++i) {
    const double t = i / 100.0;
    EXPECT_NEAR(c.curve(static_cast<float>(t)), c.reference(t), 2e-5) << "t=" << t;
  }
}

// In the elastic formulas the shift is a quarter of the period: 0.3 / 4 = 0.075 and 0.5 / 4 =
// 0.125. That makes the sine -1 at t = 0, so the formula starts at 0.
INSTANTIATE_TEST_SUITE_P(
    Curves, Easing,
    ::testing::Values(
        CurveCase{"linear", [](float t) { return eng::ease::linear(t); }, [](double t) { return t; }},
        CurveCase{"elastic_out", [](float t) { return eng::ease::elasticOut(t, 0.3f); },
                  [](double t) { return std::pow(2.0, -10 * t) * std::sin((t - 0.075) * 2 * kPi / 0.3) + 1; }},
        CurveCase{"elastic_out_period_0_5", [](float t) { return eng::ease::elasticOut(t, 0.5f); },
                  [](double t) { return std::pow(2.0, -10 * t) * std::sin((t - 0.125) * 2 * kPi / 0.5) + 1; }},
        CurveCase{"exponential_in_out", eng::ease::exponentialInOut,
                  [](double t) {
                    // Both halves meet at 0.5 when t = 0.5. At t = 0 this branch gives 0.5 / 1024,
                    // about 0.0005, and not 0, so here too the formula does not cover the end.
                    return t < 0.5 ? 0.5 * std::pow(2.0, 10 * (2 * t - 1))
                                   : 0.5 * (2 - std::pow(2.0, -10 * (2 * t - 1)));
                  }},
        CurveCase{"sine_in_out", eng::ease::sineInOut, [](double t) { return -0.5 * (std::cos(kPi * t) - 1); }},
        CurveCase{"back_out", eng::ease::backOut,
                  [](double t) {
                    // u runs from -1 to 0. At u = -1 the bracket is -(s + 1) + s = -1, so the
                    // result is 0; at u = 0 it is 1.
                    const double s = 1.70158, u = t - 1;
                    return u * u * ((s + 1) * u + s) + 1;
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Samples the curve at 10001 evenly spaced points, both ends included, and keeps the largest
// value. The true peak can lie between two samples, which the callers' tolerances allow for.
float peak(float (*curve)(float)) {
  float best = 0.f;
  for (int i = 0; i <= 10000; ++i) best = std::max(best, curve(i / 10000.f));
  return best;
}

TEST(EasingShape, OvershootPeaks) {
  // A peak of 1.37 means that a move of 100 swings out to about 137 before settling. The back
  // curve overshoots by only about a tenth.
  EXPECT_NEAR(peak([](float t) { return eng::ease::elasticOut(t, 0.3f); }), 1.37f, 0.01f);
  EXPECT_NEAR(peak(eng::ease::backOut), 1.10f, 0.005f);
}

// Every curve of the table is exact at the ends, and its mirror is the curve run backwards: the reverse of
// an eased action retraces the forward one.
TEST(EasingTable, EveryCurveIsExactAtTheEndsAndItsMirrorRunsItBackwards) {
  for (const eng::ease::CurveEntry& e : eng::ease::kCurves) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.fn(0.f, 0.3f), 0.f);
    EXPECT_EQ(e.fn(1.f, 0.3f), 1.f);
    const auto& mirror = eng::ease::entry(e.mirror);
    for (int i = 1; i < 100; ++i) {
      const float t = static_cast<float>(i) / 100.f;
      // Running a curve backwards turns f(t) into 1 - f(1 - t). For the linear curve at t = 0.25
      // that is 1 - 0.75 = 0.25, so it is its own mirror. The tolerance is there because the two
      // sides reach the value by different float operations.
      EXPECT_NEAR(mirror.fn(t, 0.3f), 1.f - e.fn(1.f - t, 0.3f), 1e-5f) << "t=" << t;
    }
  }
}

}  // namespace
