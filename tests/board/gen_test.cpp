// The weighted pick of an opening pattern: it draws from the game's generator and logs a repaired table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "Classes/Board/Gen.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"

namespace {

// Tests the weighted pick over value and weight pairs, seeding the shared lrand48 generator so
// draws repeat, with a recording log installed around each test.
class GenTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::installLog(&log); }
  // Detaches the log before the fixture that owns it is destroyed.
  void TearDown() override { eng::installLog(nullptr); }
  eng::RecordingLog log;
};

TEST_F(GenTest, PicksByWeight) {
  srand48(7);
  // The zero weight leaves the first entry no share of the total 5.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(Gen({{0, 0}, {7, 5}}), 7);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Gen({{3, 1}}), 3);
  EXPECT_EQ(Gen({}), -1);
}

TEST_F(GenTest, FollowsTheRunningSumOfTheDrawnValue) {
  // r = value mod 10 over weights 2, 3, 5: 0..1 -> 4, 2..4 -> 6, 5..9 -> 8.
  std::map<int, int> picks;
  srand48(99);
  std::vector<long> values;
  for (int i = 0; i < 300; ++i) values.push_back(lrand48());
  // Reseeding replays the collected values, so this holds only while Gen draws exactly once per
  // call.
  srand48(99);
  for (long v : values) {
    const int expected = (v % 10) < 2 ? 4 : (v % 10) < 5 ? 6 : 8;
    ASSERT_EQ(Gen({{4, 2}, {6, 3}, {8, 5}}), expected);
    ++picks[expected];
  }
  EXPECT_EQ(picks.size(), 3u);
}

TEST_F(GenTest, ZeroTotalIsRepairedToEqualWeightsAndLogged) {
  std::map<int, int> picks;
  srand48(1);
  for (int i = 0; i < 300; ++i) ++picks[Gen({{2, 0}, {5, 0}, {8, 0}})];
  EXPECT_EQ(picks.size(), 3u);
  // Equal weights give about 100 picks each out of 300, so 50 leaves a wide margin.
  EXPECT_GT(picks[2], 50);
  EXPECT_GT(picks[5], 50);
  EXPECT_GT(picks[8], 50);
  EXPECT_FALSE(log.lines().empty());
}

}  // namespace
