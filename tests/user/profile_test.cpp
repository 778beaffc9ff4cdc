// The player profile: the mode rule, the round values, every stored key with its default and its
// write-through, the records, the saved board and the once-a-day marker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "Classes/User/LumoDataMgr.h"
#include "engine/platform/services.h"
#include "tests/user/profile_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class Profile : public ProfileFileTest {
 protected:
  void onRestart() override { mgr = getLumoDataMgr(); }

  // An empty profile file, as on a first launch.
  void freshProfile() {
    eng::installSettings(nullptr);
    store_.reset();
    removeFiles();
    restart();
  }

  // What a second, independent reader of the file sees.
  std::unique_ptr<eng::SettingsStore> reader() { return eng::openSqliteSettingsStore(path_.string(), &log_); }

  void setMode(int mode) { store_->setInt("nowMode", mode); }

  LumoDataMgr* mgr = nullptr;
};

// ---- first run ----

TEST_F(Profile, FirstRunDefaults) {
  EXPECT_EQ(mgr->getHammerCount(), 0);
  EXPECT_EQ(mgr->getResetCount(), 0);
  EXPECT_EQ(mgr->getChangeColorCount(), 0);
  EXPECT_EQ(mgr->getLifeItemCount(), 0);
  EXPECT_EQ(mgr->getCurMoney(), 0);
  EXPECT_EQ(mgr->getBackgroundMusic(), 1);
  std::string stars = "x";
  mgr->getCurStars(stars);
  EXPECT_EQ(stars, "");
  EXPECT_EQ(mgr->getCurListRec(), "");
  EXPECT_EQ(mgr->getCurStarsEnc(), "");
  EXPECT_EQ(mgr->GetDayAwawd(), 0);
  EXPECT_EQ(mgr->GetDayAwawd1(), 0);
  EXPECT_EQ(mgr->getLastRouletterDay(), 0);
  EXPECT_EQ(mgr->getUserId(), "");
  EXPECT_FALSE(mgr->IsShowDaily());
  EXPECT_FALSE(mgr->getIsShowBear() || mgr->getIsLoading() || mgr->getIsContinue() || mgr->getTimeIsOver() ||
               mgr->getIsSendData());
  for (int mode : {71, 72}) {
    setMode(mode);
    EXPECT_EQ(mgr->getLevel(), 1) << mode;
    EXPECT_EQ(mgr->getCurScore(), 0) << mode;
    EXPECT_EQ(mgr->getHistoryScore(), 0) << mode;
    EXPECT_EQ(mgr->getLastScore(), 0) << mode;
  }
  // The per-level list holds one 0, for level 1: level 2 is the next one, level 3 would leave a gap.
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(1), 0);
  mgr->setHistoryLevelScore(3, 30);
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(3), 0);
  mgr->setHistoryLevelScore(2, 20);
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(2), 20);
  // The store itself was not written by loading.
  EXPECT_FALSE(store_->has("hammer_count"));
  EXPECT_FALSE(store_->has("back_ground_music"));
}

TEST_F(Profile, FlagsStartFalseOnEveryLaunch) {
  mgr->setIsShowBear(true);
  mgr->setIsLoading(true);
  mgr->setIsContinue(true);
  mgr->setTimeIsOver(true);
  mgr->setIsSendData(true);
  EXPECT_TRUE(mgr->getIsShowBear() && mgr->getIsLoading() && mgr->getIsContinue() && mgr->getTimeIsOver() &&
              mgr->getIsSendData());
  restart();
  EXPECT_FALSE(mgr->getIsShowBear() || mgr->getIsLoading() || mgr->getIsContinue() || mgr->getTimeIsOver() ||
               mgr->getIsSendData());
}

// ---- plain stored values ----

// Setter and getter as plain functions (member pointers trip the vptr check of some sanitizer builds).
using IntSetter = void (*)(LumoDataMgr&, int);
using IntGetter = int (*)(const LumoDataMgr&);
#define SETTER(name) [](LumoDataMgr& m, int v) { m.name(v); }
#define GETTER(name) [](const LumoDataMgr& m) { return m.name(); }

struct IntKey {
  const char* key;
  IntSetter set;
  IntGetter get;  // null when nothing reads it back
};

const IntKey kIntKeys[] = {
    {"hammer_count", SETTER(setHammerCount), GETTER(getHammerCount)},
    {"item_reset_count", SETTER(setResetCount), GETTER(getResetCount)},
    {"change_color_count", SETTER(setChangeColorCount), GETTER(getChangeColorCount)},
    {"item_life_count", SETTER(setLifeItemCount), GETTER(getLifeItemCount)},
    {"cur_money", SETTER(setCurMoney), GETTER(getCurMoney)},
    {"back_ground_music", SETTER(setBackgroundMusic), GETTER(getBackgroundMusic)},
    {"day_award_id", SETTER(SetDayAwawd), GETTER(GetDayAwawd)},
    {"day_award_id1", SETTER(SetDayAwawd1), GETTER(GetDayAwawd1)},
    {"last_rouletter_day", SETTER(setLastRouletterDay), GETTER(getLastRouletterDay)},
    {"firstday_award_id", SETTER(SetFirstDayAwawd), nullptr},
    {"cur_energy_time", SETTER(setCurEnergyTime), nullptr},
};

TEST_F(Profile, IntValuesAreWrittenThroughAndRestored) {
  int value = 1000;
  for (const IntKey& k : kIntKeys) {
    k.set(*mgr, ++value);
    if (k.get != nullptr) {
      EXPECT_EQ(k.get(*mgr), value) << k.key;
    }
  }
  auto other = reader();
  value = 1000;
  for (const IntKey& k : kIntKeys) EXPECT_EQ(other->getInt(k.key, -1), ++value) << k.key;

  restart();
  value = 1000;
  for (const IntKey& k : kIntKeys) {
    ++value;
    if (k.get != nullptr) {
      EXPECT_EQ(k.get(*mgr), value) << k.key << " after a restart";
    }
  }
  // The music switch goes off and stays off, though its default is on.
  mgr->setBackgroundMusic(0);
  restart();
  EXPECT_EQ(mgr->getBackgroundMusic(), 0);
}

TEST_F(Profile, TextValuesAreWrittenThroughAndRestored) {
  mgr->saveCurStarsToFile("1234512345");
  mgr->saveCurListRecToFile("rec");
  mgr->setCurStarsEnc("0123456789abcdef0123456789abcdef");
  mgr->setUserId("player-42");
  auto other = reader();
  EXPECT_EQ(other->getText("save_cur_stars"), "1234512345");
  EXPECT_EQ(other->getText("save_list_rec"), "rec");
  EXPECT_EQ(other->getText("save_cur_stars_enc"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(other->getText("user_id"), "player-42");

  restart();
  std::string stars;
  mgr->getCurStars(stars);
  EXPECT_EQ(stars, "1234512345");
  EXPECT_EQ(mgr->getCurListRec(), "rec");
  EXPECT_EQ(mgr->getCurStarsEnc(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(mgr->getUserId(), "player-42");
}

TEST_F(Profile, ClearCurStarsStoresAnEmptyBoardButKeepsTheTextInMemory) {
  const std::string board(100, '3');
  mgr->saveCurStarsToFile(board);
  mgr->clearCurStars();
  EXPECT_EQ(reader()->getText("save_cur_stars"), std::string(100, '0'));
  std::string stars;
  mgr->getCurStars(stars);
  EXPECT_EQ(stars, board);
  restart();
  mgr->getCurStars(stars);
  EXPECT_EQ(stars, std::string(100, '0'));
}

// ---- the mode rule ----

struct ModeKey {
  const char* name;
  IntSetter set;
  IntGetter get;
  const char* classicKey;
  const char* timeKey;
};

const ModeKey kModeKeys[] = {
    {"last score", SETTER(setLastScore), GETTER(getLastScore), "last_lv_score", "last_lv_score_time"},
    {"pause level", SETTER(setPauseLv), GETTER(getPauseLv), "pause_lv", "pause_lv_Time"},
    {"pause score", SETTER(setPauseScore), GETTER(getPauseScore), "pause_score", "pause_score_Time"},
    {"fail score", SETTER(setFailScore), GETTER(getFailScore), "fail_curscore", "fail_curscore_time"},
    {"fail level", SETTER(setFailLv), GETTER(getFailLv), "fail_curlv", "fail_curlv_time"},
    {"success score", SETTER(setSuccessScore), GETTER(getSuccessScore), "success_score",
     "success_score_time"},
    {"success level", SETTER(setSuccessLv), GETTER(getSuccessLv), "success_lv", "success_lv_time"},
};

TEST_F(Profile, ModeValuesKeepOneCopyPerModeUnderTheirOwnKeys) {
  for (const ModeKey& k : kModeKeys) {
    SCOPED_TRACE(k.name);
    setMode(71);
    k.set(*mgr, 11);
    EXPECT_EQ(k.get(*mgr), 11);
    EXPECT_EQ(store_->getInt(k.classicKey, -1), 11);
    EXPECT_FALSE(store_->has(k.timeKey));

    setMode(72);  // the mode is read again on the very next call
    EXPECT_EQ(k.get(*mgr), 0);
    k.set(*mgr, 22);
    EXPECT_EQ(k.get(*mgr), 22);
    EXPECT_EQ(reader()->getInt(k.timeKey, -1), 22);
    EXPECT_EQ(store_->getInt(k.classicKey, -1), 11);

    setMode(71);
    EXPECT_EQ(k.get(*mgr), 11);
  }
  // Both copies come back after a restart (the time-mode copy too, so its records survive).
  restart();
  for (const ModeKey& k : kModeKeys) {
    setMode(71);
    EXPECT_EQ(k.get(*mgr), 11) << k.name;
    setMode(72);
    EXPECT_EQ(k.get(*mgr), 22) << k.name;
  }
}

TEST_F(Profile, AnyOtherModeReadsZeroAndChangesNothing) {
  setMode(71);
  for (const ModeKey& k : kModeKeys) k.set(*mgr, 5);
  mgr->setLevel(4);
  mgr->setCurScore(900);
  mgr->setHistoryScore(900);

  for (int mode : {-1, 0, 70, 73}) {
    SCOPED_TRACE(mode);
    setMode(mode);
    const auto before = store_->entries().size();
    for (const ModeKey& k : kModeKeys) {
      EXPECT_EQ(k.get(*mgr), 0) << k.name;
      k.set(*mgr, 77);
    }
    EXPECT_EQ(mgr->getCurScore(), 0);
    EXPECT_EQ(mgr->getLevel(), 0);
    EXPECT_EQ(mgr->getHistoryScore(), 0);
    mgr->setCurScore(1);
    mgr->setLevel(5);
    mgr->setHistoryScore(1000000);
    mgr->clearData();
    EXPECT_EQ(store_->entries().size(), before);
    EXPECT_EQ(store_->getInt("fail_curlv", -1), 5);
    EXPECT_FALSE(store_->has("fail_curlv_time"));
  }
  setMode(71);
  for (const ModeKey& k : kModeKeys) EXPECT_EQ(k.get(*mgr), 5) << k.name;
  EXPECT_EQ(mgr->getLevel(), 4);
  EXPECT_EQ(mgr->getCurScore(), 900);
  EXPECT_EQ(mgr->getHistoryScore(), 900);
}

TEST_F(Profile, NowModeNeverSetMeansNoMode) {
  ASSERT_FALSE(store_->has("nowMode"));
  EXPECT_EQ(mgr->getCurScore(), 0);
  EXPECT_EQ(mgr->getFailLv(), 0);
  mgr->setFailLv(3);
  mgr->setLevel(5);
  mgr->setHistoryScore(100);
  EXPECT_FALSE(store_->has("fail_curlv"));
  EXPECT_FALSE(store_->has("historyTotalScore"));
  setMode(71);
  EXPECT_EQ(mgr->getFailLv(), 0);
  EXPECT_EQ(mgr->getLevel(), 1);
  EXPECT_EQ(mgr->getHistoryScore(), 0);
}

// The mode is kept between calls: it must still be the installed store's own, whichever store that is and
// however its value was changed.
TEST(NowMode, IsTheInstalledStoresModeAfterEveryKindOfChange) {
  auto classic = eng::makeMemorySettingsStore();
  auto timed = eng::makeMemorySettingsStore();
  classic->setInt("nowMode", LumoDataMgr::kModeClassic);
  timed->setInt("nowMode", LumoDataMgr::kModeTime);
  eng::installSettings(classic.get());
  EXPECT_EQ(LumoDataMgr::nowMode(), LumoDataMgr::kModeClassic);
  eng::installSettings(timed.get());
  EXPECT_EQ(LumoDataMgr::nowMode(), LumoDataMgr::kModeTime);
  eng::installSettings(classic.get());
  EXPECT_EQ(LumoDataMgr::nowMode(), LumoDataMgr::kModeClassic);
  classic->setText("nowMode", "72");  // straight in the store, as text
  EXPECT_EQ(LumoDataMgr::nowMode(), LumoDataMgr::kModeTime);
  LumoDataMgr::setNowMode(0);
  EXPECT_EQ(LumoDataMgr::nowMode(), 0);
  eng::installSettings(nullptr);  // the default store
  EXPECT_EQ(LumoDataMgr::nowMode(), eng::settings().getInt("nowMode", 0));
  eng::installSettings(timed.get());
  EXPECT_EQ(LumoDataMgr::nowMode(), LumoDataMgr::kModeTime);
  eng::installSettings(nullptr);
}

TEST_F(Profile, RoundValuesArePerModeAndNeverStored) {
  setMode(71);
  mgr->setCurScore(300);
  mgr->setLevel(3);
  setMode(72);
  mgr->setCurScore(500);
  EXPECT_EQ(mgr->getCurScore(), 500);
  EXPECT_EQ(mgr->getLevel(), 1);
  setMode(71);
  EXPECT_EQ(mgr->getCurScore(), 300);
  EXPECT_EQ(mgr->getLevel(), 3);
  restart();
  setMode(71);
  EXPECT_EQ(mgr->getCurScore(), 0);
  EXPECT_EQ(mgr->getLevel(), 1);
}

TEST_F(Profile, ClearDataStartsAFreshRoundOfTheCurrentModeOnly) {
  mgr->saveCurStarsToFile("12345");
  for (int mode : {71, 72}) {
    setMode(mode);
    mgr->setCurScore(mode * 10);
    mgr->setLevel(mode);
  }
  setMode(72);
  mgr->clearData();
  EXPECT_EQ(mgr->getCurScore(), 0);
  EXPECT_EQ(mgr->getLevel(), 1);
  std::string stars;
  mgr->getCurStars(stars);
  EXPECT_EQ(stars, "12345");  // the time mode leaves the saved board alone
  setMode(71);
  EXPECT_EQ(mgr->getCurScore(), 710);
  EXPECT_EQ(mgr->getLevel(), 71);
  mgr->clearData();
  EXPECT_EQ(mgr->getCurScore(), 0);
  EXPECT_EQ(mgr->getLevel(), 1);
  mgr->getCurStars(stars);
  EXPECT_EQ(stars, "");
  EXPECT_EQ(store_->getText("save_cur_stars"), "12345");
}

// ---- records ----

TEST_F(Profile, BestTotalOnlyRisesAndStoresTheLevelWithIt) {
  struct Keys {
    int mode;
    const char* total;
    const char* level;
  };
  for (const Keys& k : {Keys{71, "historyTotalScore", "historyMaxLevel"},
                        Keys{72, "historyTotalScoreTime", "historyMaxLevelTime"}}) {
    SCOPED_TRACE(k.mode);
    setMode(k.mode);
    mgr->setLevel(4);
    mgr->setHistoryScore(1000);
    EXPECT_EQ(mgr->getHistoryScore(), 1000);
    EXPECT_EQ(mgr->getHistoryMaxLevel(), 4);
    EXPECT_EQ(reader()->getInt(k.total, -1), 1000);
    EXPECT_EQ(reader()->getInt(k.level, -1), 4);

    mgr->setLevel(5);
    mgr->setHistoryScore(1000);  // equal: not a new best, nothing written
    mgr->setHistoryScore(999);
    EXPECT_EQ(mgr->getHistoryScore(), 1000);
    EXPECT_EQ(store_->getInt(k.level, -1), 4);

    mgr->setHistoryScore(1001);
    EXPECT_EQ(mgr->getHistoryScore(), 1001);
    EXPECT_EQ(store_->getInt(k.total, -1), 1001);
    EXPECT_EQ(store_->getInt(k.level, -1), 5);
  }
  setMode(71);
  mgr->setLevel(9);
  mgr->setHistoryScore(500);  // the other mode's best does not count
  EXPECT_EQ(mgr->getHistoryScore(), 1001);

  restart();
  setMode(71);
  EXPECT_EQ(mgr->getHistoryScore(), 1001);
  setMode(72);
  EXPECT_EQ(mgr->getHistoryScore(), 1001);
  EXPECT_EQ(mgr->getHistoryMaxLevel(), 5);
}

class LevelRecords : public Profile {
 protected:
  void SetUp() override {
    Profile::SetUp();
    // A profile with bests for three levels.
    store_->setInt("historyMaxLevel", 3);
    store_->setInt("historyLevelScore1", 100);
    store_->setInt("historyLevelScore2", 900);
    store_->setInt("historyLevelScore3", 300);
    restart();
  }
  std::vector<int> levels(int count) {
    std::vector<int> out;
    for (int level = 1; level <= count; ++level) out.push_back(mgr->getHistoryLevelScoreByLevel(level));
    return out;
  }
};

TEST_F(LevelRecords, AreLoadedByLevel) {
  EXPECT_THAT(levels(5), ElementsAre(100, 900, 300, 0, 0));
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(0), 0);
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(-1), 0);
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(INT_MIN), 0);
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(INT_MAX), 0);
}

TEST_F(LevelRecords, AppendTheNextLevelAndOverwriteWithoutComparing) {
  mgr->setHistoryLevelScore(4, 400);
  mgr->setHistoryLevelScore(2, 50);  // lower than the stored 900: the caller has compared already
  EXPECT_THAT(levels(5), ElementsAre(100, 50, 300, 400, 0));
  auto other = reader();
  EXPECT_EQ(other->getInt("historyLevelScore4", -1), 400);
  EXPECT_EQ(other->getInt("historyLevelScore2", -1), 50);
  EXPECT_TRUE(log_.take().empty());
}

TEST_F(LevelRecords, ALevelBeyondTheNextIsLoggedAndDropped) {
  log_.take();
  mgr->setHistoryLevelScore(6, 600);
  EXPECT_THAT(log_.take(), ElementsAre("setHistoryLevelScoreByLevel error, level=6 score=600"));
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(6), 0);
  EXPECT_FALSE(store_->has("historyLevelScore6"));
  mgr->setHistoryLevelScore(INT_MAX, 1);
  EXPECT_EQ(log_.take().size(), 1u);
  // The list still grows from where it was.
  mgr->setHistoryLevelScore(4, 400);
  EXPECT_THAT(levels(4), ElementsAre(100, 900, 300, 400));
}

TEST_F(LevelRecords, LevelsBelowOneChangeNothing) {
  log_.take();
  for (int level : {0, -1, INT_MIN}) mgr->setHistoryLevelScore(level, 5);
  EXPECT_THAT(levels(4), ElementsAre(100, 900, 300, 0));
  EXPECT_FALSE(store_->has("historyLevelScore0"));
  EXPECT_FALSE(store_->has("historyLevelScore-1"));
}

TEST_F(LevelRecords, EveryStoredLevelBestLoadsWhateverTheStoredCount) {
  // The stored best level is only where the list starts: a level's best can rise without a new best total
  // (or in the time mode, which shares the list), so bests beyond it load too and are never overwritten
  // by a lower score later.
  struct Case {
    const char* name;
    int count;  // "historyMaxLevel"; absent when 0
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"count below the stored levels", 2, {100, 900, 300, 0}},
      {"count absent", 0, {100, 900, 300, 0}},
      {"count negative", -7, {100, 900, 300, 0}},
      {"count above the stored levels", 5, {100, 900, 300, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshProfile();
    if (c.count != 0) store_->setInt("historyMaxLevel", c.count);
    store_->setInt("historyLevelScore1", 100);
    store_->setInt("historyLevelScore2", 900);
    store_->setInt("historyLevelScore3", 300);
    restart();
    EXPECT_EQ(levels(4), c.expected);
    // The next level appends after the last loaded one instead of being refused as a gap.
    log_.take();
    mgr->setHistoryLevelScore(4, 40);
    EXPECT_EQ(reader()->getInt("historyLevelScore4", -1), 40);
    EXPECT_TRUE(log_.take().empty());
  }

  // A new classic best at level 2 stores 2 as the best level; level 3's best still comes back.
  freshProfile();
  store_->setInt("historyMaxLevel", 3);
  store_->setInt("historyLevelScore1", 100);
  store_->setInt("historyLevelScore2", 900);
  store_->setInt("historyLevelScore3", 300);
  restart();
  setMode(71);
  mgr->setLevel(2);
  mgr->setHistoryScore(5000);
  restart();
  EXPECT_THAT(levels(3), ElementsAre(100, 900, 300));

  // A damaged count neither hangs the start nor loses the first levels.
  store_->setInt("historyMaxLevel", INT_MAX);
  restart();
  EXPECT_EQ(mgr->getHistoryLevelScoreByLevel(1), 100);
}

// ---- the once-a-day marker ----

class DailyMarker : public Profile {
 protected:
  void SetUp() override {
    Profile::SetUp();
    eng::installClock(&clock_);
  }
  void at(int year, int month, int mday, int hour = 12) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    clock_.set(eng::TimeOfDay{static_cast<std::int64_t>(std::mktime(&tm)), 0});
  }
  eng::SimulatedClock clock_;
};

TEST_F(DailyMarker, HoldsForTheRestOfThatDateOnly) {
  at(2025, 1, 5);
  EXPECT_FALSE(mgr->IsShowDaily());
  mgr->SetShowDaily(true);
  EXPECT_TRUE(mgr->IsShowDaily());
  at(2025, 1, 5, 23);
  EXPECT_TRUE(mgr->IsShowDaily());

  struct Day {
    int year, month, mday;
    bool shown;
  };
  const Day days[] = {{2025, 1, 6, false}, {2025, 2, 5, false}, {2026, 1, 5, false},
                      {2024, 1, 5, false}, {2025, 1, 4, false}, {2025, 1, 5, true}};
  for (const Day& d : days) {
    at(d.year, d.month, d.mday);
    EXPECT_EQ(mgr->IsShowDaily(), d.shown) << d.year << "-" << d.month << "-" << d.mday;
  }
  auto other = reader();
  EXPECT_EQ(other->getInt("day_id_111", -1), 5);
  EXPECT_EQ(other->getInt("mouth_id_111", -1), 1);
  EXPECT_EQ(other->getInt("year_id_111", -1), 2025);

  // Taken again a month later: that date now holds, the old one no longer does.
  at(2025, 2, 5);
  mgr->SetShowDaily(false);  // the argument has no effect
  EXPECT_TRUE(mgr->IsShowDaily());
  restart();
  EXPECT_TRUE(mgr->IsShowDaily());
  at(2025, 1, 5);
  EXPECT_FALSE(mgr->IsShowDaily());
}

TEST_F(DailyMarker, ADayWithoutMonthAndYearHoldsOnThatDayOfAnyMonth) {
  // A profile that recorded only the day of the month.
  store_->setInt("day_id_111", 5);
  restart();
  const std::pair<int, bool> days[] = {{5, true}, {6, false}, {4, false}};
  for (const auto& [mday, shown] : days) {
    at(2025, 1, mday);
    EXPECT_EQ(mgr->IsShowDaily(), shown) << "day " << mday;
  }
  at(2025, 3, 5);
  EXPECT_TRUE(mgr->IsShowDaily());
  // Taken again, the whole date is recorded and holds from then on.
  at(2025, 3, 6);
  mgr->SetShowDaily(true);
  at(2025, 4, 6);
  EXPECT_FALSE(mgr->IsShowDaily());
}

}  // namespace
