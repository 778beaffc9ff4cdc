// The scoring rules: points per group, the bonus for stars left, level targets, the score-flight
// increments and the praise class.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>
#include <memory>
#include <numeric>

#include "Classes/User/LumoDataMgr.h"
#include "engine/platform/services.h"

namespace {

// Checks the score arithmetic through a manager backed by an in-memory settings store. SetUp gives
// each test its own store and a reset manager, so nothing one test writes reaches the next.
// Expected values come from hand-written tables or from a rule recomputed in the test, and both
// kinds include out-of-range input such as INT_MIN and INT_MAX.
class Scoring : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store goes in before the manager is reset and fetched, so the manager never meets the
    // previous test's settings.
    eng::installSettings(store_.get());
    LumoDataMgr::ResetForTests();
    mgr = getLumoDataMgr();
  }
  // Runs before store_ is destroyed, so the installed raw pointer does not outlive its store.
  void TearDown() override { eng::installSettings(nullptr); }

  std::unique_ptr<eng::SettingsStore> store_ = eng::makeMemorySettingsStore();
  LumoDataMgr* mgr = nullptr;
};

TEST_F(Scoring, GroupPoints) {
  // From 2 to 100 stars the points are 5 * n * n, so 3 gives 45; smaller groups give 0 and
  // anything above 100 a flat 1000000.
  const std::pair<int, int> cases[] = {{INT_MIN, 0}, {-5, 0},    {0, 0},        {1, 0},         {2, 20},
                                       {3, 45},      {4, 80},    {5, 125},      {10, 500},      {99, 49005},
                                       {100, 50000}, {101, 1000000}, {INT_MAX, 1000000}};
  for (const auto& [n, points] : cases) EXPECT_EQ(mgr->getScoreByReduceNum(n), points) << "group of " << n;
}

TEST_F(Scoring, BonusForStarsLeft) {
  // One to nine stars left pay 2000 - 20 * n * n, so 3 gives 1820. Zero left pays 2500, outside
  // that formula, and negative counts pay nothing.
  const std::pair<int, int> cases[] = {{0, 2500}, {1, 1980}, {2, 1920}, {3, 1820}, {4, 1680},   {5, 1500},
                                       {6, 1280}, {7, 1020}, {8, 720},  {9, 380},  {10, 0},     {57, 0},
                                       {-1, 0},   {INT_MIN, 0}, {INT_MAX, 0}};
  for (const auto& [n, bonus] : cases) EXPECT_EQ(mgr->getScoreByLeftNum(n), bonus) << n << " left";
}

TEST_F(Scoring, TargetsOfTheFirstLevels) {
  const std::pair<int, int> cases[] = {{INT_MIN, 800}, {-5, 800},   {0, 800},    {1, 800},    {2, 2000},
                                       {3, 3300},      {4, 4720},   {5, 6160},   {6, 7620},   {7, 9100},
                                       {8, 10600},     {9, 12780},  {10, 14990}, {20, 38740}};
  for (const auto& [level, target] : cases) EXPECT_EQ(mgr->getTargetScoreByLevel(level), target) << "level " << level;
}

TEST_F(Scoring, TargetsFollowTheLevelRecurrenceAndSaturate) {
  // The rule as it is stated level by level, in 64 bits.
  std::int64_t target = 3300;
  bool saturated = false;
  for (int level = 4; level <= 20000; ++level) {
    // Level 4 adds 20 * 1 + 1400 = 1420 to 3300, giving 4720; level 9 is the first on the steeper
    // branch and adds 2180.
    target += level <= 8 ? 20 * (level - 3) + 1400 : 30 * (level - 3) + 2000;
    const std::int64_t expected = target > INT_MAX ? INT_MAX : target;
    // Stops at the first mismatch, which would otherwise repeat for thousands of levels.
    ASSERT_EQ(mgr->getTargetScoreByLevel(level), expected) << "level " << level;
    saturated = saturated || target > INT_MAX;
  }
  EXPECT_TRUE(saturated);  // the loop reached the levels whose target no int can hold
  for (int level : {100000, 100001, 1000000, INT_MAX}) {
    EXPECT_EQ(mgr->getTargetScoreByLevel(level), INT_MAX) << "level " << level;
  }
}

TEST_F(Scoring, TargetsDoNotDependOnTheMode) {
  for (int mode : {0, 71, 72}) {
    store_->setInt("nowMode", mode);
    EXPECT_EQ(mgr->getTargetScoreByLevel(9), 12780);
  }
}

TEST_F(Scoring, FlightIncrementsAppendAndAddUpToTheGroupPoints) {
  std::vector<int> out = {7};
  mgr->GetScores(2, out);
  EXPECT_EQ(out, (std::vector<int>{7, 5, 15}));  // appended, not replaced

  for (int n : {INT_MIN, -3, 0, 1, 101, INT_MAX}) {
    std::vector<int> none;
    mgr->GetScores(n, none);
    EXPECT_TRUE(none.empty()) << "group of " << n;
  }

  for (int n = 2; n <= 100; ++n) {
    std::vector<int> inc;
    mgr->GetScores(n, inc);
    // Must hold before the loop below indexes inc up to n - 1.
    ASSERT_EQ(inc.size(), static_cast<std::size_t>(n));
    // The odd multiples of 5 sum to 5 * n * n: for three stars, 5 + 15 + 25 = 45.
    for (int i = 0; i < n; ++i) EXPECT_EQ(inc[i], 5 * (2 * i + 1)) << "group " << n << " star " << i;
    EXPECT_EQ(std::accumulate(inc.begin(), inc.end(), 0), mgr->getScoreByReduceNum(n)) << "group " << n;
  }
}

TEST_F(Scoring, PraiseClassBySize) {
  // The class rises at 4, 6, 8 and 10 stars and stays at 4 from there on.
  const std::pair<int, int> cases[] = {{INT_MIN, 0}, {0, 0}, {1, 0}, {3, 0},  {4, 1},  {5, 1},
                                       {6, 2},       {7, 2}, {8, 3}, {9, 3},  {10, 4}, {57, 4}, {INT_MAX, 4}};
  for (const auto& [n, lv] : cases) EXPECT_EQ(mgr->getReduceLv(n), lv) << "group of " << n;
}

}  // namespace
