#include "Classes/User/LumoDataMgr.h"
#include "Classes/User/LumoStats.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "Classes/Common/CommonFunc.h"
#include "engine/platform/cached_setting.h"
#include "engine/platform/services.h"

namespace {

constexpr char kModeKey[] = "nowMode";
int readMode(const eng::SettingsStore& s) { return s.getInt(kModeKey, 0); }
constexpr char kHistoryLevelScoreFormat[] = "historyLevelScore%d";

// A damaged profile could claim billions of levels; no player gets anywhere near this many.
constexpr int kMaxStoredLevels = 100000;

int currentMode() { return LumoDataMgr::nowMode(); }

void storeInt(const char* key, int value) {
  eng::SettingsStore& s = eng::settings();
  s.setInt(key, value);
  s.flush();
}

void storeText(const char* key, const std::string& value) {
  eng::SettingsStore& s = eng::settings();
  s.setText(key, value);
  s.flush();
}

// The stored key of a level's best score, built in place: it is written on the frame a level ends.
class LevelScoreKey {
 public:
  explicit LevelScoreKey(int level) { std::snprintf(text_, sizeof text_, kHistoryLevelScoreFormat, level); }
  const char* c_str() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT: used where a key is

 private:
  char text_[64];
};

LevelScoreKey levelScoreKey(int level) { return LevelScoreKey(level); }

// Praise classes with the smallest group that earns each; the last row that matches wins.
struct ReduceLvRow {
  int lv;
  int minCount;
};
constexpr ReduceLvRow kReduceLvTable[] = {{0, 1}, {1, 4}, {2, 6}, {3, 8}, {4, 10}};

}  // namespace

int LumoDataMgr::nowMode() {
  // Asked a dozen times in the frame a level ends; kept only while the store's values are the same.
  static eng::CachedSetting<int, readMode> mode;
  return mode.get();
}

void LumoDataMgr::setNowMode(int mode) { storeInt(kModeKey, mode); }

LumoDataMgr* getLumoDataMgr() {
  static LumoDataMgr instance;
  return &instance;
}

void LumoDataMgr::ResetForTests() {
  getLumoDataMgr()->Init();
  lumo_stats::markNewRound(false);
}

LumoDataMgr::LumoDataMgr() { Init(); }

void LumoDataMgr::Init() {
  // The defaults first: the stored profile then replaces what it holds.
  m_curScore = {0, 0};
  m_level = {1, 1};
  m_bIsShowBear = m_bIsLoading = m_bIsContinue = m_bTimeIsOver = m_bIsSendData = false;
  for (StoredModeValue* v : storedModeValues()) v->value = {0, 0};
  m_historyScore = {0, 0};
  m_historyMaxLevel = {1, 1};
  m_historyLevelScores.clear();
  LoadStored();
  BuildTables();
}

std::array<LumoDataMgr::StoredModeValue*, 7> LumoDataMgr::storedModeValues() {
  return {&m_lastScore, &m_pauseLv, &m_pauseScore, &m_failScore, &m_failLv, &m_successScore, &m_successLv};
}

void LumoDataMgr::LoadStored() {
  const eng::SettingsStore& s = eng::settings();
  m_nHammerCount = s.getInt("hammer_count", 0);
  m_nHintCount = s.getInt("hint_count", 0);
  m_nResetCount = s.getInt("item_reset_count", 0);
  m_nChangeColorCount = s.getInt("change_color_count", 0);
  m_nLifeItemCount = s.getInt("item_life_count", 0);
  m_nCurMoney = s.getInt("cur_money", 0);
  m_nBackgroundMusic = s.getInt("back_ground_music", 1);
  m_strCurStars = s.getText("save_cur_stars", "");
  m_strCurListRec = s.getText("save_list_rec", "");
  m_strCurStarsEnc = s.getText("save_cur_stars_enc", "");
  m_nShowDailyDay = s.getInt("day_id_111", 0);
  m_nShowDailyMonth = s.getInt("mouth_id_111", 0);
  m_nShowDailyYear = s.getInt("year_id_111", 0);
  m_nDayAward = s.getInt("day_award_id", 0);
  m_nDayAward1 = s.getInt("day_award_id1", 0);
  m_nFirstDayAward = s.getInt("firstday_award_id", 0);
  m_nCurEnergyTime = s.getInt("cur_energy_time", 0);
  m_nLastRouletterDay = s.getInt("last_rouletter_day", 0);
  m_strUserId = s.getText("user_id", "");

  // Both modes' copies are restored, so a time-mode record survives a restart like a classic one.
  for (StoredModeValue* v : storedModeValues()) {
    v->value.classic = s.getInt(v->classicKey, 0);
    v->value.time = s.getInt(v->timeKey, 0);
  }
  m_historyScore.classic = s.getInt("historyTotalScore", 0);
  m_historyScore.time = s.getInt("historyTotalScoreTime", 0);
  m_historyMaxLevel.time = s.getInt("historyMaxLevelTime", 1);

  // The classic best level gives the length of the per-level list, but bests are also stored for levels
  // beyond it (a level's best can rise without a new best total, and the time mode shares the list), so
  // every further stored level is loaded too: otherwise a lower score would later overwrite it.
  const int count = s.getInt("historyMaxLevel", 1);
  m_historyMaxLevel.classic = count;
  const int stored = count < kMaxStoredLevels ? count : kMaxStoredLevels;
  int level = 1;
  for (; level <= stored; ++level) m_historyLevelScores.push_back(s.getInt(levelScoreKey(level), 0));
  for (; level <= kMaxStoredLevels && s.has(levelScoreKey(level)); ++level) {
    m_historyLevelScores.push_back(s.getInt(levelScoreKey(level), 0));
  }
}

void LumoDataMgr::BuildTables() {
  reduceScoreTable.clear();
  leftScoreTable.clear();
  for (int n = 2; n <= 100; ++n) reduceScoreTable[n] = 5 * n * n;
  for (int n = 1; n <= 9; ++n) leftScoreTable[n] = 2000 - 20 * n * n;
}

// ---- mode rule ----

int LumoDataMgr::get(const ModeValue& v) const {
  switch (currentMode()) {
    case kModeClassic: return v.classic;
    case kModeTime: return v.time;
    default: return 0;
  }
}

bool LumoDataMgr::set(ModeValue& v, int value) {
  switch (currentMode()) {
    case kModeClassic: v.classic = value; return true;
    case kModeTime: v.time = value; return true;
    default: return false;
  }
}

void LumoDataMgr::set(StoredModeValue& v, int value) {
  const int mode = currentMode();
  if (mode == kModeClassic) {
    v.value.classic = value;
    storeInt(v.classicKey, value);
  } else if (mode == kModeTime) {
    v.value.time = value;
    storeInt(v.timeKey, value);
  }
}

// ---- round values ----

int LumoDataMgr::getCurScore() const { return get(m_curScore); }
void LumoDataMgr::setCurScore(int score) { set(m_curScore, score); }
int LumoDataMgr::getLevel() const { return get(m_level); }
void LumoDataMgr::setLevel(int level) { set(m_level, level); }

void LumoDataMgr::clearData() {
  const int mode = currentMode();
  if (mode != kModeClassic && mode != kModeTime) return;
  set(m_curScore, 0);
  set(m_level, 1);
  lumo_stats::markNewRound();  // the next level start begins a new game
  if (mode == kModeClassic) m_strCurStars.clear();
}

// ---- scoring ----

int LumoDataMgr::getScoreByReduceNum(int n) const {
  auto it = reduceScoreTable.find(n);
  if (it != reduceScoreTable.end()) return it->second;
  if (n <= 1) return 0;
  return 1000000;
}

int LumoDataMgr::getScoreByLeftNum(int n) const {
  if (n == 0) return 2500;
  auto it = leftScoreTable.find(n);
  return it != leftScoreTable.end() ? it->second : 0;
}

int LumoDataMgr::getTargetScoreByLevel(int level) const {
  // Closed forms of the level-by-level recurrence, so that any level costs the same and never recurses.
  if (level <= 1) return 800;
  if (level == 2) return 2000;
  if (level == 3) return 3300;
  // Beyond this level the target is far above INT_MAX; the 64-bit arithmetic below stays exact up to it.
  constexpr int kSafeLevel = 100000;
  if (level > kSafeLevel) return INT_MAX;
  const std::int64_t L = level;
  std::int64_t target;
  if (L <= 8) {
    target = 3300 + 1400 * (L - 3) + 10 * (L - 3) * (L - 2);
  } else {
    target = 10600 + 2000 * (L - 8) + 30 * ((L - 3) * (L - 2) / 2 - 15);
  }
  return target > INT_MAX ? INT_MAX : static_cast<int>(target);
}

void LumoDataMgr::GetScores(int n, std::vector<int>& out) const {
  if (n < 2 || n > 100) return;
  for (int k = 2; k <= n; ++k) {
    if (k == 2) {
      out.push_back(5);
      out.push_back(15);
    } else {
      out.push_back(getScoreByReduceNum(k) - getScoreByReduceNum(k - 1));
    }
  }
}

int LumoDataMgr::getReduceLv(int n) const {
  int lv = 0;
  for (const ReduceLvRow& row : kReduceLvTable) {
    if (row.minCount <= n) lv = row.lv;
  }
  return lv;
}

// ---- stored values ----

void LumoDataMgr::setHintCount(int v) {
  m_nHintCount = v;
  storeInt("hint_count", v);
}

void LumoDataMgr::setHammerCount(int v) {
  m_nHammerCount = v;
  storeInt("hammer_count", v);
}
void LumoDataMgr::setResetCount(int v) {
  m_nResetCount = v;
  storeInt("item_reset_count", v);
}
void LumoDataMgr::setChangeColorCount(int v) {
  m_nChangeColorCount = v;
  storeInt("change_color_count", v);
}
void LumoDataMgr::setLifeItemCount(int v) {
  m_nLifeItemCount = v;
  storeInt("item_life_count", v);
}
void LumoDataMgr::setCurMoney(int v) {
  m_nCurMoney = v;
  storeInt("cur_money", v);
}
void LumoDataMgr::setBackgroundMusic(int v) {
  m_nBackgroundMusic = v;
  storeInt("back_ground_music", v);
}

void LumoDataMgr::saveCurStarsToFile(const std::string& stars) {
  m_strCurStars = stars;
  storeText("save_cur_stars", stars);
}

void LumoDataMgr::clearCurStars() { storeText("save_cur_stars", std::string(100, '0')); }

void LumoDataMgr::saveCurListRecToFile(const std::string& rec) {
  m_strCurListRec = rec;
  storeText("save_list_rec", rec);
}

void LumoDataMgr::setCurStarsEnc(const std::string& enc) {
  m_strCurStarsEnc = enc;
  storeText("save_cur_stars_enc", enc);
}

bool LumoDataMgr::IsShowDaily() const {
  if (m_nShowDailyDay == 0) return false;
  eng::CalendarTime now;
  GenCurTimer(now);
  if (m_nShowDailyDay != now.mday) return false;
  // The whole date where it was recorded: a gift taken on the 5th of one month does not block the 5th of
  // the next. A profile that holds the day of the month alone is read by that day.
  if (m_nShowDailyMonth == 0 && m_nShowDailyYear == 0) return true;
  return m_nShowDailyMonth == now.month && m_nShowDailyYear == now.year;
}

void LumoDataMgr::SetShowDaily(bool /*shown*/) {
  eng::CalendarTime now;
  GenCurTimer(now);
  m_nShowDailyDay = now.mday;
  m_nShowDailyMonth = now.month;
  m_nShowDailyYear = now.year;
  eng::SettingsStore& s = eng::settings();
  s.setInt("day_id_111", now.mday);
  s.setInt("mouth_id_111", now.month);
  s.setInt("year_id_111", now.year);
}

void LumoDataMgr::SetDayAwawd(int day) {
  m_nDayAward = day;
  storeInt("day_award_id", day);
}
void LumoDataMgr::SetDayAwawd1(int index) {
  m_nDayAward1 = index;
  storeInt("day_award_id1", index);
}
void LumoDataMgr::SetFirstDayAwawd(int v) {
  m_nFirstDayAward = v;
  storeInt("firstday_award_id", v);
}
void LumoDataMgr::setCurEnergyTime(int seconds) {
  m_nCurEnergyTime = seconds;
  storeInt("cur_energy_time", seconds);
}
void LumoDataMgr::setLastRouletterDay(int day) {
  m_nLastRouletterDay = day;
  storeInt("last_rouletter_day", day);
}
void LumoDataMgr::setUserId(std::string id) {
  m_strUserId = std::move(id);
  storeText("user_id", m_strUserId);
}

// ---- stored values of the current mode ----

int LumoDataMgr::getLastScore() const { return get(m_lastScore); }
void LumoDataMgr::setLastScore(int v) { set(m_lastScore, v); }
int LumoDataMgr::getPauseLv() const { return get(m_pauseLv); }
void LumoDataMgr::setPauseLv(int v) { set(m_pauseLv, v); }
int LumoDataMgr::getPauseScore() const { return get(m_pauseScore); }
void LumoDataMgr::setPauseScore(int v) { set(m_pauseScore, v); }
int LumoDataMgr::getFailScore() const { return get(m_failScore); }
void LumoDataMgr::setFailScore(int v) { set(m_failScore, v); }
int LumoDataMgr::getFailLv() const { return get(m_failLv); }
void LumoDataMgr::setFailLv(int v) { set(m_failLv, v); }
int LumoDataMgr::getSuccessScore() const { return get(m_successScore); }
void LumoDataMgr::setSuccessScore(int v) { set(m_successScore, v); }
int LumoDataMgr::getSuccessLv() const { return get(m_successLv); }
void LumoDataMgr::setSuccessLv(int v) { set(m_successLv, v); }

// ---- records ----

int LumoDataMgr::getHistoryScore() const { return get(m_historyScore); }
int LumoDataMgr::getHistoryMaxLevel() const { return get(m_historyMaxLevel); }

void LumoDataMgr::setHistoryScore(int total) {
  const int mode = currentMode();
  eng::SettingsStore& s = eng::settings();
  if (mode == kModeClassic && m_historyScore.classic < total) {
    m_historyScore.classic = total;
    m_historyMaxLevel.classic = m_level.classic;
    s.setInt("historyTotalScore", total);
    s.setInt("historyMaxLevel", m_level.classic);
    s.flush();
  } else if (mode == kModeTime && m_historyScore.time < total) {
    m_historyScore.time = total;
    m_historyMaxLevel.time = m_level.time;
    s.setInt("historyTotalScoreTime", total);
    s.setInt("historyMaxLevelTime", m_level.time);
    s.flush();
  }
}

int LumoDataMgr::getHistoryLevelScoreByLevel(int level) const {
  if (level < 1 || m_historyLevelScores.size() < static_cast<std::size_t>(level)) return 0;
  return m_historyLevelScores[static_cast<std::size_t>(level) - 1];
}

void LumoDataMgr::setHistoryLevelScore(int level, int score) {
  if (level < 1) return;
  const LevelScoreKey key = levelScoreKey(level);
  const std::size_t size = m_historyLevelScores.size();
  const std::size_t index = static_cast<std::size_t>(level) - 1;
  if (index < size) {
    m_historyLevelScores[index] = score;
  } else if (index == size) {
    m_historyLevelScores.push_back(score);
  } else {
    eng::logf(eng::LogLevel::Error, "setHistoryLevelScoreByLevel error, level=%d score=%d", level, score);
    return;
  }
  storeInt(key.c_str(), score);
}
