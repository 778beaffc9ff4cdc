// The player's statistics: what counts as a game, the per-mode figures, an undo taking a group back, the
// sign-in runs, and the figures kept in the profile file across a restart without touching older keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Classes/User/LumoDataMgr.h"
#include "Classes/User/LumoStats.h"
#include "engine/platform/services.h"
#include "tests/user/profile_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kClassic = LumoDataMgr::kModeClassic;
constexpr int kTime = LumoDataMgr::kModeTime;

class Stats : public ProfileFileTest {
 protected:
  void mode(int m) { store_->setInt("nowMode", m); }
  // A game as the menu starts one: the round is reset, then its first level starts.
  void newGame(int m) {
    mode(m);
    getLumoDataMgr()->clearData();
    lumo_stats::levelStarted(1);
  }

};

TEST_F(Stats, GamesLevelsGroupsAndAveragesPerMode) {
  newGame(kClassic);
  lumo_stats::groupRemoved(12);
  lumo_stats::groupRemoved(5);
  lumo_stats::levelEnded(1000, 1000);
  lumo_stats::levelStarted(2);
  lumo_stats::levelEnded(301, 1301);
  // A retry of the same game starts level 2 again without a new round: still one game.
  lumo_stats::levelStarted(2);
  newGame(kTime);
  lumo_stats::groupRemoved(3);
  lumo_stats::levelEnded(45, 45);

  const lumo_stats::ModeStats c = lumo_stats::load(kClassic);
  EXPECT_EQ(c.games, 1);
  EXPECT_EQ(c.bestLevel, 2);
  EXPECT_EQ(c.bestTotal, 1301);
  EXPECT_EQ(c.bestLevelScore, 1000);
  EXPECT_EQ(c.biggestGroup, 12);
  EXPECT_EQ(c.starsRemoved, 17);
  EXPECT_EQ(c.averageLevelScore(), 650) << "(1000 + 301) / 2, rounded down";
  const lumo_stats::ModeStats t = lumo_stats::load(kTime);
  EXPECT_EQ(t.games, 1);
  EXPECT_EQ(t.biggestGroup, 3);
  EXPECT_EQ(t.starsRemoved, 3);
  EXPECT_EQ(t.averageLevelScore(), 45);
  EXPECT_EQ(lumo_stats::load(0).games, 0) << "no mode, no figures";
}

TEST_F(Stats, AnUndoTakesTheGroupBackOutOfTheFigures) {
  mode(kClassic);
  lumo_stats::groupRemoved(4);
  const int before = lumo_stats::groupRemoved(9);
  EXPECT_EQ(before, 4);
  lumo_stats::groupTakenBack(9, before);
  const lumo_stats::ModeStats c = lumo_stats::load(kClassic);
  EXPECT_EQ(c.biggestGroup, 4);
  EXPECT_EQ(c.starsRemoved, 4);
}

struct SignInCase {
  const char* name;
  std::vector<std::pair<int, int>> days;  // (year, day of the year)
  int longest;
};
void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

class SignIns : public Stats, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignIns, LongestRunOfConsecutiveDays) {
  for (auto [year, yday] : GetParam().days) lumo_stats::signedIn(year, yday);
  EXPECT_EQ(lumo_stats::longestSignInStreak(), GetParam().longest);
}

INSTANTIATE_TEST_SUITE_P(
    Stats, SignIns,
    ::testing::Values(SignInCase{"None", {}, 0}, SignInCase{"ThreeInARow", {{2026, 10}, {2026, 11}, {2026, 12}}, 3},
                      SignInCase{"TheSameDayTwice", {{2026, 10}, {2026, 10}, {2026, 11}}, 2},
                      SignInCase{"AGapStartsAgain", {{2026, 10}, {2026, 11}, {2026, 13}, {2026, 14}}, 2},
                      // 31 December 2024 (a leap year: day 365) and 1 January 2025 follow each other.
                      SignInCase{"OverTheYearEnd", {{2024, 364}, {2024, 365}, {2025, 0}}, 3},
                      SignInCase{"TheLongerRunStays", {{2026, 1}, {2026, 2}, {2026, 3}, {2026, 9}}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stats, KeptInTheProfileAcrossARestartBesideOlderKeys) {
  // A profile of an older version: coins and a best total, no statistics yet.
  store_->setInt("cur_money", 37);
  store_->setInt("historyTotalScore", 5000);
  restart();
  EXPECT_EQ(lumo_stats::load(kClassic).games, 0) << "missing figures start at 0";
  newGame(kClassic);
  lumo_stats::groupRemoved(7);
  lumo_stats::levelEnded(245, 245);
  lumo_stats::signedIn(2026, 100);

  restart();
  const lumo_stats::ModeStats c = lumo_stats::load(kClassic);
  EXPECT_EQ(c.games, 1);
  EXPECT_EQ(c.biggestGroup, 7);
  EXPECT_EQ(c.bestTotal, 245);
  EXPECT_EQ(lumo_stats::longestSignInStreak(), 1);
  EXPECT_EQ(store_->getInt("cur_money", 0), 37);
  EXPECT_EQ(store_->getInt("historyTotalScore", 0), 5000);
  // A launch alone does not count a game: only a reset round followed by a level start does.
  lumo_stats::levelStarted(1);
  EXPECT_EQ(lumo_stats::load(kClassic).games, 1);
}

}  // namespace
