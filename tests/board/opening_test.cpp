// The nine opening patterns on a real screen: the order in which cells fill, where each star starts and
// that every motion ends exactly on the cell centre.
#include "tests/board/board_fixture.h"

namespace {

// One star's first appearance during an opening.
struct Placed {
  // 0 when startOpening itself placed the star, otherwise the number of the frame, counted from 1.
  int frame;
  rules::Cell cell;
  eng::Vec2 start;
};

class OpeningTest : public BoardTest {
 protected:
  // Starts `pattern` and records every star as it appears, with its position at the end of the frame that
  // placed it (its motion starts on the next frame).
  std::vector<Placed> run(int pattern, int limit = 60 * 8) {
    makeScreen();
    std::vector<Placed> placed;
    // Marks cells already recorded, so a star enters the list once, with its first position,
    // although the board is scanned after every frame.
    std::array<std::array<bool, 10>, 10> seen{};
    auto scan = [&](int f) {
      for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
          if (seen[r][c] || !board->starAt(r, c)) continue;
          seen[r][c] = true;
          placed.push_back({f, {r, c}, board->starAt(r, c)->getPosition()});
        }
      }
    };
    // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(board->startOpening(pattern));
    scan(0);
    // Stops when the opening ends or at the limit. A run cut off by the limit is caught by
    // expectLandedEverywhere, which wants the opening to be over.
    for (int f = 1; f <= limit && board->isOpening(); ++f) {
      frame();
      scan(f);
    }
    return placed;
  }

  // Placement groups: the cells placed in each frame, in scan order.
  static std::vector<std::vector<rules::Cell>> byFrame(const std::vector<Placed>& placed) {
    std::vector<std::vector<rules::Cell>> out;
    // No frame has the number -1, so the first star opens a group and back() is valid. Frames that
    // place nothing leave no empty group, so the number of groups is not a measure of time.
    int last = -1;
    for (const Placed& p : placed) {
      if (p.frame != last) out.emplace_back();
      out.back().push_back(p.cell);
      last = p.frame;
    }
    return out;
  }

  // Wants a full board with the opening over. The positions are compared exactly, so a motion has
  // to finish on the centre itself and not merely near it.
  void expectLandedEverywhere() {
    EXPECT_FALSE(board->isOpening());
    for (int r = 0; r < 10; ++r) {
      for (int c = 0; c < 10; ++c) {
        const Star* s = board->starAt(r, c);
        ASSERT_NE(s, nullptr);
        const rules::Point p = rules::cellCentre(r, c);
        EXPECT_EQ(s->getPosition(), (eng::Vec2{p.x, p.y})) << r << "," << c;
      }
    }
  }

  static eng::Vec2 centre(rules::Cell c) {
    const rules::Point p = rules::cellCentre(c.row, c.col);
    return {p.x, p.y};
  }
};

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using rules::Cell;

TEST_F(OpeningTest, PatternZeroPlacesAllAtOnceAboveTheScreen) {
  // All 100 stars belong to frame 0: they are on the board when startOpening returns, each 1280 +
  // 300 = 1580 above its cell.
  const auto placed = run(0);
  ASSERT_EQ(placed.size(), 100u);
  for (const Placed& p : placed) {
    EXPECT_EQ(p.frame, 0);
    EXPECT_EQ(p.start, (centre(p.cell) + eng::Vec2{0.f, 1280.f + 300.f}));
  }
  expectLandedEverywhere();
}

TEST_F(OpeningTest, PatternOneDropsOneStarPerFrameInRowOrder) {
  const auto placed = run(1);
  ASSERT_EQ(placed.size(), 100u);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // The star with index 37 appears in frame 38 at row 3, column 7.
    EXPECT_EQ(placed[i].frame, static_cast<int>(i) + 1);
    EXPECT_EQ(placed[i].cell, (Cell{static_cast<int>(i) / 10, static_cast<int>(i) % 10}));
    EXPECT_EQ(placed[i].start, (centre(placed[i].cell) + eng::Vec2{0.f, 1580.f}));
  }
  expectLandedEverywhere();
}

TEST_F(OpeningTest, PatternTwoStartsAloneAtTheLowerLeftAndEndsAloneAtTheTopRight) {
  const auto placed = run(2);
  const auto frames = byFrame(placed);
  ASSERT_EQ(frames.size(), 55u);
  EXPECT_THAT(frames.front(), ElementsAre(Cell{0, 0}));
  EXPECT_THAT(frames[1], UnorderedElementsAre(Cell{0, 1}, Cell{1, 0}));
  EXPECT_THAT(frames.back(), ElementsAre(Cell{9, 9}));
  // The stars come in from the upper right; pattern 3 mirrors this with -500.
  for (const Placed& p : placed) EXPECT_EQ(p.start, (centre(p.cell) + eng::Vec2{500.f, 1580.f}));
  expectLandedEverywhere();
}

TEST_F(OpeningTest, PatternThreeStartsAtTheLowerRightAndEndsAtTheTopLeft) {
  const auto placed = run(3);
  const auto frames = byFrame(placed);
  ASSERT_EQ(frames.size(), 55u);
  EXPECT_THAT(frames.front(), ElementsAre(Cell{0, 9}));
  EXPECT_THAT(frames.back(), ElementsAre(Cell{9, 0}));
  for (const Placed& p : placed) EXPECT_EQ(p.start, (centre(p.cell) + eng::Vec2{-500.f, 1580.f}));
  expectLandedEverywhere();
}

TEST_F(OpeningTest, PatternFourJumpsInPairsFromBothSidesBottomRowFirst) {
  const auto placed = run(4);
  const auto frames = byFrame(placed);
  // Two cells a time make 50 groups, five to a row, so group 5 is the first of row 1.
  ASSERT_EQ(frames.size(), 50u);
  EXPECT_THAT(frames[0], UnorderedElementsAre(Cell{0, 0}, Cell{0, 9}));
  EXPECT_THAT(frames[4], UnorderedElementsAre(Cell{0, 4}, Cell{0, 5}));
  EXPECT_THAT(frames[5], UnorderedElementsAre(Cell{1, 0}, Cell{1, 9}));
  // One pair every 0.05 s.
  EXPECT_EQ(placed[2].frame - placed[0].frame, 3);
  for (const Placed& p : placed) {
    // Columns 0 to 4 enter from the left and 5 to 9 from the right, at the height of their own
    // row.
    EXPECT_EQ(p.start, (centre(p.cell) + eng::Vec2{p.cell.col <= 4 ? -500.f : 500.f, 0.f}));
  }
  expectLandedEverywhere();
}

TEST_F(OpeningTest, PatternsFiveAndSixFollowTheConfiguredSequence) {
  const std::deque<_tagStarPos> seq = *getGameStringData()->GetStarPos1();
  ASSERT_EQ(seq.size(), 100u);
  {
    const auto placed = run(5);
    ASSERT_EQ(placed.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
      EXPECT_EQ(placed[i].cell, (Cell{seq[i].row, seq[i].col}));
      // Every star starts from one point, the centre of cell (5,5): 5 * 72 + 36 = 396 and 5 * 72 +
      // 216 = 576.
      EXPECT_EQ(placed[i].start, (eng::Vec2{396.f, 576.f}));
    }
    expectLandedEverywhere();
    // Removes the first screen and lets a frame pass, so that the second run starts on a screen of
    // its own.
    screen->removeFromParent();
    frame();
  }
  const auto placed = run(6);
  const auto frames = byFrame(placed);
  ASSERT_EQ(frames.size(), 50u);
  // Alternately from the back and the front of the sequence, shown in place at once.
  EXPECT_THAT(frames.front(), UnorderedElementsAre(Cell{seq.back().row, seq.back().col},
                                                   Cell{seq.front().row, seq.front().col}));
  // These stars do not fly in; they are first seen on their own centres.
  for (const Placed& p : placed) EXPECT_EQ(p.start, centre(p.cell));
  expectLandedEverywhere();
}

TEST_F(OpeningTest, PatternSevenDropsWholeColumnsFromTheLeft) {
  const auto placed = run(7);
  const auto frames = byFrame(placed);
  ASSERT_EQ(frames.size(), 10u);
  for (int c = 0; c < 10; ++c) {
    // Ten groups, each confined to one column, together with the full board checked below, mean
    // that every column arrives whole.
    for (const Cell& cell : frames[static_cast<std::size_t>(c)]) EXPECT_EQ(cell.col, c);
  }
  expectLandedEverywhere();
}

TEST_F(OpeningTest, PatternEightBringsEvenRowsFromTheLeftAndOddRowsFromTheRight) {
  const auto placed = run(8);
  const auto frames = byFrame(placed);
  ASSERT_EQ(frames.size(), 10u);
  for (const Placed& p : placed) {
    // One and a half screen widths, 1080, to the side: the star of cell (0,0) starts at x = 36 -
    // 1080 = -1044.
    const float dx = (p.cell.row % 2 == 0) ? -1.5f * 720.f : 1.5f * 720.f;
    EXPECT_EQ(p.start, (centre(p.cell) + eng::Vec2{dx, 0.f}));
  }
  for (const Cell& cell : frames[0]) EXPECT_EQ(cell.row, 0);
  for (const Cell& cell : frames[1]) EXPECT_EQ(cell.row, 1);
  expectLandedEverywhere();
}

TEST_F(OpeningTest, UnknownPatternStartsNothing) {
  makeScreen();
  // 9 and -1 are the nearest numbers outside the valid range of 0 to 8.
  EXPECT_FALSE(board->startOpening(9));
  EXPECT_FALSE(board->startOpening(-1));
  EXPECT_EQ(board->getLeftStarNum(), 0);
}

TEST_F(OpeningTest, StarsSitStillAfterTheOpeningUntilTapped) {
  // The placements are not needed here; run() is called to play the opening to its end.
  run(1);
  frames(10);
  EXPECT_EQ(board->movingCount(), 0);
  EXPECT_TRUE(board->isReady());
}

}  // namespace
