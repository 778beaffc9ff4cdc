// The board solver: its compact board follows the board rules move for move, its answers are legal lines
// whose totals the rules confirm, and on small boards it finds the best total an exhaustive search finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Solver/Solver.h"
#include "Classes/User/LumoDataMgr.h"
#include "tests/support/board_text.h"
#include "tests/solver/builds/solve_as.h"
#include "tests/support/game_fixture.h"

namespace {

rules::Grid randomGrid(std::uint64_t seed, int colours = 5) {
  rules::Grid g{};
  for (auto& row : g) {
    for (int& v : row) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      v = static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(colours)) + 1;
    }
  }
  return g;
}

// Removes the group at `t` the way the board does: rules' group search, fall, column closing.
int playRules(rules::Grid& g, rules::Cell t) {
  const std::vector<rules::Cell> group = rules::findGroup(g, t.row, t.col);
  if (group.size() < 2) return -1;
  for (const rules::Cell& c : group) g[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.col)] = 0;
  rules::fall(g);
  rules::closeColumns(g);
  return static_cast<int>(group.size());
}

// The total of a whole line played with the rules and the player data's own scoring, or -1 when a tap is
// not a group or the line stops while groups remain.
int replayTotal(rules::Grid g, const std::vector<rules::Cell>& taps, LumoDataMgr& mgr) {
  int total = 0;
  for (const rules::Cell& t : taps) {
    const int n = playRules(g, t);
    if (n < 0) return -1;
    total += mgr.getScoreByReduceNum(n);
  }
  if (!rules::noGroupLeft(g)) return -1;
  return total + mgr.getScoreByLeftNum(rules::countStars(g));
}

// Exhaustive best total over the rules themselves (small boards only), memoised on the board text.
int exhaustiveBest(const rules::Grid& g, std::map<std::string, int>& memo) {
  const std::string key = rules::encodeGrid(g);
  if (const auto it = memo.find(key); it != memo.end()) return it->second;
  int best = -1;
  std::set<std::vector<int>> tried;
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      std::vector<rules::Cell> group = rules::findGroup(g, r, c);
      if (group.size() < 2) continue;
      std::vector<int> id;
      for (const rules::Cell& cell : group) id.push_back(cell.row * 10 + cell.col);
      std::sort(id.begin(), id.end());
      if (!tried.insert(id).second) continue;
      rules::Grid next = g;
      const int n = playRules(next, {r, c});
      best = std::max(best, solver::groupPoints(n) + exhaustiveBest(next, memo));
    }
  }
  if (best < 0) best = solver::endBonus(rules::countStars(g));
  memo.emplace(key, best);
  return best;
}

// The player data's own scoring is what the solver's totals are checked against.
class Solver : public GameFixture {
 protected:
  Solver() : GameFixture({.loadTexts = false, .runScene = false}) {}
  void SetUp() override {
    GameFixture::SetUp();
    mgr = data();
  }
  LumoDataMgr* mgr = nullptr;
};

TEST_F(Solver, ScoringAgreesWithThePlayerData) {
  for (int n = 0; n <= 100; ++n) EXPECT_EQ(solver::groupPoints(n), mgr->getScoreByReduceNum(n)) << "group of " << n;
  for (int left = 0; left <= 100; ++left) EXPECT_EQ(solver::endBonus(left), mgr->getScoreByLeftNum(left)) << left;
}

TEST_F(Solver, CompactBoardFollowsTheRulesMoveForMove) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    rules::Grid g = randomGrid(seed, 2 + static_cast<int>(seed % 4));
    solver::Board b = solver::Board::fromGrid(g);
    std::uint64_t pick = seed;
    for (int step = 0; b.hasMove(); ++step) {
      ASSERT_EQ(b.toGrid(), g) << "seed " << seed << " step " << step;
      ASSERT_EQ(b.hasMove(), !rules::noGroupLeft(g));
      std::vector<solver::Group> groups;
      b.forEachGroup([&](const solver::Group& grp) { groups.push_back(grp); });
      ASSERT_FALSE(groups.empty());
      for (const solver::Group& grp : groups) {
        const rules::Cell t = grp.tap();
        ASSERT_EQ(static_cast<int>(rules::findGroup(g, t.row, t.col).size()), grp.size);
        ASSERT_EQ(g[static_cast<std::size_t>(t.row)][static_cast<std::size_t>(t.col)], grp.colour + 1);
      }
      pick = pick * 2862933555777941757ull + 3037000493ull;
      const solver::Group& chosen = groups[(pick >> 32) % groups.size()];
      ASSERT_EQ(playRules(g, chosen.tap()), chosen.size);
      b.remove(chosen.cells);
    }
    EXPECT_EQ(b.toGrid(), g) << "seed " << seed;
    EXPECT_TRUE(rules::noGroupLeft(g));
  }
}

TEST_F(Solver, AnswersAreLegalLinesWhoseTotalsTheRulesConfirm) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    const rules::Grid g = randomGrid(seed * 7919);
    const solver::Result best = solver::Solver(seed).solve(g, {20000, 0});
    const solver::Result hasty = solver::greedy(g);
    const solver::Result blind = solver::randomPlay(g, seed);
    for (const solver::Result* r : {&best, &hasty, &blind}) {
      EXPECT_EQ(replayTotal(g, r->taps, *mgr), r->total) << "seed " << seed;
      EXPECT_EQ(r->points + r->bonus, r->total);
    }
    // The search starts from the same kind of line greedy play takes and keeps only improvements.
    EXPECT_GE(best.total, hasty.total) << "seed " << seed;
  }
}

TEST_F(Solver, NodeBudgetMakesTheAnswerDeterministicAndIsKept) {
  const rules::Grid g = randomGrid(42);
  const solver::Result a = solver::Solver(7).solve(g, {5000, 0});
  const solver::Result b = solver::Solver(7).solve(g, {5000, 0});
  EXPECT_EQ(a.taps, b.taps);
  EXPECT_EQ(a.total, b.total);
  // One rollout may finish past the limit, never much more.
  EXPECT_GE(a.nodes, 5000);
  EXPECT_LE(a.nodes, 5000 + 100);
}

// Other builds compile the solver with other floating-point settings (the phone's compiler and maths
// library, contraction into fused operations, x87's wider intermediates). Under a node budget each must tap
// the same: a choice that hung on floating-point rounding parts on some of these boards (with weights
// in float and std::exp, boards 20 and 22 did at 300 000 moves, in both variants).
TEST(SolverBuilds, EveryFloatingPointSettingTapsTheSame) {
  struct Built {
    const char* name;
    lumo_test::SolveFn solve;
  };
  std::vector<Built> builds;
#ifdef LUMO_SOLVER_BUILT_AS_fast_math
  builds.push_back({"fast math", lumo_test::solveAs_fast_math});
#endif
#ifdef LUMO_SOLVER_BUILT_AS_x87
  builds.push_back({"x87", lumo_test::solveAs_x87});
#endif
  ASSERT_FALSE(builds.empty());
  struct Case {
    std::uint64_t board;
    int colours;
    std::int64_t nodes;
  };
  // The hint's 30 000 moves on boards of three to five colours, and longer searches, whose refinement
  // plays tens of thousands of weighted picks.
  const Case cases[] = {{3, 5, 30000}, {5, 4, 30000}, {8, 3, 30000}, {11, 5, 30000},
                        {20, 5, 300000}, {22, 5, 300000}, {31, 4, 300000}};
  for (const Case& c : cases) {
    const rules::Grid g = randomGrid(c.board * 7919, c.colours);
    const solver::Result normal = solver::Solver(c.board).solve(g, {c.nodes, 0});
    for (const Built& b : builds) {
      const lumo_test::Answer other = b.solve(g, c.board, c.nodes);
      EXPECT_EQ(other.taps, normal.taps) << b.name << ", board " << c.board << ", " << c.nodes << " moves";
      EXPECT_EQ(other.total, normal.total) << b.name << ", board " << c.board;
      EXPECT_EQ(other.nodes, normal.nodes) << b.name << ", board " << c.board;
    }
  }
}

TEST_F(Solver, TimeBudgetStopsOnItsOwnClock) {
  double now = 0.0;
  solver::Solver s(1);
  s.setClock([&] { return now += 0.01; });  // every reading advances 10 us
  const solver::Result r = s.solve(randomGrid(3), {0, 5.0});
  EXPECT_GE(r.milliseconds, 5.0);
  EXPECT_LT(r.milliseconds, 5.5);
  EXPECT_GT(r.total, 0);
}

struct SmallBoard {
  const char* name;
  std::vector<std::string> rows;  // top row first, as drawn; '.' is empty
  int knownBest;                  // worked out by hand; -1 when only the exhaustive search says
};

void PrintTo(const SmallBoard& b, std::ostream* os) { *os << b.name; }

class SmallBoards : public Solver, public ::testing::WithParamInterface<SmallBoard> {};

TEST_P(SmallBoards, SolverFindsTheExhaustiveBest) {
  const rules::Grid g = lumo_test::boardGrid(GetParam().rows);
  std::map<std::string, int> memo;
  const int exhaustive = exhaustiveBest(g, memo);
  if (GetParam().knownBest >= 0) {
    EXPECT_EQ(exhaustive, GetParam().knownBest);
  }
  const solver::Result r = solver::Solver(1).solve(g, {200000, 0});
  EXPECT_EQ(r.total, exhaustive);
  EXPECT_EQ(replayTotal(g, r.taps, *mgr), r.total);
}

INSTANTIATE_TEST_SUITE_P(
    Known, SmallBoards,
    ::testing::Values(
        // Empty board: nothing to tap, the whole bonus.
        SmallBoard{"empty", {}, 2500},
        // One pair: 20 points and an empty board.
        SmallBoard{"pair", {"11"}, 20 + 2500},
        // A lone star of each colour: no move, five left.
        SmallBoard{"nomove", {"12345"}, 1500},
        // Two colours interleaved: the order decides which groups meet.
        SmallBoard{"join", {"12", "21", "12", "11"}, -1},
        // A short column beside a full one.
        SmallBoard{"holdback", {"2.", "11", "21"}, -1},
        SmallBoard{"mixed3x4", {"1231", "2312", "1123"}, -1},
        SmallBoard{"column", {"1", "2", "1", "2", "1", "2", "1"}, -1},
        SmallBoard{"stripes4x4", {"1212", "2121", "1212", "1122"}, -1},
        SmallBoard{"three4x4", {"1233", "3121", "2213", "1132"}, -1},
        SmallBoard{"five4x5", {"12345", "23451", "34512", "11223"}, -1},
        SmallBoard{"three5x5", {"32323", "33312", "13111", "22123", "13113"}, -1},
        SmallBoard{"three4x6", {"122121", "113321", "111111", "122133"}, -1},
        SmallBoard{"four6x4", {"2224", "3134", "2231", "3313", "1333", "4324"}, -1},
        SmallBoard{"four5x5", {"42131", "34143", "41412", "21243", "33413"}, -1}),
    [](const ::testing::TestParamInfo<SmallBoard>& info) { return std::string(info.param.name); });

}  // namespace
