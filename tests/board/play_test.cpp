// Play on a real board: taps, the timed removal with its sounds, the fall with its hop, column closing,
// the time mode's refill and the end of a level.
#include "tests/board/board_fixture.h"

namespace {


class PlayTest : public BoardTest {};

TEST_F(PlayTest, LoneStarPlaysErrorAndChangesNothing) {
  boardWith(withCells(checkerText(), {}, '1'));
  data()->setCurScore(40);
  audio.take();
  tap(4, 4);
  EXPECT_EQ(effects(), std::vector<std::string>{"sounds/e_error.mp3"});
  EXPECT_EQ(board->selectedCount(), 0u);
  EXPECT_FALSE(found(board->starAt(4, 4))->isHighLight());
  EXPECT_EQ(data()->getCurScore(), 40);
  frames(30);
  EXPECT_EQ(board->getLeftStarNum(), 100);
}

TEST_F(PlayTest, DiagonalNeighbourIsNotPartOfTheGroup) {
  // (2,1) shares the colour of the pair (0,0), (1,0) but touches it only diagonally.
  boardWith(withCells(checkerText(), {{0, 0}, {1, 0}, {2, 1}}, '3'));
  tap(0, 0);
  EXPECT_EQ(board->pendingCount(), 2u);
  EXPECT_FALSE(found(board->starAt(2, 1))->isHighLight());
}

// The elimination sound of the k-th removed star.
const char* soundFor(int order) {
  static const char* table[] = {"Eliminate2", "Eliminate2", "Eliminate3", "Eliminate4", "Eliminate5",
                                "Eliminate7", "Eliminate7", "Eliminate9", "Eliminate9", "Eliminate11",
                                "Eliminate11", "Eliminate11", "Eliminate11", "Eliminate13", "Eliminate13"};
  return table[order];
}

TEST_F(PlayTest, GroupScoresAtOnceAndLeavesOneStarPerTwentiethOfASecondWithItsSound) {
  // A group of 15: the whole bottom row and five cells above its left end.
  std::string text = withCells(checkerText(), {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7},
                                               {0, 8}, {0, 9}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}},
                               '5');
  boardWith(text);
  data()->setCurScore(100);
  audio.take();
  tap(0, 0);
  EXPECT_EQ(data()->getCurScore(), 100 + 5 * 15 * 15);  // before any star has gone
  EXPECT_EQ(effects(), std::vector<std::string>{"sounds/e_pitiful.mp3"});
  EXPECT_EQ(board->getLeftStarNum(), 100);

  // Each removal step is 0.05 s = 3 frames; the first comes three frames after the tap.
  std::vector<std::string> sounds;
  std::vector<int> leftAfterStep;
  for (int f = 0; f < 15 * 3 + 3; ++f) {
    frame();
    for (const std::string& e : effects()) {
      if (e.find("Eliminate") != std::string::npos) {
        sounds.push_back(e);
        leftAfterStep.push_back(board->getLeftStarNum());
        EXPECT_EQ((f + 1) % 3, 0) << "frame " << f + 1;
      }
    }
  }
  ASSERT_EQ(sounds.size(), 15u);
  for (int k = 0; k < 15; ++k) {
    EXPECT_EQ(sounds[static_cast<std::size_t>(k)], std::string("sounds/audio/") + soundFor(k) + ".mp3") << k;
  }
  EXPECT_EQ(leftAfterStep.front(), 99);
  EXPECT_EQ(leftAfterStep.back(), 85);
}

TEST_F(PlayTest, StackedStarsLeaveTappedOneFirst) {
  for (int tapped : {0, 1}) {
    boardWith(withCells(checkerText(), {{0, 0}, {1, 0}}, '4'));
    Star* lower = board->starAt(0, 0);
    Star* upper = board->starAt(1, 0);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    tap(tapped, 0);
    frames(3);
    EXPECT_EQ(board->starAt(tapped, 0), nullptr) << tapped;
    EXPECT_EQ(board->starAt(1 - tapped, 0), tapped == 0 ? upper : lower);
    screen->removeFromParent();
    frame();
  }
}

TEST_F(PlayTest, SecondQuickTapOnTheSameGroupIsRefused) {
  boardWith(withCells(checkerText(), {{3, 3}, {3, 4}, {3, 5}}, '3'));
  tap(3, 4);
  tap(3, 4);  // same frame: the group is still on the board, but queued
  frame();
  tap(3, 3);
  EXPECT_EQ(data()->getCurScore(), 45);
  EXPECT_EQ(board->pendingCount(), 3u);
  settle();
  EXPECT_EQ(data()->getCurScore(), 45);
  EXPECT_EQ(board->getLeftStarNum(), 97);
}

TEST_F(PlayTest, StarsAboveHopUpThenLandAndAreTappableOnlyAfterLanding) {
  // Remove (0,2) and (0,3): the columns above drop by one row.
  boardWith(withCells(checkerText(), {{0, 2}, {0, 3}}, '5'));
  Star* riser = board->starAt(4, 2);
  ASSERT_NE(riser, nullptr);
  tap(0, 2);
  ASSERT_TRUE(runUntil([&] { return board->pendingCount() == 0; }, 20));
  // Just settled: the star from row 4 now belongs to row 3 and first heads 160 above its old centre.
  EXPECT_EQ(board->starAt(3, 2), riser);
  EXPECT_EQ(riser->row, 3);
  EXPECT_EQ(riser->getDestPos(), (eng::Vec2{2 * 72 + 36.f, 4 * 72 + 376.f}));
  EXPECT_EQ(riser->getSourPos(), (eng::Vec2{2 * 72 + 36.f, 3 * 72 + 216.f}));
  EXPECT_FALSE(riser->CanClick());
  float highest = 0.f;
  ASSERT_TRUE(runUntil(
      [&] {
        highest = std::max(highest, riser->getPositionY());
        return riser->isStatic() && riser->getPositionY() == 3 * 72 + 216.f;
      },
      120));
  EXPECT_EQ(highest, 4 * 72 + 376.f);
  EXPECT_TRUE(riser->CanClick());
}

TEST_F(PlayTest, TapsWaitUntilTheBoardIsAtRest) {
  boardWith(withCells(withCells(checkerText(), {{0, 2}, {0, 3}}, '5'), {{5, 7}, {5, 8}}, '4'));
  tap(0, 2);
  ASSERT_TRUE(runUntil([&] { return board->pendingCount() == 0; }, 20));
  frame();
  EXPECT_FALSE(board->CheckCanClick());
  tap(5, 7);
  EXPECT_EQ(board->pendingCount(), 0u);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(board->CheckCanClick());
  tap(5, 7);
  EXPECT_EQ(board->pendingCount(), 2u);
}

struct ClosingCase {
  const char* name;
  std::vector<int> cleared;          // columns emptied by one removal (all of the same colour 3)
  std::vector<int> expectedSource;   // final column -> original column, -1 empty
};
void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class ColumnClosing : public BoardTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ColumnClosing, EmptiedColumnsCloseToTheLeft) {
  const ClosingCase& tc = GetParam();
  // Columns hold distinct colours so they can be told apart: column c is colour (c % 2) + 1 in every row
  // except the cleared ones, which are colour 3 top to bottom (one group).
  std::string text = checkerText();
  for (int c : tc.cleared) {
    for (int r = 0; r < 10; ++r) text[static_cast<std::size_t>(r * 10 + c)] = '3';
  }
  boardWith(text);
  std::vector<Star*> top(10);
  for (int c = 0; c < 10; ++c) {
    top[static_cast<std::size_t>(c)] = board->starAt(9, c);
    ASSERT_NE(top[static_cast<std::size_t>(c)], nullptr) << "column " << c;
  }
  tap(0, tc.cleared.front());
  ASSERT_TRUE(settle());
  for (int c = 0; c < 10; ++c) {
    const int src = tc.expectedSource[static_cast<std::size_t>(c)];
    EXPECT_EQ(board->starAt(9, c), src < 0 ? nullptr : top[static_cast<std::size_t>(src)]) << "column " << c;
    if (src >= 0) {
      EXPECT_EQ(found(board->starAt(9, c))->getPosition(), (eng::Vec2{c * 72 + 36.f, 9 * 72 + 216.f}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Board, ColumnClosing,
                         ::testing::Values(ClosingCase{"One", {3}, {0, 1, 2, 4, 5, 6, 7, 8, 9, -1}},
                                           ClosingCase{"Two", {3, 4}, {0, 1, 2, 5, 6, 7, 8, 9, -1, -1}},
                                           ClosingCase{"Rightmost", {9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- time mode refill -------------------------------------------------------------------------------

TEST_F(PlayTest, TimeModeRefillsFromAboveAndReseedsInWholeSeconds) {
  const std::string text = withCells(checkerText(), {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, '3');
  // Removes the group of four on a fresh time-mode board and answers the refilled board.
  auto removeAndRead = [&] {
    boardWith(text, LumoDataMgr::kModeTime);
    tap(0, 0);
    EXPECT_TRUE(runUntil([&] { return board->pendingCount() == 0; }, 30));
    EXPECT_EQ(board->getLeftStarNum(), 100);  // full again at once
    Star* fresh = found(board->starAt(9, 0));
    // A refilled star starts 150 above its cell centre and falls into place.
    EXPECT_EQ(fresh->getPosition(), (eng::Vec2{36.f, 9 * 72 + 366.f}));
    EXPECT_EQ(fresh->getDestPos(), (eng::Vec2{36.f, 9 * 72 + 216.f}));
    EXPECT_FALSE(board->isLevelEnded());
    const std::string grid = board->gridText();
    screen->removeFromParent();
    frame();
    return grid;
  };
  clock.set({1798000100, 100000});
  const std::string first = removeAndRead();
  clock.set({1798000100, 500000});  // later within the same second
  EXPECT_EQ(removeAndRead(), first);
  clock.set({1798000101, 100000});
  EXPECT_NE(removeAndRead(), first);  // four refilled cells: 1 in 625 to coincide
}

// --- end of a level ---------------------------------------------------------------------------------

TEST_F(PlayTest, ClassicLevelEndsWhenOnlyDiagonalNeighboursShareAColour) {
  boardWith(withCells(checkerText(), {{0, 0}, {1, 0}}, '3'));
  data()->setCurScore(1000);
  tap(0, 0);
  ASSERT_TRUE(runUntil([&] { return board->isLevelEnded(); }, 30));
  EXPECT_EQ(board->getLeftStarNum(), 98);
  EXPECT_EQ(data()->getCurScore(), 1020);  // 98 leftovers earn no bonus
  EXPECT_EQ(status(), GamePassLevelState::kStatus);
}

TEST_F(PlayTest, BonusCanLiftAShortScoreOverTheTarget) {
  // One pair and three loners: after the pair, 1 2 1 are left in a row and earn 1820.
  boardWith(boardText({"33121"}));
  data()->setCurScore(0);
  tap(0, 0);
  ASSERT_TRUE(runUntil([&] { return board->isLevelEnded(); }, 60));
  EXPECT_EQ(data()->getCurScore(), 20 + data()->getScoreByLeftNum(board->getLeftStarNum()));
  EXPECT_GE(data()->getCurScore(), 800);
  EXPECT_EQ(status(), GamePassLevelState::kStatus);
}

TEST_F(PlayTest, TimeModeLevelNeverEndsBeforeTheTimeIsOver) {
  boardWith(withCells(checkerText(), {{0, 0}, {1, 0}}, '3'), LumoDataMgr::kModeTime);
  EXPECT_FALSE(board->isLevelEnd());
  data()->setTimeIsOver(true);
  EXPECT_TRUE(board->isLevelEnd());
}

TEST_F(PlayTest, LevelEndHappensOncePerBoard) {
  boardWith(boardText({"12"}));
  data()->setCurScore(700);
  board->LevelEndHandle();
  const int afterFirst = data()->getCurScore();
  EXPECT_EQ(afterFirst, 700 + 1920);
  const int best = data()->getHistoryScore();
  LumoState* state = board->GetCurState();
  board->LevelEndHandle();  // the time-over check reaching it again
  EXPECT_EQ(data()->getCurScore(), afterFirst);
  EXPECT_EQ(data()->getHistoryScore(), best);
  EXPECT_EQ(board->GetCurState(), state);
}

}  // namespace
