// Prop buttons pressed at awkward moments: while a tapped group waits to be removed, while a prop's effect
// plays, under the fail dialog, and when the time runs out during an effect. Each row gives the moment, the
// action and what must hold afterwards.
#include "tests/screen/playing_fixture.h"

namespace {

class AwkwardProps : public PlayingScreenTest {
 public:
  // --- the moments and presses of the table below, and what must hold afterwards ---------------------

  // A group tapped and every prop pressed before its removal has begun: only the tap counts.
  void tapThenPropsAfter(int framesBetween) {
    tapCell(0, 0);
    ASSERT_EQ(board->pendingCount(), 20u);
    frames(framesBetween);
    pressAllProps();
    EXPECT_EQ(status(), GameRunningState::kStatus) << "no prop armed over a queued group";
  }
  void propsInTheTapsFrame() { tapThenPropsAfter(0); }
  void propsOneFrameAfterTheTap() { tapThenPropsAfter(1); }
  void propsWhileTheGroupBursts() { tapThenPropsAfter(4); }
  void onlyTheTapCounted() {
    EXPECT_EQ(board->gridText(), stripesWithoutRed());
    EXPECT_EQ(data()->getCurScore(), 2000);
    EXPECT_EQ(counts(), (Counts{1, 1, 1, 20}));
    EXPECT_EQ(status(), GameRunningState::kStatus);
  }

  void propsDuringTheHammerBlast() {
    startHammerBlast();
    pressHammer();  // no cancel: the blast is under way
    EXPECT_EQ(status(), UseHammerState::kStatus);
    pressReset();
    pressBrush();
    EXPECT_TRUE(board->isHammerBusy());
  }
  void onlyTheHammerLanded() {
    EXPECT_EQ(board->getLeftStarNum(), 91) << "the 3 x 3 block went";
    EXPECT_EQ(counts(), (Counts{0, 1, 1, 20})) << "one hammer paid, nothing else";
    EXPECT_EQ(status(), GameRunningState::kStatus);
    EXPECT_EQ(screen->getHammerTool(), nullptr) << "no hammer picture left behind";
    EXPECT_FALSE(coloursShown());
  }

  void propsDuringTheBrushEffect() {
    startBrushOnYellow();
    pressBrush();  // no cancel: the paint is under way
    EXPECT_EQ(status(), UseChangeColorState::kStatus);
    pressHammer();
    pressReset();
    EXPECT_TRUE(board->isBrushBusy());
  }
  void onlyTheBrushLanded() {
    EXPECT_EQ(board->gridText()[2], '1') << "the yellow star was painted red";
    EXPECT_EQ(counts(), (Counts{1, 1, 0, 20})) << "one brush paid, nothing else";
    EXPECT_EQ(status(), GameRunningState::kStatus);
    EXPECT_FALSE(coloursShown()) << "the colour buttons went with the brush";
  }

  void propsUnderTheFailDialog() {
    data()->setResetCount(0);  // a reset here would cost coins
    screen->StartControlTimer();
    tapCell(9, 0);
    ASSERT_TRUE(runUntil([&] { return failDialog() && failDialog()->isVisible(); }, 60 * 20));
    // The control timer re-enables the buttons under the dialog.
    advance(5.1);
    ASSERT_TRUE(screen->getResetButton()->isEnabled());
    pressAllProps();
  }
  void nothingUnderTheFailDialog() {
    EXPECT_EQ(counts(), (Counts{1, 0, 1, 20})) << "nothing charged for an empty board";
    EXPECT_EQ(status(), GameRunningState::kStatus) << "no prop armed over the dialog";
    EXPECT_EQ(board->getLeftStarNum(), 0);
  }

  // Starts the time mode's clock and waits until `seconds` of the 10 have gone.
  void timeGoneBy(double seconds) {
    screen->getTimeMeter()->setIsInGame(true);
    screen->getTimeMeter()->setPause(false);
    advance(seconds);
    ASSERT_FALSE(data()->getTimeIsOver());
  }
  void waitForTheTimeToRunOut() { ASSERT_TRUE(runUntil([&] { return data()->getTimeIsOver(); }, 60)); }
  void theFailedLevelRunsItsCourse() {
    EXPECT_TRUE(board->isLevelEnded());
    EXPECT_FALSE(coloursShown());
    EXPECT_EQ(screen->getHammerTool(), nullptr);
    // The leftovers burst and the fail dialog comes.
    ASSERT_TRUE(runUntil([&] { return failDialog() && failDialog()->isVisible(); }, 60 * 40));
    EXPECT_EQ(board->getLeftStarNum(), 0);
  }
  void timeRunsOutDuringTheBrushEffect() {
    timeGoneBy(9.5);
    startBrushOnYellow();
    waitForTheTimeToRunOut();
    EXPECT_TRUE(board->isBrushBusy()) << "the time ran out during the effect";
  }
  void timeRunsOutDuringTheHammerBlast() {
    data()->setHammerCount(0);  // paid in coins when it lands
    timeGoneBy(9.9);
    startHammerBlast();
    waitForTheTimeToRunOut();
    EXPECT_TRUE(board->isHammerBusy()) << "the time ran out during the blast";
  }
  void theLevelEndedFreeOfCharge() {
    EXPECT_EQ(counts(), (Counts{data()->getHammerCount() == 0 ? 0 : 1, 1, 1, 20}))
        << "an effect that never landed costs nothing";
    theFailedLevelRunsItsCourse();
  }
};

struct AwkwardCase {
  const char* name;
  int mode;
  std::string (*board)();
  void (AwkwardProps::*action)();  // the moment and the presses that come at it
  void (AwkwardProps::*check)();   // what must hold once everything has come to rest
};

void PrintTo(const AwkwardCase& c, std::ostream* os) { *os << c.name; }

class AwkwardTable : public AwkwardProps, public ::testing::WithParamInterface<AwkwardCase> {};

TEST_P(AwkwardTable, PropPressesDoOnlyWhatTheMomentAllows) {
  const AwkwardCase& c = GetParam();
  play(c.mode, c.board());
  (this->*c.action)();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settle()) << "the board comes to rest";
  (this->*c.check)();
}

constexpr int kClassic = LumoDataMgr::kModeClassic;
constexpr int kTime = LumoDataMgr::kModeTime;
using P = AwkwardProps;

INSTANTIATE_TEST_SUITE_P(
    Screen, AwkwardTable,
    ::testing::Values(
        AwkwardCase{"PropsInTheFrameOfATap", kClassic, stripes, &P::propsInTheTapsFrame, &P::onlyTheTapCounted},
        AwkwardCase{"PropsOneFrameAfterATap", kClassic, stripes, &P::propsOneFrameAfterTheTap,
                    &P::onlyTheTapCounted},
        AwkwardCase{"PropsWhileTheGroupBursts", kClassic, stripes, &P::propsWhileTheGroupBursts,
                    &P::onlyTheTapCounted},
        AwkwardCase{"PropsDuringTheHammerBlast", kClassic, stripes, &P::propsDuringTheHammerBlast,
                    &P::onlyTheHammerLanded},
        AwkwardCase{"PropsDuringTheBrushEffect", kClassic, stripes, &P::propsDuringTheBrushEffect,
                    &P::onlyTheBrushLanded},
        AwkwardCase{"PropsUnderTheFailDialog", kClassic, lastPair, &P::propsUnderTheFailDialog,
                    &P::nothingUnderTheFailDialog},
        AwkwardCase{"TimeRunsOutDuringTheBrushEffect", kTime, stripes, &P::timeRunsOutDuringTheBrushEffect,
                    &P::theLevelEndedFreeOfCharge},
        AwkwardCase{"TimeRunsOutDuringTheHammerBlast", kTime, stripes, &P::timeRunsOutDuringTheHammerBlast,
                    &P::theLevelEndedFreeOfCharge}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
