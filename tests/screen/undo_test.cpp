// The undo button: it takes back the last group removal (stars, score) for coins, and only where a prop
// could start and every star rests; a prop's effect and a level's end are never taken back.
#include "tests/screen/playing_fixture.h"

namespace {

// A board without groups but for three pairs in the top row: red at (9, 0)-(9, 1), green at (9, 5)-(9, 6)
// and blue at (9, 8)-(9, 9). Removing a pair moves no other star.
std::string topPairs() {
  std::string text = lastPair();
  text[95] = text[96] = '4';
  text[98] = text[99] = '5';
  return text;
}
std::string withoutCells(std::string text, std::initializer_list<int> cells) {
  for (int i : cells) text[static_cast<std::size_t>(i)] = '0';
  return text;
}

class Undo : public PlayingScreenTest {
 public:
  // A real press on the button named "undo".
  void pressUndo() { ASSERT_TRUE(press(screen->getHudRoot(), "undo")); }
  void tapAndSettle(int row, int col) {
    tapCell(row, col);
    ASSERT_TRUE(settle());
  }
  int storedCoins() { return eng::settings().getInt("cur_money", -1); }

  // --- the cases of the table below: what comes before the undo and the press itself -----------------

  void plainTap() {
    tapAndSettle(9, 0);
    pressUndo();
  }
  void tapThatClosedColumns() {
    tapAndSettle(0, 0);
    ASSERT_EQ(board->gridText(), stripesWithoutRed());
    pressUndo();
  }
  void timeModeTapWithRefill() {
    tapAndSettle(0, 0);
    ASSERT_EQ(board->getLeftStarNum(), 100) << "the holes were refilled";
    pressUndo();
  }
  void withoutCoins() {
    data()->setCurMoney(4);
    screen->ShowCoin(4);
    tapAndSettle(9, 0);
    pressUndo();
  }
  // Presses during the removal and the fall are refused; the tap can still be taken back afterwards.
  void duringTheRemoval() {
    tapCell(0, 0);
    pressUndo();  // the group waits in the removal queue
    frames(8);
    ASSERT_TRUE(board->CheckIsShowSparkList());
    pressUndo();  // the group bursts
    ASSERT_TRUE(runUntil([&] { return board->pendingCount() == 0 && board->movingCount() > 0; }, 120));
    pressUndo();  // the stars close up
    EXPECT_EQ(storedCoins(), 20) << "refused presses cost nothing";
    ASSERT_TRUE(settle());
    pressUndo();
  }
  void afterAProp() {
    tapAndSettle(0, 0);
    pressReset();
    ASSERT_TRUE(settle());
    pressUndo();
  }
  void afterTheHammer() {
    tapAndSettle(0, 0);
    startHammerBlast();
    ASSERT_TRUE(settle());
    pressUndo();
  }
  void atTheLevelEnd() {
    tapCell(9, 0);
    ASSERT_TRUE(runUntil([&] { return board->isLevelEnded(); }, 600));
    pressUndo();  // the leftovers burst
    ASSERT_TRUE(runUntil([&] { return failDialog() && failDialog()->isVisible(); }, 60 * 20));
    pressUndo();  // under the fail dialog
  }
  void onlyTheLastTap() {
    tapAndSettle(9, 0);
    tapAndSettle(9, 5);
    pressUndo();
    ASSERT_TRUE(settle());
    pressUndo();  // the first tap stays
  }
};

struct UndoCase {
  const char* name;
  int mode;
  std::string (*board)();
  void (Undo::*before)();
  std::string (*gridAfter)();  // null where the board is left to chance (a reshuffle)
  int scoreAfter;
  int coinsAfter;
};
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class UndoTable : public Undo, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoTable, TakesBackOnlyTheLastTapAtRest) {
  const UndoCase& c = GetParam();
  play(c.mode, c.board());
  (this->*c.before)();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settle());
  if (c.gridAfter) {
    EXPECT_EQ(board->gridText(), c.gridAfter());
  }
  EXPECT_EQ(data()->getCurScore(), c.scoreAfter);
  EXPECT_TRUE(runUntil([&] { return textOf(screen->getScoreText()) == std::to_string(c.scoreAfter); }, 600))
      << "the score text comes to the score";
  EXPECT_EQ(data()->getCurMoney(), c.coinsAfter);
  EXPECT_EQ(storedCoins(), c.coinsAfter);
  EXPECT_EQ(textOf(screen->getCoinText()), std::to_string(c.coinsAfter));
  EXPECT_TRUE(heard("effect sounds/e_clickpop.mp3")) << "every press clicks";
}

constexpr int kClassic = LumoDataMgr::kModeClassic;
constexpr int kTime = LumoDataMgr::kModeTime;
std::string afterHammer() {
  // The hammer at (5, 5) of the closed-up stripes takes the 3 x 3 block; the stars above fall by three.
  std::string after = stripesWithoutRed();
  for (int c = 4; c <= 6; ++c) {
    for (int r = 7; r <= 9; ++r) after[static_cast<std::size_t>(r * 10 + c)] = '0';
  }
  return after;
}

INSTANTIATE_TEST_SUITE_P(
    Screen, UndoTable,
    ::testing::Values(
        UndoCase{"AfterAPlainTap", kClassic, topPairs, &Undo::plainTap, topPairs, 0, 15},
        UndoCase{"AfterATapThatClosedColumns", kClassic, stripes, &Undo::tapThatClosedColumns, stripes, 0, 15},
        UndoCase{"AfterATimeModeTapWithItsRefill", kTime, stripes, &Undo::timeModeTapWithRefill, stripes, 0, 15},
        UndoCase{"WithoutCoins", kClassic, topPairs, &Undo::withoutCoins,
                 [] { return withoutCells(topPairs(), {90, 91}); }, 20, 4},
        UndoCase{"RefusedDuringTheRemovalThenTaken", kClassic, stripes, &Undo::duringTheRemoval, stripes, 0, 15},
        UndoCase{"RefusedAfterAReset", kClassic, stripes, &Undo::afterAProp, nullptr, 2000, 20},
        UndoCase{"RefusedAfterTheHammer", kClassic, stripes, &Undo::afterTheHammer, afterHammer, 2000, 20},
        UndoCase{"RefusedAtTheLevelEnd", kClassic, lastPair, &Undo::atTheLevelEnd,
                 [] { return std::string(100, '0'); }, 20, 20},
        UndoCase{"OnlyTheLastTap", kClassic, topPairs, &Undo::onlyTheLastTap,
                 [] { return withoutCells(topPairs(), {90, 91}); }, 20, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// After an undo the pause snapshot holds the board and score that are on the screen.
TEST_F(Undo, PauseAfterAnUndoSavesTheBoardOnScreen) {
  play(kClassic, topPairs());
  data()->setCurScore(500);
  tapAndSettle(9, 0);
  ASSERT_EQ(data()->getCurScore(), 520);
  pressUndo();
  EXPECT_EQ(textOf(screen->getScoreText()), "500") << "the score text follows at once";
  board->saveCurStars();
  std::string saved;
  data()->getCurStars(saved);
  EXPECT_EQ(saved, topPairs());
  EXPECT_EQ(data()->getPauseScore(), 500);
}

}  // namespace
