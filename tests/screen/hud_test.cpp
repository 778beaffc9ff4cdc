// The game screen's HUD side: touch routing, the control switch and its 5 s re-enabling, display events,
// prop count badges and the coin text.
#include "tests/screen/screen_fixture.h"

namespace {

// Hears touches after every node listener: it only hears a touch the screen did not claim.
struct Bystander {
  // The listener captures this object's address, so the object must stay alive and unmoved while
  // the dispatcher can still call it.
  explicit Bystander(eng::InputDispatcher& in) {
    eng::TouchListener l;
    l.onBegan = [this](const eng::Touch&) {
      ++began;
      return true;
    };
    in.addFixedTouchListener(1, std::move(l));
  }
  int began = 0;
};

// The touch's height, the state of the control switch and whether the screen is expected to keep
// the touch for itself.
struct TouchCase {
  const char* what;
  float y;
  bool touchOn;
  bool claimed;
};
// GoogleTest finds this by argument lookup and names a failing case by its text instead of dumping
// its bytes.
void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.what; }

class TouchRoutingTest : public ScreenTest, public ::testing::WithParamInterface<TouchCase> {};

// Claiming is seen indirectly: a touch the screen keeps leaves the bystander's count at 0, one it
// lets through raises it to 1. The switch is set after the build because entering turns it off.
TEST_P(TouchRoutingTest, ClaimsOnlyBoardTouchesWhileTapsAreOn) {
  const TouchCase c = GetParam();
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->isTouchOn()) << "entering switches the controls off";
  screen->SwitchControl(c.touchOn);
  eng::InputDispatcher& in = eng::Director::instance().input();
  Bystander after(in);
  // x = 700 lies clear of every button of the HUD.
  in.queueTap({700.f, c.y});
  // The tap is only queued until a frame runs. Without this the count would stay 0 and the claimed
  // cases would pass with no touch delivered.
  frame();
  EXPECT_EQ(after.began, c.claimed ? 0 : 1) << c.what;
}

// The strip's edge belongs to the strip: y = 181 is claimed and y = 180 is not. The last case
// repeats the first height with taps off, so only the switch can explain the different result.
INSTANTIATE_TEST_SUITE_P(
    Points, TouchRoutingTest,
    ::testing::Values(TouchCase{"on the board", 600.f, true, true},
                      TouchCase{"just above the strip", 181.f, true, true},
                      TouchCase{"on the strip's edge", 180.f, true, false},
                      TouchCase{"in the button strip", 100.f, true, false},
                      TouchCase{"on the board with taps off", 600.f, false, false}));

// The timer is started once, before the loop, so rounds two and three pass only if it repeats by
// itself.
TEST_F(ScreenTest, ControlsComeBackEveryFiveSeconds) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen->getHammerButton(), nullptr);
  screen->StartControlTimer();
  // Each round switches the controls off right after a tick; the next tick, 5 s after the last, turns
  // them on again.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    screen->SwitchControl(false);
    advance(4.9);
    EXPECT_FALSE(screen->isTouchOn());
    EXPECT_FALSE(screen->getHammerButton()->isEnabled());
    // 4.9 s stops short of the tick and this 0.1 s completes the 5 s; the frame after it gives a
    // tick due right on the boundary a chance to run.
    advance(0.1);
    frame();
    EXPECT_TRUE(screen->isTouchOn());
    EXPECT_TRUE(screen->CheckPauseBtn());
    EXPECT_TRUE(screen->getHammerButton()->isEnabled());
    EXPECT_TRUE(screen->getResetButton()->isEnabled());
    EXPECT_TRUE(screen->getBrushButton()->isEnabled());
  }
}

// Two states are kept apart here: whether the pause button is enabled, and what CheckPauseBtn
// reports. SwitchControl changes the second and leaves the first as SwitchPauseBtn set it, so the
// two can disagree in both directions.
TEST_F(ScreenTest, SwitchControlLeavesThePauseButtonAlone) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen->getPauseButton(), nullptr);
  screen->SwitchPauseBtn(true);
  EXPECT_TRUE(screen->CheckPauseBtn());
  screen->SwitchControl(false);
  EXPECT_TRUE(screen->getPauseButton()->isEnabled());
  EXPECT_FALSE(screen->CheckPauseBtn());
  EXPECT_FALSE(screen->getHammerButton()->isEnabled());
  screen->SwitchPauseBtn(false);
  EXPECT_FALSE(screen->getPauseButton()->isEnabled());
  // The reverse disagreement: the flag comes back on while the button stays disabled.
  screen->SwitchControl(true);
  EXPECT_FALSE(screen->getPauseButton()->isEnabled());
  EXPECT_TRUE(screen->CheckPauseBtn());
}

// Mode, money and score are stored before the build, so the labels can only have picked them up on
// entering.
TEST_F(ScreenTest, EnteringShowsTheRoundAndHidesTheExtras) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setCurMoney(42);
  data()->setCurScore(2500);
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic, 3);
  EXPECT_EQ(textOf(screen->getLevelText()), "3");
  EXPECT_EQ(textOf(screen->getTargetText()), std::to_string(data()->getTargetScoreByLevel(3)));
  EXPECT_EQ(textOf(screen->getScoreText()), "2500");
  EXPECT_EQ(textOf(screen->getCoinText()), "42");
  ASSERT_NE(screen->getTipText(), nullptr);
  EXPECT_FALSE(screen->getTipText()->isVisible());
  ASSERT_NE(screen->getStageClear(), nullptr);
  EXPECT_FALSE(screen->getStageClear()->isVisible());
  for (eng::Label* t : screen->getPassTexts()) {
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(t->getString(), "");
  }
  // Colours count from 1 but the arrays from 0, hence c - 1. Tags carry the colour as an offset:
  // colour 3 has button tag 1003 and marker tag 2003, both at index 2.
  for (int c = 1; c <= 5; ++c) {
    eng::Button* b = screen->getColourButtons()[c - 1];
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTag(), 1000 + c);
    EXPECT_FALSE(b->isVisible());
    ASSERT_NE(screen->getColourMarkers()[c - 1], nullptr);
    EXPECT_EQ(screen->getColourMarkers()[c - 1]->getTag(), 2000 + c);
    EXPECT_FALSE(screen->getColourMarkers()[c - 1]->isVisible());
  }
  EXPECT_EQ(screen->ChosenColour(), -1);
  EXPECT_EQ(eng::audio().getMusicVolume(), 0.f) << "the board starts the music";
  // The label takes the number passed in: it reads 17 although 42 was stored above.
  screen->ShowCoin(17);
  EXPECT_EQ(textOf(screen->getCoinText()), "17");
}

// One event with its value, then the three texts and the pass bonus expected afterwards.
struct GuiCase {
  GUI_EVENT_TYPE type;
  int value;
  const char* level;
  const char* target;
  const char* score;
  int bonus;
};
void PrintTo(const GuiCase& c, std::ostream* os) { *os << "event=" << static_cast<int>(c.type) << " value=" << c.value; }

class GuiEventTest : public ScreenTest, public ::testing::WithParamInterface<GuiCase> {};

// A screen built at level 1 starts from "1", "800", "0" and a bonus of 0, so any difference from
// those in a case is the event's doing.
TEST_P(GuiEventTest, ShowsOnlyLevelAndTarget) {
  const GuiCase c = GetParam();
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic, 1);
  screen->onGuiEvent(c.type, c.value, 0);
  EXPECT_EQ(textOf(screen->getLevelText()), c.level);
  EXPECT_EQ(textOf(screen->getTargetText()), c.target);
  EXPECT_EQ(textOf(screen->getScoreText()), c.score);
  EXPECT_EQ(screen->getPassBonus(), c.bonus);
}

// A level event of 12 changes the level text alone; the target stays 800 and is not worked out
// again. A bonus of 720 is kept for getPassBonus without touching the three texts, and a score
// event leaves the score text at "0".
INSTANTIATE_TEST_SUITE_P(Events, GuiEventTest,
                         ::testing::Values(GuiCase{GUI_EVENT_LEVEL, 12, "12", "800", "0", 0},
                                           GuiCase{GUI_EVENT_TARGET, 5000, "1", "5000", "0", 0},
                                           GuiCase{GUI_EVENT_SCORE, 4242, "1", "800", "0", 0},
                                           GuiCase{GUI_EVENT_SELECT, 7, "1", "800", "0", 0},
                                           GuiCase{GUI_EVENT_HISTORY, 999, "1", "800", "0", 0},
                                           GuiCase{GUI_EVENT_LEVEL_BEST, 999, "1", "800", "0", 0},
                                           GuiCase{GUI_EVENT_BONUS, 720, "1", "800", "0", 720},
                                           GuiCase{GUI_EVENT_LEFT, 3, "1", "800", "0", 0}));

// The level is stored after the screen was built for level 1, so both texts must come from the
// stored data: level 3 gives a target of 3300.
TEST_F(ScreenTest, RefreshHeadShowsTheStoredLevelAndTarget) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic, 1);
  data()->setLevel(3);
  screen->refreshHead();
  EXPECT_EQ(textOf(screen->getLevelText()), "3");
  EXPECT_EQ(textOf(screen->getTargetText()), "3300");
}

// Entering decides which badges exist; ShowPropCounts later updates or hides those and adds none.
// The counts must therefore be stored before the build.
TEST_F(ScreenTest, BadgesFollowTheCountsMadeOnEntering) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setHammerCount(0);
  data()->setResetCount(2);
  data()->setChangeColorCount(1);
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen->getResetButton(), nullptr);
  EXPECT_EQ(screen->getHammerCountLabel(), nullptr) << "no badge for a count of 0";
  EXPECT_EQ(screen->getHammerButton()->getChildByTag(LumoLayer::kBadgeTag), nullptr);
  EXPECT_EQ(textOf(screen->getResetCountLabel()), "2");
  EXPECT_EQ(textOf(screen->getBrushCountLabel()), "1");
  eng::Node* resetBadge = screen->getResetButton()->getChildByTag(LumoLayer::kBadgeTag);
  ASSERT_NE(resetBadge, nullptr);
  // The badge sits at 80% of the button's width and height, so a 100 by 50 button would carry it
  // at (80, 40).
  const eng::Size bs = screen->getResetButton()->getContentSize();
  EXPECT_FLOAT_EQ(resetBadge->getPositionX(), bs.width * 0.8f);
  EXPECT_FLOAT_EQ(resetBadge->getPositionY(), bs.height * 0.8f);

  data()->setResetCount(0);
  // A count that drops to 0 hides the badge but keeps the node, which is why resetBadge can still
  // be used here.
  screen->ShowPropCounts();
  EXPECT_FALSE(screen->getResetCountLabel()->isVisible());
  EXPECT_FALSE(resetBadge->isVisible());
  EXPECT_FALSE(resetBadge->isVisibleInTree());

  // Reset goes 2, 0, 3 and reuses its hidden badge, while the hammer goes from 0 to 4 and still
  // has no label, having had none on entering.
  data()->setResetCount(3);
  data()->setHammerCount(4);
  screen->ShowPropCounts();
  EXPECT_TRUE(screen->getResetCountLabel()->isVisibleInTree()) << "the number shows again";
  EXPECT_EQ(textOf(screen->getResetCountLabel()), "3");
  EXPECT_EQ(screen->getHammerCountLabel(), nullptr) << "an award shows on the next screen only";
  EXPECT_EQ(textOf(screen->getBrushCountLabel()), "1");
}

}  // namespace
