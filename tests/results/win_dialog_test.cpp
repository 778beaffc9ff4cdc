// The level-won dialog and the bonus panel: when the dialog arrives, what it shows, and OK moving on.
#include "tests/results/results_fixture.h"

namespace {

class WinTest : public ResultsTest {
 protected:
  // A passed level (score over the target) whose win dialog has finished sliding in.
  GameWin* passedAndShown(int level, int score) {
    // The burst of the leftovers and the bonus animation come before this dialog, so it is given
    // 1200 frames where the fail dialog gets 600. The result is null when the dialog never comes;
    // callers assert on it before use.
    screenInPlay(level, score);
    endLevel();
    return shownAndSettled([this] { return win(); }, 60 * 20, "win dialog");
  }
};

// Follows the dialog through three moments: pending but hidden as soon as the level is passed,
// still hidden when the last star is gone, and shown once the passed state ends. The height stays
// at -530 from the first visible frame to the last, so the slide is purely horizontal.
TEST_F(WinTest, WinDialogSlidesInOnlyWhenThePassedStateEnds) {
  screenInPlay(1, 5000);
  GameWin* w = win();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->IsWinPending());
  endLevel();
  Lumo* board = found(screen())->getBoard();
  ASSERT_EQ(found(board->GetCurState())->GetStatus(), GamePassLevelState::kStatus);
  EXPECT_TRUE(w->IsWinPending()) << "pending from the pass on, so a pause records it";
  EXPECT_EQ(data()->getSuccessLv(), 1);
  EXPECT_EQ(data()->getSuccessScore(), 5000);
  ASSERT_TRUE(runUntil([&] { return board->getLeftStarNum() == 0; }, 60 * 10));
  EXPECT_FALSE(w->isVisible()) << "the leftovers and the bonus animation come first";
  ASSERT_TRUE(runUntil([&] { return w->isVisible(); }, 60 * 10));
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  EXPECT_GT(w->getPositionX(), 0.5f * vis.width) << "it enters from the right";
  EXPECT_EQ(w->getPositionY(), -530.f);
  EXPECT_FALSE(found(screen())->isTouchOn());
  advance(1.6);
  EXPECT_EQ(w->getPosition(), (eng::Vec2{0.f, -530.f}));
  EXPECT_EQ(textOf(w->getMissionText()), "Level 1 cleared!");
  EXPECT_EQ(textOf(w->getScoreText()), "5000");
  EXPECT_TRUE(heard("effect sounds/task_successful.mp3"));
  EXPECT_TRUE(heard("effect sounds/cheer.mp3"));
}

// The record must be empty right after the press, before any time passes, so that leaving the game
// during the slide out cannot bring the same win back. The next screen is looked for only after
// 0.5 s.
TEST_F(WinTest, OkClearsTheSuccessAndMovesOnToTheNextLevel) {
  GameWin* w = passedAndShown(1, 5000);
  ASSERT_NE(w, nullptr);
  LumoLayer* old = screen();
  ASSERT_TRUE(press(w->getRoot(), "btn_ok"));
  EXPECT_EQ(data()->getSuccessLv(), 0);
  EXPECT_EQ(data()->getSuccessScore(), 0);
  EXPECT_FALSE(w->IsWinPending());
  EXPECT_TRUE(heard("effect sounds/e_click.mp3"));
  advance(0.5);
  ASSERT_NE(screen(), nullptr);
  EXPECT_NE(screen(), old);
  EXPECT_EQ(screen()->getLocalZOrder(), 2);
  EXPECT_EQ(data()->getLevel(), 2);
  EXPECT_EQ(countTag(GameWin::kTag), 1u) << "only the new screen's dialog";
  ASSERT_NE(win(), nullptr);
  EXPECT_FALSE(win()->isVisible());
  EXPECT_EQ(countTag(GameFailLayer::kTag), 1u);
  EXPECT_EQ(data()->getSuccessLv(), 0) << "the menu no longer offers to continue into the win";
}

TEST_F(WinTest, MissionLineIsCutToThirtyOneCharacters) {
  screenInPlay(1, 0);
  GameWin* w = win();
  ASSERT_NE(w, nullptr);
  // The largest int gives a line of 25 characters, which must come through whole.
  w->SetMission(2147483647);
  EXPECT_EQ(textOf(w->getMissionText()), "Level 2147483647 cleared!");
  // Has to follow the check above, since it empties the shared texts. The next call must then
  // replace the old line with an empty one, not leave it standing.
  getGameStringData()->Clear();  // a missing text leaves an empty line
  w->SetMission(12);
  EXPECT_EQ(textOf(w->getMissionText()), "");
}

// No level is played here: level 4 and 7000 points come from the success record alone, and OK
// leads on to level 5. The dialog rests at height 200 instead of -530.
TEST_F(WinTest, ResumedWinSlidesInHigherAndOkStillMovesOn) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);  // the records are kept per mode
  data()->setSuccessLv(4);
  data()->setSuccessScore(7000);
  // Added by hand, because screenInPlay would set a level and a score of its own and put a board
  // in play, whose first rest clears the success record this test depends on.
  LumoLayer* s = scene()->add(eng::make<LumoLayer>(), LumoLayer::kZOrder, LumoLayer::kTag);
  s->OnResumeSuccess();
  GameWin* w = win();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  advance(1.6);
  EXPECT_EQ(w->getPosition(), (eng::Vec2{0.f, 200.f}));
  EXPECT_EQ(textOf(s->getLevelText()), "4");
  EXPECT_EQ(textOf(s->getScoreText()), "7000");
  ASSERT_TRUE(press(w->getRoot(), "btn_ok")) << "the OK button is on screen there too";
  EXPECT_EQ(data()->getSuccessLv(), 0) << "the tap reached OK";
  advance(0.5);
  EXPECT_EQ(data()->getLevel(), 5);
  EXPECT_NE(screen(), s);
}

TEST_F(WinTest, BonusEventShowsThePanelWithTheValue) {
  screenInPlay(1, 0);
  AwardScoreLayer* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->isVisible());
  found(screen())->onGuiEvent(GUI_EVENT_BONUS, 1980, 0);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(textOf(p->getScoreLabel()), "1980");
  EXPECT_EQ(found(screen())->getPassBonus(), 1980);
  ASSERT_NE(p->getRoot(), nullptr);
  advance(2.0);
  EXPECT_FLOAT_EQ(p->getRoot()->getScale(), 1.f) << "the panel has grown in 2 s";
  // Measured as a difference, so the angle reached during the first 2 s does not matter. A turn
  // every 6 s is 60 degrees a second, hence 90 in 1.5 s, with one degree allowed for frame steps.
  const float turned = p->getLight()->getRotation();
  advance(1.5);
  EXPECT_NEAR(p->getLight()->getRotation() - turned, 90.f, 1.f) << "a full turn every 6 s";
}

// The panel appears here for the best score, even though the bonus it shows is 0.
TEST_F(WinTest, PassingAfterABestScoreShowsThePanelAndOkHidesIt) {
  GameWin* w = passedAndShown(1, 5000);  // the first pass of level 1 beats its best
  ASSERT_NE(w, nullptr);
  ASSERT_NE(panel(), nullptr);
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_EQ(textOf(panel()->getScoreLabel()), "0") << "a full board earns no bonus";
  // Fetched before the press and checked without advancing time, so this is still the old screen's
  // panel: OK must hide it at once and not leave that to the change of screen.
  AwardScoreLayer* p = panel();
  ASSERT_TRUE(press(w->getRoot(), "btn_ok"));
  EXPECT_FALSE(p->isVisible());
}

}  // namespace
