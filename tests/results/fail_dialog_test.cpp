// The level-failed dialog: how it arrives, its countdown, the revive and its price, closing, giving up.
#include "tests/results/results_fixture.h"

namespace {

// One digit other than 0 makes this false. Tests that save a hundred 1s before failing can
// therefore tell a board that was wiped from one that was never touched.
bool savedBoardCleared() {
  const std::string s = eng::settings().getText("save_cur_stars");
  return s.find_first_not_of('0') == std::string::npos;  // empty, or the empty board
}

TEST_F(ResultsTest, FailDialogSlidesDownFromAboveSoonAfterTheLastLeftover) {
  screenInPlay(3, 100);
  GameFailLayer* f = fail();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->isVisible()) << "built hidden when the screen entered";
  endLevel();
  EXPECT_FALSE(f->IsFailHandled()) << "the failure is open from the game-over state on";
  EXPECT_EQ(data()->getFailLv(), 3);
  Lumo* board = found(screen())->getBoard();
  ASSERT_TRUE(runUntil([&] { return board->getLeftStarNum() == 0; }, 60 * 10));
  advance(0.75);
  EXPECT_FALSE(f->isVisible()) << "not before 0.8 s";
  advance(0.1);
  ASSERT_TRUE(f->isVisible());
  const float h = eng::Director::instance().getVisibleSize().height;
  EXPECT_GT(f->getPositionY(), 0.5f * h) << "it starts above the screen";
  EXPECT_TRUE(heard("effect sounds/task_fail.mp3"));
  EXPECT_FALSE(heard("effect sounds/e_fail_people.mp3"));
  EXPECT_EQ(found(board->GetCurState())->GetStatus(), GameRunningState::kStatus);
  // The board is back in its running state by now, so that state alone does not tell that the
  // level is over. The screen's own touch switch has to be off as well.
  EXPECT_FALSE(found(screen())->isTouchOn());
  advance(1.5);
  EXPECT_EQ(f->getPosition(), (eng::Vec2{0.f, 0.f}));
  EXPECT_TRUE(heard("effect sounds/e_fail_people.mp3")) << "at the end of the slide";
  EXPECT_EQ(textOf(f->getCountLabel()), "6") << "the first tick came during the slide";
}

// Waits only for the dialog to become visible instead of using failedAndShown, because the first
// tick already falls within the slide. Counted from that frame, tick k comes k seconds later:
// seven ticks take the label from 7 to 0, and the eighth shows -1 and decides.
TEST_F(ResultsTest, CountdownReadsSevenThenCountsDownAndDecidesOnTheEighthTick) {
  screenInPlay(3, 100);
  GameFailLayer* f = fail();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(textOf(f->getCountLabel()), "7");
  endLevel();
  ASSERT_TRUE(runUntil([&] { return f->isVisible(); }, 60 * 10));
  EXPECT_EQ(textOf(f->getCountLabel()), "7");
  for (int shown = 6; shown >= 0; --shown) {
    advance(1.0);
    EXPECT_EQ(textOf(f->getCountLabel()), std::to_string(shown));
    EXPECT_EQ(menu(), nullptr) << "nothing is decided before the eighth tick";
  }
  advance(1.0);
  EXPECT_EQ(textOf(f->getCountLabel()), "-1");
  EXPECT_FALSE(f->IsCountdownRunning()) << "the eighth tick decides";
  advance(0.4);  // the dialog's slide out
  EXPECT_NE(menu(), nullptr) << "no coins: the game is given up";
}

struct ReviveCase {
  const char* name;
  int lifeItems;
  int coins;
  bool revives;
  int lifeItemsAfter;
  int coinsAfter;
};
// GoogleTest finds this overload by argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const ReviveCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter through WithParamInterface because the fixture already brings GoogleTest's
// Test base; TestWithParam would bring a second one.
class ReviveTest : public ResultsTest, public ::testing::WithParamInterface<ReviveCase> {};

TEST_P(ReviveTest, ReviveSpendsALifeItemFirstThenTenCoins) {
  const ReviveCase c = GetParam();
  data()->setLifeItemCount(c.lifeItems);
  data()->setCurMoney(c.coins);
  GameFailLayer* f = failedAndShown(3, 100);
  ASSERT_NE(f, nullptr);
  // Set only now, since screenInPlay has stored 100 as the last score too. With two different
  // values, the 640 expected below proves that a revive goes back to the score at the start of the
  // level and not to the 100 it failed with.
  data()->setLastScore(640);  // the score the level started with
  // Kept for comparing addresses only. After a paid revive this screen has been replaced, so it
  // must not be dereferenced.
  LumoLayer* old = screen();
  ASSERT_TRUE(press(f->getRoot(), "buy"));
  EXPECT_TRUE(bridgeSaw("AddData 33")) << "every revive tap is reported";
  EXPECT_TRUE(heard("effect sounds/e_click.mp3"));
  advance(0.5);
  EXPECT_EQ(data()->getLifeItemCount(), c.lifeItemsAfter);
  EXPECT_EQ(data()->getCurMoney(), c.coinsAfter);
  if (c.revives) {
    ASSERT_NE(screen(), nullptr);
    EXPECT_NE(screen(), old) << "the failed level is replayed on a new screen";
    EXPECT_EQ(screen()->getLocalZOrder(), 5);
    EXPECT_EQ(data()->getLevel(), 3);
    EXPECT_EQ(data()->getCurScore(), 640);
    EXPECT_EQ(data()->getFailLv(), 0) << "a paid revive settles the fail, so no continue charges it again";
    EXPECT_EQ(data()->getSuccessLv(), 2) << "the replay is kept the way its level start keeps it";
    EXPECT_EQ(data()->getSuccessScore(), 640);
    EXPECT_EQ(countTag(GameFailLayer::kTag), 1u) << "only the new screen's dialog is left";
    ASSERT_NE(fail(), nullptr);
    EXPECT_NE(fail(), f);
    EXPECT_FALSE(fail()->isVisible());
    EXPECT_EQ(countTag(GameWin::kTag), 1u);
  } else {
    EXPECT_EQ(screen(), old) << "a refused revive changes nothing";
    EXPECT_EQ(fail(), f);
    EXPECT_TRUE(f->IsCountdownRunning());
    // Part of the countdown has run by now, so the test compares with the text of this moment
    // instead of a fixed number. One more second always holds a tick.
    const std::string before = textOf(f->getCountLabel());
    advance(1.0);
    EXPECT_NE(textOf(f->getCountLabel()), before) << "the countdown goes on";
  }
}

// The first row fixes the precedence: with both means at hand the item goes and all 50 coins stay.
// The other two sit on either side of the price, 10 coins being enough and 9 not.
INSTANTIATE_TEST_SUITE_P(Cases, ReviveTest,
                         ::testing::Values(ReviveCase{"LifeItemKeepsTheCoins", 1, 50, true, 0, 50},
                                           ReviveCase{"TenCoins", 0, 10, true, 0, 0},
                                           ReviveCase{"NineCoinsRefused", 0, 9, false, 0, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// The countdown has been running since the dialog appeared, so 8 s from the end of the slide cover
// both the eighth tick and the 0.4 s slide out. Exactly 10 coins are set, so the balance must end
// at 0.
TEST_F(ResultsTest, ExpiryWithTenCoinsRevivesByItself) {
  data()->setCurMoney(10);
  GameFailLayer* f = failedAndShown(3, 100);
  ASSERT_NE(f, nullptr);
  LumoLayer* old = screen();
  advance(8.0);
  EXPECT_EQ(data()->getCurMoney(), 0);
  ASSERT_NE(screen(), nullptr);
  EXPECT_NE(screen(), old);
  EXPECT_EQ(data()->getLevel(), 3);
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(countTag(GameFailLayer::kTag), 1u);
}

// Giving up resets the current level and score to 1 and 0 but leaves the fail record at level 3
// with 100 points. The second half relies on that: the continue loads both values back from the
// record.
TEST_F(ResultsTest, ExpiryWithNineCoinsGivesUpAndKeepsTheFailForAContinue) {
  data()->setCurMoney(9);
  data()->saveCurStarsToFile(std::string(100, '1'));
  GameFailLayer* f = failedAndShown(3, 100);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(press(f->getRoot(), "buy"));  // refused
  advance(8.5);
  EXPECT_EQ(data()->getCurMoney(), 9);
  EXPECT_EQ(screen(), nullptr) << "the game screen is gone";
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(countTag(CenterLayer::kTag), 1u);
  EXPECT_EQ(fail(), nullptr);
  EXPECT_EQ(data()->getFailLv(), 3);
  EXPECT_EQ(data()->getFailScore(), 100);
  EXPECT_EQ(data()->getLevel(), 1);
  EXPECT_EQ(data()->getCurScore(), 0);
  EXPECT_TRUE(savedBoardCleared());

  // The menu's continue brings the same fail back with a fresh countdown.
  menu()->ShowFailedWnd();
  // A single frame is enough because the dialog comes back already in place at the origin, without
  // the slide it makes after a level.
  frame();
  ASSERT_NE(fail(), nullptr);
  EXPECT_TRUE(fail()->isVisible());
  EXPECT_EQ(fail()->getPosition(), (eng::Vec2{0.f, 0.f}));
  EXPECT_TRUE(fail()->IsCountdownRunning());
  EXPECT_EQ(data()->getLevel(), 3);
  EXPECT_EQ(data()->getCurScore(), 100);
  EXPECT_EQ(countTag(GameFailLayer::kTag), 1u);
}

// The label reads 0 after the seventh tick, so a tap 0.9 s later leaves about 0.1 s to the eighth.
// That tick falls due while the dialog is still sliding out, and with 10 coins in hand it would
// buy a revive unless closing had stopped the countdown.
TEST_F(ResultsTest, CloseAtTheLastSecondNeverRevives) {
  data()->setCurMoney(10);
  data()->setSuccessLv(2);
  data()->setSuccessScore(900);
  data()->saveCurStarsToFile(std::string(100, '1'));
  GameFailLayer* f = failedAndShown(3, 100);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(runUntil([&] { return textOf(f->getCountLabel()) == "0"; }, 60 * 8));
  advance(0.9);
  ASSERT_TRUE(press(f->getRoot(), "btn_close"));
  EXPECT_TRUE(heard("effect sounds/e_clickpop.mp3"));
  EXPECT_EQ(data()->getFailLv(), 0) << "cleared at once, before the slide ends";
  advance(2.0);
  EXPECT_EQ(data()->getCurMoney(), 10) << "the coins are never spent";
  EXPECT_NE(menu(), nullptr);
  EXPECT_EQ(countTag(CenterLayer::kTag), 1u);
  EXPECT_EQ(screen(), nullptr);
  EXPECT_EQ(fail(), nullptr);
  EXPECT_EQ(data()->getSuccessLv(), 0);
  EXPECT_EQ(data()->getSuccessScore(), 0);
  EXPECT_EQ(data()->getFailScore(), 0);
  EXPECT_EQ(data()->getLevel(), 1);
  EXPECT_TRUE(savedBoardCleared());
}

// The button still takes the second press, as press returns true both times, so the dialog itself
// has to ignore it. Starting from two items makes a double charge visible: the count would be 0
// instead of 1.
TEST_F(ResultsTest, ASecondTapDuringTheSlideOutChargesNothingMore) {
  data()->setLifeItemCount(2);
  GameFailLayer* f = failedAndShown(3, 100);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(press(f->getRoot(), "buy"));
  ASSERT_TRUE(press(f->getRoot(), "buy"));
  advance(0.5);
  EXPECT_EQ(data()->getLifeItemCount(), 1);
}

}  // namespace
