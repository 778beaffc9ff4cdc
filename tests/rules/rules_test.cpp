// The rules of play over plain colour grids: group order, fall and hop, column closing, refill, the end
// tests, the leftover order, the reshuffle, the opening fill orders, the saved board text and its digest.
// This program links the rules library alone: nothing here may need the engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Common/Md5.h"
#include "tests/support/board_text.h"

namespace {

using rules::Cell;
using rules::Grid;
using lumo_test::boardGrid;
using lumo_test::checkerGrid;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// --- group search -----------------------------------------------------------------------------------

struct GroupCase {
  const char* name;
  std::vector<std::string> board;  // top row first; the drawing covers rows 0..size-1
  Cell tap;
  // The exact sequence findGroup must return, not just the set of cells.
  std::vector<Cell> order;
};
// GoogleTest picks this up when it reports a case; otherwise it would dump the bytes of the
// struct. The other PrintTo overloads below serve the same purpose.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupOrder : public ::testing::TestWithParam<GroupCase> {};

// ElementsAreArray compares order and length as well as content. The expected orders follow from
// ascending sweeps over the key row * 10 + col: a neighbour with a greater key is still ahead and
// joins in the same pass, a smaller one has to wait for the next.
TEST_P(GroupOrder, VisitsCellsInWorkSetPassOrder) {
  const GroupCase& tc = GetParam();
  EXPECT_THAT(rules::findGroup(boardGrid(tc.board), tc.tap.row, tc.tap.col), ElementsAreArray(tc.order));
}

// The square shows the passes at work. The tap has key 11 and its neighbours 1 and 10 are both
// smaller, so they come in the second pass in that order; key 0, found from 1, is left for a
// third. Row 0 is the bottom row, so {1, 1} is the top right corner.
INSTANTIATE_TEST_SUITE_P(
    Rules, GroupOrder,
    ::testing::Values(
        // Two stacked stars: the tapped one first either way (the lower key is reached in a second pass).
        GroupCase{"StackedTapLower", {"1", "1"}, {0, 0}, {{0, 0}, {1, 0}}},
        GroupCase{"StackedTapUpper", {"1", "1"}, {1, 0}, {{1, 0}, {0, 0}}},
        // A row tapped in its middle: greater keys in the same pass, smaller ones one pass each.
        GroupCase{"RowFromMiddle", {"11111"}, {0, 2}, {{0, 2}, {0, 3}, {0, 4}, {0, 1}, {0, 0}}},
        // A square from its top-right corner.
        GroupCase{"SquareFromTopRight", {"11", "11"}, {1, 1}, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
        // Diagonal neighbours and other colours stay out.
        GroupCase{"DiagonalLeftOut", {"21", "12"}, {0, 0}, {{0, 0}}},
        GroupCase{"OtherColourStopsGroup", {"131"}, {0, 0}, {{0, 0}}},
        // An L reaching around a foreign star.
        GroupCase{"AroundAForeignStar", {"111", "121", "1.1"}, {0, 2},
                  {{0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One case is an empty cell on the board, the other two lie just outside it. Those must be refused
// before the grid is indexed, since its rows and columns run from 0 to 9 only.
TEST(Rules, GroupOfEmptyOrOutsideCellIsEmpty) {
  const Grid g = boardGrid({"1"});
  EXPECT_TRUE(rules::findGroup(g, 0, 1).empty());
  EXPECT_TRUE(rules::findGroup(g, -1, 0).empty());
  EXPECT_TRUE(rules::findGroup(g, 0, 10).empty());
}

// The marked star breaks the chain: (2,0) has the tapped colour but can be reached only through
// (1,0), so it stays out too.
TEST(Rules, SelectedStarsMarkedNonPositiveAreNotJoined) {
  Grid g = boardGrid({"1", "1", "1"});
  g[1][0] = -1;  // the board passes already-highlighted stars this way
  EXPECT_THAT(rules::findGroup(g, 0, 0), ElementsAre(Cell{0, 0}));
}

// A size of 100 alone would also fit a list with repeats and gaps. Together with 100 distinct keys
// it proves that each cell was visited exactly once.
TEST(Rules, WholeBoardGroupHasEveryCellOnce) {
  Grid g{};
  for (auto& row : g) row.fill(4);
  const auto group = rules::findGroup(g, 5, 5);
  ASSERT_EQ(group.size(), 100u);
  std::map<int, int> seen;
  for (const Cell& c : group) ++seen[c.row * 10 + c.col];
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(group.front(), (Cell{5, 5}));
}

TEST(Rules, PointsMapToCellsByTruncation) {
  EXPECT_EQ(rules::cellAt(36, 216), (Cell{0, 0}));
  EXPECT_EQ(rules::cellAt(719.9f, 899.9f), (Cell{9, 9}));
  EXPECT_EQ(rules::cellAt(72, 252), (Cell{1, 1}));
  EXPECT_EQ(rules::cellAt(10, 960), (Cell{10, 0}));  // above the board: the caller refuses row 10
}

// --- fall -------------------------------------------------------------------------------------------

TEST(Rules, FallAfterBottomStarOfFullColumnMovesNineStarsOneRowDownWithHop) {
  // Row 0 stays empty and the nine stars above it take colours that differ from one row to the
  // next, so a star landing in the wrong row shows up in the colour check below.
  Grid g{};
  for (int r = 1; r < 10; ++r) g[r][4] = (r % 5) + 1;
  const Grid before = g;
  const auto moves = rules::fall(g);
  ASSERT_EQ(moves.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const auto& m = moves[static_cast<std::size_t>(i)];
    EXPECT_EQ(m.col, 4);
    EXPECT_EQ(m.toRow, i);
    // For the lowest star, i = 0, the old centre is at y = 288 and the hop therefore at (324,
    // 448).
    EXPECT_EQ(m.fromRow, i + 1);
    // The star rises to 160 above its old cell centre, then drops to its new cell.
    EXPECT_EQ(m.hop, (rules::Point{4 * 72 + 36.f, (i + 1) * 72 + 376.f}));
    EXPECT_EQ(g[i][4], before[i + 1][4]);
  }
  EXPECT_EQ(g[9][4], 0);
}

TEST(Rules, FallClosesGapsOfSeveralHeightsInRowOrder) {
  // Column 0 has holes at rows 0 and 2, while column 1 is already closed and must yield no move.
  // The second move starts from row 3 and ends in row 1, the cell the 2 has just left, so the grid
  // has to be updated while the moves are being collected.
  Grid g = boardGrid({"1.", "..", "23", ".4"});  // rows 3..0
  const auto moves = rules::fall(g);
  // Row 0 first: (0,0) takes the 2 from row 1; then (1,0) takes the 1 from row 3; (1,1)..: 3 falls on 4.
  EXPECT_THAT(moves, ElementsAre(rules::FallMove{1, 0, 0, rules::hopPoint(1, 0)},
                                 rules::FallMove{3, 1, 0, rules::hopPoint(3, 0)}));
  EXPECT_EQ(g, boardGrid({"..", "..", "13", "24"}));
}

// --- column closing ---------------------------------------------------------------------------------

struct CloseCase {
  const char* name;
  // Cleared after the grid has been filled, so each case starts from the same ten columns.
  std::vector<int> emptyCols;
  std::vector<int> expectedSource;  // for each final column, the original column it came from (-1 empty)
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseColumns : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseColumns, ShiftsEverythingRightOfEmptyColumnsLeft) {
  const CloseCase& tc = GetParam();
  Grid g{};
  // Column c holds c % 5 + 1 in rows 0..c (distinct heights make every column recognisable).
  for (int c = 0; c < 10; ++c) {
    // Colours repeat after five columns, so colour alone would not do: columns 0 and 5 both hold
    // colour 1 but are 1 and 6 stars high.
    for (int r = 0; r <= c; ++r) g[r][c] = c % 5 + 1;
  }
  for (int e : tc.emptyCols) {
    for (int r = 0; r < 10; ++r) g[r][e] = 0;
  }
  // closeColumns changes the grid in place, so the state before it is kept for looking up the
  // source columns.
  const Grid before = g;
  const auto moves = rules::closeColumns(g);
  for (int c = 0; c < 10; ++c) {
    const int src = tc.expectedSource[static_cast<std::size_t>(c)];
    for (int r = 0; r < 10; ++r) {
      EXPECT_EQ(g[r][c], src < 0 ? 0 : before[r][src]) << "cell " << r << "," << c;
    }
  }
  // A move spans one column only. A star that has to cross two gaps therefore appears in two
  // moves, the second starting where the first ended.
  for (const auto& m : moves) EXPECT_EQ(m.toCol, m.fromCol - 1);
  EXPECT_FALSE(rules::isNeedHoriAdjust(g));
}

// In TwoApart columns 2 to 5 have one gap to their left and move by one, while 7 to 9 have two and
// move by two, so column 7 ends up in column 5. The columns freed on the right are expected to be
// empty, written as -1.
INSTANTIATE_TEST_SUITE_P(
    Rules, CloseColumns,
    ::testing::Values(CloseCase{"OneEmpty", {3}, {0, 1, 2, 4, 5, 6, 7, 8, 9, -1}},
                      CloseCase{"TwoAdjacentEmpty", {3, 4}, {0, 1, 2, 5, 6, 7, 8, 9, -1, -1}},
                      CloseCase{"TwoApart", {1, 6}, {0, 2, 3, 4, 5, 7, 8, 9, -1, -1}},
                      CloseCase{"RightmostEmptyNoShift", {9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}},
                      CloseCase{"FirstEmpty", {0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fields of a move are row, from and to. The star in column 5 goes to 4 and then to 3, one gap
// closed per pass, and the caller receives both steps in that order. The count of 4 shows that no
// star was lost or doubled on the way.
TEST(Rules, ClosingTwoColumnsTakesTwoPasses) {
  Grid g{};
  g[0][0] = g[0][1] = g[0][2] = 1;
  g[0][5] = 3;  // columns 3 and 4 empty
  const auto moves = rules::closeColumns(g);
  EXPECT_THAT(moves, ElementsAre(rules::ColumnMove{0, 5, 4}, rules::ColumnMove{0, 4, 3}));
  EXPECT_EQ(g[0][3], 3);
  EXPECT_EQ(g[0][4], 0);
  EXPECT_EQ(rules::countStars(g), 4);
}

// An empty column is a gap only when something stands to its right. Column 9 has nothing there, so
// closing it must not produce moves.
TEST(Rules, RightmostEmptyColumnMovesNothing) {
  Grid g = checkerGrid();
  for (int r = 0; r < 10; ++r) g[r][9] = 0;
  EXPECT_TRUE(rules::closeColumns(g).empty());
}

// getCheckEndCol gives the rightmost column holding a star, or -1 on an empty board.
// getCheckEndRow gives the lowest empty row of a column: with stars at rows 0, 1 and 3 that is 2,
// so the star above the gap does not count for it, though countStars includes it.
TEST(Rules, EndQueries) {
  Grid g{};
  EXPECT_EQ(rules::getCheckEndCol(g), -1);
  g[0][7] = 1;
  g[0][2] = 1;
  EXPECT_EQ(rules::getCheckEndCol(g), 7);
  g[1][2] = 3;
  g[3][2] = 3;  // a gap above row 1
  EXPECT_EQ(rules::getCheckEndRow(g, 2), 2);
  EXPECT_EQ(rules::getCheckEndRow(g, 0), 0);
  EXPECT_EQ(rules::countStars(g), 4);
}

// --- refill -----------------------------------------------------------------------------------------

TEST(Rules, RefillCellsArePerColumnFromStackHeightToTop) {
  // The heights 0 to 9 add up to 45 stars, which leaves 55 cells to refill. Column 0 is empty and
  // takes the first ten entries; index 10 is then the lowest free cell of column 1, at row 1, and
  // column 9 needs only its top cell.
  Grid g{};
  for (int c = 0; c < 10; ++c) {
    for (int r = 0; r < c; ++r) g[r][c] = 1;  // column c is c stars high
  }
  const auto cells = rules::refillCells(g);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(100 - 45));
  EXPECT_EQ(cells.front(), (Cell{0, 0}));
  EXPECT_EQ(cells[9], (Cell{9, 0}));
  EXPECT_EQ(cells[10], (Cell{1, 1}));
  EXPECT_EQ(cells.back(), (Cell{9, 9}));
}

// --- end of level -----------------------------------------------------------------------------------

struct EndCase {
  const char* name;
  std::vector<std::string> board;
  rules::Mode mode;
  // Varied only in the time mode rows; the classic rows all leave it false and are decided by the
  // board.
  bool timeOver;
  bool ends;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LevelEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(LevelEnd, Decides) {
  const EndCase& tc = GetParam();
  EXPECT_EQ(rules::isLevelEnd(boardGrid(tc.board), tc.mode, tc.timeOver), tc.ends);
}

// The two modes look at different things. Classic ends when no two equal stars touch along a side,
// which includes the empty board. Time mode goes by the clock alone: it ends with a pair still
// there once time is over, and goes on with no pair or no star at all before that. The pair in the
// last two columns checks that the search reaches the right edge.
INSTANTIATE_TEST_SUITE_P(
    Rules, LevelEnd,
    ::testing::Values(EndCase{"ClassicOnlyDiagonalPairs", {"12", "21", "12"}, rules::Mode::Classic, false, true},
                      EndCase{"ClassicEmptyBoard", {}, rules::Mode::Classic, false, true},
                      EndCase{"ClassicVerticalPair", {"3", "3"}, rules::Mode::Classic, false, false},
                      EndCase{"ClassicHorizontalPair", {".44"}, rules::Mode::Classic, false, false},
                      EndCase{"ClassicPairAtTopRight", {"........55", "1212121212"}, rules::Mode::Classic, false, false},
                      EndCase{"TimeModeGroupsLeftButTimeOver", {"11"}, rules::Mode::Time, true, true},
                      EndCase{"TimeModeNoGroupsNotOver", {"12"}, rules::Mode::Time, false, false},
                      EndCase{"TimeModeEmptyNotOver", {}, rules::Mode::Time, false, false},
                      EndCase{"UnknownModeAlwaysEnds", {"11"}, rules::Mode::Other, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Having no group left does not mean having no stars left: all 100 are still there when the level
// ends on this board.
TEST(Rules, CheckerboardHasNoGroupButManyStars) {
  EXPECT_TRUE(rules::noGroupLeft(checkerGrid()));
  EXPECT_EQ(rules::countStars(checkerGrid()), 100);
}

// The order is the descending key row * 10 + col: 22, 20, 1, 0. Empty cells are left out.
TEST(Rules, LeftoversBurstFromTopRightDownward) {
  const Grid g = boardGrid({"1.2", "...", "34."});  // rows 2..0
  EXPECT_THAT(rules::leftoverOrder(g), ElementsAre(Cell{2, 2}, Cell{2, 0}, Cell{0, 1}, Cell{0, 0}));
}

// --- reshuffle --------------------------------------------------------------------------------------

TEST(Rules, ReshuffleKeepsOccupiedCellsAndColourCounts) {
  // Fills only even columns, five stars to a row, so 37 stars take seven full rows and two cells
  // of row 7. The empty cells in between make it meaningful to check that occupied cells stay the
  // same. Both loops test the count, or the outer one would start filling the next row.
  Grid g{};
  int placed = 0;
  for (int r = 0; r < 10 && placed < 37; ++r) {
    for (int c = 0; c < 10 && placed < 37; c += 2) {
      g[r][c] = placed % 5 + 1;
      ++placed;
    }
  }
  // A fixed seed makes the draws the same on every run, so the inequality at the end cannot fail
  // now and then.
  srand48(12345);
  const auto moves = rules::reshuffleTargets(g, [] { return lrand48(); });
  ASSERT_EQ(moves.size(), 37u);
  // Returns a new grid and leaves g alone, which the comparisons below depend on.
  const Grid after = rules::applyShuffle(g, moves);
  std::map<int, int> countsBefore, countsAfter;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      EXPECT_EQ(g[r][c] != 0, after[r][c] != 0) << r << "," << c;
      // Empty cells are counted too, under colour 0, so the maps also agree on the 63 free cells.
      ++countsBefore[g[r][c]];
      ++countsAfter[after[r][c]];
    }
  }
  EXPECT_EQ(countsBefore, countsAfter);
  EXPECT_NE(after, g);  // 37 stars practically never land where they were
}

// The stars are taken in ascending key order, here 0, 5 and 33, and each draw is an index into the
// keys not yet given out. Draw 2 picks 33 from {0, 5, 33}, draw 0 picks 0 from {0, 5}, and the
// last star gets the remaining 5.
TEST(Rules, ReshufflePicksTheRthSmallestRemainingKey) {
  Grid g{};
  g[0][0] = 1;
  g[0][5] = 2;
  g[3][3] = 3;
  // Draws 2, 0, 0: the first star takes the largest key (3,3), the second the smallest left (0,0), ...
  std::vector<long> draws{2, 0, 0};
  std::size_t at = 0;
  // Captures by reference so that the position moves on with each call. There are just three
  // draws, so the function may ask for only one per star.
  const auto moves = rules::reshuffleTargets(g, [&] { return draws[at++]; });
  EXPECT_THAT(moves, ElementsAre(rules::ShuffleMove{{0, 0}, {3, 3}}, rules::ShuffleMove{{0, 5}, {0, 0}},
                                 rules::ShuffleMove{{3, 3}, {0, 5}}));
}

// --- opening fill orders ----------------------------------------------------------------------------

template <class Step>
std::vector<std::vector<Cell>> runSteps(Step step, int b, int c) {
  // Runs a fill to its end. A step writes up to two cells into out and returns how many, or a
  // negative number when the fill is complete; b and c carry its progress from call to call. The
  // limit of 200 stops a step function that never reports its end, and the size checks in the
  // tests then fail instead of hanging.
  std::vector<std::vector<Cell>> steps;
  Cell out[2];
  for (int guard = 0; guard < 200; ++guard) {
    const int n = step(b, c, out);
    if (n < 0) break;
    // Copied out at once, because the next step writes into the same two cells.
    steps.emplace_back(out, out + n);
  }
  return steps;
}

// Shared by the fill tests: 100 distinct keys mean that no cell is missing, and a count of 1 for
// each that none is filled twice.
void expectEveryCellOnce(const std::vector<std::vector<Cell>>& steps) {
  std::map<int, int> seen;
  for (const auto& s : steps) {
    for (const Cell& c : s) ++seen[c.row * 10 + c.col];
  }
  EXPECT_EQ(seen.size(), 100u);
  for (const auto& [key, n] : seen) EXPECT_EQ(n, 1) << key;
}

// The two L-shape fills: from a lower corner, one step per distance along the bottom row and up the
// corner's column, then the same from the cell diagonally above, to the opposite top corner.
struct LShapeCase {
  const char* name;
  // Both counters are passed by reference, since the function keeps no state of its own between
  // steps.
  int (*step)(int& b, int& c, Cell out[2]);
  // The corner the fill starts from: 0 for the lower left, 9 for the lower right.
  int startCol;
  std::vector<std::pair<std::size_t, std::vector<Cell>>> steps;  // step index -> its cells, in order
};
void PrintTo(const LShapeCase& c, std::ostream* os) { *os << c.name; }

class LShapeFill : public ::testing::TestWithParam<LShapeCase> {};

// The first L takes ten steps, the corner alone and then nine pairs; each following L takes one
// step fewer. That is 10 + 9 + ... + 1 = 55 steps, for 19 + 17 + ... + 1 = 100 cells.
TEST_P(LShapeFill, FillsFiftyFiveStepsFromTheLowerCorner) {
  const LShapeCase& tc = GetParam();
  const auto steps = runSteps(tc.step, 0, tc.startCol);
  ASSERT_EQ(steps.size(), 55u);
  for (const auto& [index, cells] : tc.steps) {
    EXPECT_THAT(steps[index], ElementsAreArray(cells)) << "step " << index;
  }
  expectEveryCellOnce(steps);
}

// The chosen indexes sit where the pattern changes: 0 and 9 open and close the first L, 10 is the
// corner of the second, 53 is the last pair and 54 the single cell left in the far corner. The
// second case is the first mirrored, with column c replaced by 9 - c. Within a pair the cell in
// the row comes before the one in the column.
INSTANTIATE_TEST_SUITE_P(
    Rules, LShapeFill,
    ::testing::Values(LShapeCase{"PatternTwoFromLowerLeft",
                                 rules::topRightStep,
                                 0,
                                 {{0, {{0, 0}}},
                                  {1, {{0, 1}, {1, 0}}},
                                  {9, {{0, 9}, {9, 0}}},
                                  {10, {{1, 1}}},
                                  {53, {{8, 9}, {9, 8}}},
                                  {54, {{9, 9}}}}},
                      LShapeCase{"PatternThreeAntiDiagonalFromLowerRight",
                                 rules::topLeftStep,
                                 9,
                                 {{0, {{0, 9}}},
                                  {1, {{0, 8}, {1, 9}}},
                                  {9, {{0, 0}, {9, 9}}},
                                  {10, {{1, 8}}},
                                  {53, {{8, 0}, {9, 1}}},
                                  {54, {{9, 0}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row takes five steps, from the outer pair to the inner one, so the step index is row * 5 +
// k. Step 5 therefore opens row 1 with columns 0 and 9, and the last, 49, is the middle pair of
// row 9.
TEST(Rules, PatternFourFillsRowsFromBottomOuterPairsFirst) {
  const auto steps = runSteps(rules::boundPairStep, 0, 0);
  ASSERT_EQ(steps.size(), 50u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_THAT(steps[static_cast<std::size_t>(k)], ElementsAre(Cell{0, k}, Cell{0, 9 - k}));
  }
  EXPECT_THAT(steps[5], ElementsAre(Cell{1, 0}, Cell{1, 9}));
  EXPECT_THAT(steps.back(), ElementsAre(Cell{9, 4}, Cell{9, 5}));
  expectEveryCellOnce(steps);
}

// Each broken copy fails for a different reason. The first still has 100 entries, but (9,9) has
// been replaced by a second (0,0), so checking the length is not enough. The second names row 10,
// which is off the board, and the last has only 99 entries.
TEST(Rules, ConfiguredSequenceMustNameEveryCellOnce) {
  std::vector<rules::SeqCell> seq;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) seq.push_back({r, c});
  }
  EXPECT_TRUE(rules::isCompleteSequence(seq));
  auto twice = seq;
  twice[99] = {0, 0};
  EXPECT_FALSE(rules::isCompleteSequence(twice));
  auto outside = seq;
  outside[5] = {10, 0};
  EXPECT_FALSE(rules::isCompleteSequence(outside));
  seq.pop_back();
  EXPECT_FALSE(rules::isCompleteSequence(seq));
}

// --- saved board text -------------------------------------------------------------------------------

TEST(Rules, EncodeWritesBottomRowFirst) {
  // The position in the text is row * 10 + col: (0,0) and (0,1) become the first two characters
  // and (9,9) the last. Saved boards rely on this order, so changing it would rearrange the boards
  // already stored.
  Grid g{};
  g[0][0] = 1;
  g[0][1] = 5;
  EXPECT_EQ(rules::encodeGrid(g), "15" + std::string(98, '0'));
  EXPECT_EQ(rules::encodeGrid(Grid{}), std::string(100, '0'));
  g[9][9] = 3;
  EXPECT_EQ(rules::encodeGrid(g).back(), '3');
}

struct DecodeCase {
  const char* name;
  std::string text;
  std::string expected;  // the re-encoded grid
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// Goes back through encodeGrid, whose own order is fixed by the test above, so the expected values
// can be written as plain text.
TEST_P(Decode, ReadsCharactersIntoCells) {
  EXPECT_EQ(rules::encodeGrid(rules::decodeGrid(GetParam().text)), GetParam().expected);
}

// A character that is not 1 to 5 still uses up its cell. In "1x6-9 5" the five characters in the
// middle become empty cells and the 5 stays in the seventh, giving 1000005; skipping them instead
// would shift every later star.
INSTANTIATE_TEST_SUITE_P(
    Rules, Decode,
    ::testing::Values(DecodeCase{"Empty", "", std::string(100, '0')},
                      DecodeCase{"ShortFillsFirstCells", "123", "123" + std::string(97, '0')},
                      DecodeCase{"NonDigitsAndOtherDigitsAreEmpty", "1x6-9 5",
                                 "1000005" + std::string(93, '0')},
                      DecodeCase{"ExtraIgnored", std::string(100, '4') + "123", std::string(100, '4')},
                      DecodeCase{"FullText", std::string(50, '2') + std::string(50, '5'),
                                 std::string(50, '2') + std::string(50, '5')}),
    [](const auto& info) { return std::string(info.param.name); });

// Stricter than decoding, which takes a text of any length. Here 99 or 101 characters are refused,
// and so is a single wrong one; the 6 and the a stand last, so the check has to read to the end.
TEST(Rules, BoardTextIsHundredCharactersOfZeroToFive) {
  EXPECT_TRUE(rules::isBoardText(std::string(100, '0')));
  EXPECT_TRUE(rules::isBoardText(std::string(99, '5') + "1"));
  EXPECT_FALSE(rules::isBoardText(std::string(99, '1')));
  EXPECT_FALSE(rules::isBoardText(std::string(101, '1')));
  EXPECT_FALSE(rules::isBoardText(std::string(99, '1') + "6"));
  EXPECT_FALSE(rules::isBoardText(std::string(99, '1') + "a"));
}

TEST(Rules, DigestIsMd5OfTheFourTextsAndChangesWithAnyOfThem) {
  const std::string board = "15" + std::string(98, '0');
  // The digest of the concatenation, nothing else mixed in: MD5("123") for "" + "12" + "3" + "".
  EXPECT_EQ(rules::snapshotDigest("", 12, 3, ""), "202cb962ac59075b964b07152d234b70");
  // The numbers go in as decimal text with nothing between the parts: level 3 and score 1200 add
  // "31200" after the board.
  EXPECT_EQ(rules::snapshotDigest(board, 3, 1200, "x"), md5Hex(board + "31200x"));
  const std::string base = rules::snapshotDigest(board, 3, 1200, "");
  for (std::size_t i = 0; i < board.size(); ++i) {
    // Starts from the original each time, so that exactly one of the 100 characters differs from
    // the base.
    std::string changed = board;
    changed[i] = changed[i] == '0' ? '1' : '0';
    EXPECT_NE(rules::snapshotDigest(changed, 3, 1200, ""), base) << "character " << i;
  }
  EXPECT_NE(rules::snapshotDigest(board, 4, 1200, ""), base);
  EXPECT_NE(rules::snapshotDigest(board, 3, 1201, ""), base);
}

// --- MD5 ----------------------------------------------------------------------------------------------

struct Md5Case {
  const char* input;
  const char* digest;
};

// MD5 works in blocks of 64 bytes and appends at least nine bytes of padding and length. The last
// two inputs, 62 and 80 bytes long, therefore need a second block, while the shorter ones fit into
// one.
TEST(Md5, MatchesTheReferenceVectors) {
  // The test suite of RFC 1321, appendix A.5.
  const Md5Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Md5Case& c : cases) {
    EXPECT_EQ(md5Hex(c.input), c.digest) << "input: \"" << c.input << "\"";
  }
}

TEST(Md5, DigestsEmbeddedZeroBytes) {
  // The saved board is text, but the digest must not stop at a zero byte.
  const std::string withZero("a\0b", 3);
  // The string is built with an explicit length of 3, as a plain literal would end at the zero. A
  // digest that stopped there would see only "a" and give the same result for both.
  EXPECT_NE(md5Hex(withZero), md5Hex("a"));
  EXPECT_EQ(md5Hex(withZero).size(), 32u);
}

}  // namespace
