// The timed start of a level: mission pop and level blink at 0.5 s, target blink at 2.0 s, the board's start
// at 3.0 s, the usage events and the passed-level record; the time mode's ready-and-go overlay.
#include "tests/screen/screen_fixture.h"

#include "engine/ui/sprite.h"

namespace {

// One row per level started. With {5, 36, true} the test expects the single bridge call "AddData
// 36", and level 4 recorded as passed with the score at the start.
struct StartCase {
  int level;
  int event;               // usage event reported at 0.5 s, 0 for none
  bool recordsPrevious;    // the level before counts as passed
};
// GoogleTest finds this by argument-dependent lookup and prints the level in a failing case's
// parameter, so it has to stay in the namespace of StartCase.
void PrintTo(const StartCase& c, std::ostream* os) { *os << "level=" << c.level; }

class LevelStartTest : public ScreenTest, public ::testing::WithParamInterface<StartCase> {};

// Frame numbers at which things first happened, counted from the call of StartGame.
struct Timeline {
  // -1 means not seen yet. The sampling loop counts frames from 1, so a real frame number can't be
  // mistaken for it.
  int firstPop = -1, secondPop = -1, boardStart = -1, addData = -1;
  int levelHidden = -1, targetHidden = -1;
  float iconScaleAfterPop = 0.f;
};

TEST_P(LevelStartTest, FollowsTheStartTimeline) {
  const StartCase c = GetParam();
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);  // the round values are per mode
  data()->setCurScore(1234);
  data()->setSuccessLv(99);  // sentinels: a level 1 start must leave them alone
  data()->setSuccessScore(77);
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic, c.level);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->getMissionIcon(), nullptr);
  ASSERT_NE(screen->getLevelText(), nullptr);
  ASSERT_NE(screen->getTargetText(), nullptr);
  // Sounds and bridge calls from building the screen must not count: the checks below take the
  // first pop and the first bridge call as coming from StartGame.
  audio.take();
  bridge.take();

  screen->StartGame();
  Timeline tl;
  const std::string pop = "effect sounds/e_pop.mp3";
  // 200 frames are about 3.33 s, which leaves 20 frames of slack after the board's start at frame
  // 180.
  for (int f = 1; f <= 200; ++f) {
    frame();
    const long pops = countHeard(pop);
    if (pops >= 1 && tl.firstPop < 0) tl.firstPop = f;
    // The count runs from the start of the sampling, so a total of two marks the second pop, the
    // one that goes with the target blink.
    if (pops >= 2 && tl.secondPop < 0) tl.secondPop = f;
    if (tl.boardStart < 0 && heard("effect sounds/taststart.mp3")) tl.boardStart = f;
    if (tl.addData < 0 && !bridge.calls().empty()) tl.addData = f;
    if (tl.levelHidden < 0 && !screen->getLevelText()->isVisible()) tl.levelHidden = f;
    if (tl.targetHidden < 0 && !screen->getTargetText()->isVisible()) tl.targetHidden = f;
    // Six frames are 0.1 s: a pop at frame 30 is sampled at frame 36. Without the firstPop > 0
    // test, the unset -1 would give frame 5 and sample the icon before its pop.
    if (tl.firstPop > 0 && f == tl.firstPop + 6) tl.iconScaleAfterPop = screen->getMissionIcon()->getScale();
  }

  EXPECT_NEAR(tl.firstPop, 30, 1) << "mission pop and level blink at 0.5 s";
  EXPECT_NEAR(tl.iconScaleAfterPop, 2.f, 0.05f) << "the icon reaches scale 2 in 0.1 s";
  // Read after the loop, at frame 200: the icon has to be back at its normal size by then.
  EXPECT_FLOAT_EQ(screen->getMissionIcon()->getScale(), 1.f);
  // This also fails when the text never blinked, since levelHidden is then still -1. The upper
  // bound gives the first hidden phase one second to show up.
  EXPECT_GE(tl.levelHidden, tl.firstPop);
  EXPECT_LE(tl.levelHidden, tl.firstPop + 60);
  EXPECT_NEAR(tl.secondPop, 120, 2) << "target blink at 2.0 s";
  EXPECT_GE(tl.targetHidden, tl.secondPop) << "the target does not blink before 2.0 s";
  EXPECT_NEAR(tl.boardStart, 180, 3) << "the board starts at 3.0 s";
  // A blink that stopped in its hidden phase would leave a text invisible for the rest of the
  // level.
  EXPECT_TRUE(screen->getLevelText()->isVisible());
  EXPECT_TRUE(screen->getTargetText()->isVisible());
  EXPECT_EQ(textOf(screen->getScoreText()), "1234") << "the score text starts from the current score";

  if (c.event != 0) {
    ASSERT_EQ(bridge.calls().size(), 1u);
    EXPECT_EQ(bridge.calls()[0], "AddData " + std::to_string(c.event));
    // The report has to go out in the very frame of the first pop, whichever frame within the
    // tolerance that was.
    EXPECT_EQ(tl.addData, tl.firstPop);
    EXPECT_TRUE(data()->getIsSendData());
  } else {
    EXPECT_TRUE(bridge.calls().empty());
    EXPECT_FALSE(data()->getIsSendData());
  }
  if (c.recordsPrevious) {
    EXPECT_EQ(data()->getSuccessLv(), c.level - 1);
    EXPECT_EQ(data()->getSuccessScore(), 1234);
  } else {
    // The sentinels 99 and 77 differ from anything this start could write (level 0, score 1234),
    // so an unwanted record shows up here.
    EXPECT_EQ(data()->getSuccessLv(), 99);
    EXPECT_EQ(data()->getSuccessScore(), 77);
  }
  EXPECT_EQ(data()->getLastScore(), 1234) << "a retry starts from the score at the start";
}

// Levels 4 and 6 sit either side of 5 to show that a passed level is recorded even when no event
// is reported.
INSTANTIATE_TEST_SUITE_P(Levels, LevelStartTest,
                         ::testing::Values(StartCase{1, 34, false}, StartCase{4, 0, true},
                                           StartCase{5, 36, true}, StartCase{6, 0, true},
                                           StartCase{15, 41, true}));

TEST_F(ScreenTest, UsageEventWithoutPlatformMethodLeavesSendFlag) {
  eng::NullBridge none;
  eng::installBridge(&none);
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic, 1);
  screen->StartGame();
  // One second goes well past the 0.5 s at which the event would be reported.
  advance(1.0);
  EXPECT_FALSE(data()->getIsSendData());
  // The bridge is installed by pointer and `none` dies with this test body, so the fixture's own
  // bridge goes back in before its teardown. The check above is an EXPECT, which lets a failing
  // run reach this line too.
  eng::installBridge(&bridge);
}

TEST_F(ScreenTest, ShowGameScreenStartsAFreshRoundOfTheMode) {
  // Leftovers of an earlier round, all different from the fresh values checked below, so a value
  // that isn't reset is noticed.
  data()->setLevel(7);
  data()->setCurScore(5000);
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setFailLv(3);
  data()->setSuccessLv(6);
  LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(scene()->getChildByTag(LumoLayer::kTag), screen);
  EXPECT_EQ(screen->getLocalZOrder(), LumoLayer::kZOrder);
  EXPECT_EQ(eng::settings().getInt("nowMode"), LumoDataMgr::kModeClassic);
  EXPECT_EQ(data()->getLevel(), 1);
  EXPECT_EQ(data()->getCurScore(), 0);
  EXPECT_EQ(data()->getFailLv(), 0);
  EXPECT_EQ(data()->getSuccessLv(), 0);
  EXPECT_EQ(screen->getTimeMeter(), nullptr) << "no meter in the classic mode";
  EXPECT_EQ(textOf(screen->getLevelText()), "1");
  EXPECT_EQ(textOf(screen->getTargetText()), "800");
}

// Resetting the director takes away the running scene, so there is nothing to attach a screen to.
TEST_F(ScreenTest, ShowGameScreenWithoutSceneAnswersNull) {
  eng::Director::instance().reset();
  EXPECT_EQ(ShowGameScreen(LumoDataMgr::kModeClassic), nullptr);
}

// The ready-and-go overlay of the time mode: "ready" drops in at 1 s, "go" arrives at 2.5 s, all gone at 3.5 s.
TEST_F(ScreenTest, ReadyAndGoOverlayTimings) {
  LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeTime);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->getTimeMeter(), nullptr);
  eng::Node* backdrop = screen->getReadyBackdrop();
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop, pictureIn(screen, "ui_cat/ReadyBg.png"));
  EXPECT_TRUE(backdrop->getName().empty()) << "found by its picture, like every picture made in code";
  eng::Node* ready = pictureIn(backdrop, "ui_cat/ReadyToStart.png");
  eng::Node* go = pictureIn(backdrop, "ui_cat/GoToStart.png");
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(go, nullptr);
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  const eng::Vec2 centre{vis.width / 2.f, vis.height / 2.f + 200.f};

  // The advances add up, and the samples stand at least 0.05 s (three frames) from the nearest
  // change, so rounding to whole frames can't tip a check.
  advance(0.95);
  EXPECT_FLOAT_EQ(ready->getPositionY(), -100.f) << "ready waits 1 s below the screen";
  advance(0.3);  // 1.25 s: the 0.2 s drop has ended
  EXPECT_EQ(ready->getPosition(), centre);
  advance(1.15);  // 2.4 s
  EXPECT_EQ(go->getOpacity(), 0) << "go is transparent until 2.5 s";
  EXPECT_FLOAT_EQ(go->getScale(), 6.f);
  EXPECT_FLOAT_EQ(go->getPositionY(), vis.height + 200.f);
  advance(0.45);  // 2.85 s: arrived and shaken
  EXPECT_EQ(go->getOpacity(), 255);
  EXPECT_FLOAT_EQ(go->getScale(), 1.f);
  EXPECT_EQ(go->getPosition(), centre);
  advance(0.5);  // 3.35 s
  EXPECT_EQ(screen->getReadyBackdrop(), backdrop) << "the backdrop fades until 3.5 s";
  advance(0.3);  // 3.65 s
  // Both are checked: the getter alone could be cleared while the picture was still in the tree.
  EXPECT_EQ(screen->getReadyBackdrop(), nullptr);
  EXPECT_EQ(pictureIn(screen, "ui_cat/ReadyBg.png"), nullptr);
}

// The waits at the end of a level: 0.8 s after a fail the board plays again; the pass wait only acts on a
// passed level.
TEST_F(ScreenTest, FailWaitReturnsTheBoardToPlay) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  Lumo* board = screen->getBoard();
  board->setState(std::make_unique<GameOverState>(board));
  screen->ShowFailDialogSoon();
  // 0.75 s and then 0.85 s bracket the 0.8 s wait: status 3 (game over) must still hold at the
  // first and status 1 (running) at the second.
  advance(0.75);
  EXPECT_EQ(found(screen->GetCurStaus())->GetStatus(), 3);
  advance(0.1);
  ASSERT_NE(screen->GetCurStaus(), nullptr);
  EXPECT_EQ(found(screen->GetCurStaus())->GetStatus(), 1);
}

TEST_F(ScreenTest, PassWaitIgnoresAnotherState) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  Lumo* board = screen->getBoard();
  board->setState(std::make_unique<GameRunningState>(board));
  // The controls have to be on first, otherwise the passed state's exit switching them off could
  // not be seen.
  screen->SwitchControl(true);
  screen->StartWaitPassLv();
  advance(1.0);
  EXPECT_TRUE(screen->isTouchOn());
  EXPECT_EQ(found(screen->GetCurStaus())->GetStatus(), 1);

  board->setState(std::make_unique<GamePassLevelState>(board));
  screen->StartWaitPassLv();
  advance(0.75);
  // Still on before the wait is over, so it is the end of the wait and not entering the passed
  // state that switches them off.
  EXPECT_TRUE(screen->isTouchOn());
  advance(0.1);
  EXPECT_FALSE(screen->isTouchOn()) << "the passed state's exit switched the controls off";
}

TEST_F(ScreenTest, PauseButtonInClassicModeSavesTheBoard) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  const std::string text = lumo_test::sameRows("1212123434");
  ASSERT_TRUE(screen->getBoard()->placeStarsFromText(text));
  screen->SwitchPauseBtn(true);  // as the level's start leaves it: the button is pressed in play
  screen->OnPause(screen->getPauseButton());
  EXPECT_TRUE(heard("effect sounds/click.mp3"));
  std::string saved;
  data()->getCurStars(saved);
  EXPECT_EQ(saved, text);
  // The same text is read straight from the settings key, which shows that the board reached the
  // store and not just the data object.
  EXPECT_EQ(eng::settings().getText("save_cur_stars"), text);
}

}  // namespace
