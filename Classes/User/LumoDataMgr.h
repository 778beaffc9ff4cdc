#pragma once
// The player's numbers: the round values of each mode, the flags screens share, every scoring rule, and
// the stored profile. Stored values are loaded once when the object is built and written through (and
// flushed) on every change. The mode is read afresh from "nowMode" on every mode-dependent call:
// 71 classic, 72 time; any other value makes those calls answer 0 and change nothing.
#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

class LumoDataMgr {
 public:
  // The game modes, as stored under "nowMode". This class is the one reader and writer of that key.
  static constexpr int kModeClassic = 71;
  static constexpr int kModeTime = 72;
  // The mode stored before the current game started (0 when none was), as a fresh read of the store
  // answers on every call (a value kept from an earlier call serves only while the store is unchanged).
  static int nowMode();
  // Stores the mode of the game about to start (written through and flushed).
  static void setNowMode(int mode);

  // Test hook: rebuilds the one instance from scratch against the settings store installed now, as a
  // fresh launch would. The game itself never calls it.
  static void ResetForTests();

  // ---- Round values of the current mode (memory only) ----
  int getCurScore() const;
  void setCurScore(int score);
  int getLevel() const;
  void setLevel(int level);
  // A fresh round of the current mode: score 0, level 1; in the classic mode the in-memory saved board
  // text is emptied too (the stored one stays).
  void clearData();

  // ---- Flags of this run (memory only, all start false) ----
  bool getIsShowBear() const { return m_bIsShowBear; }
  void setIsShowBear(bool v) { m_bIsShowBear = v; }
  bool getIsLoading() const { return m_bIsLoading; }
  void setIsLoading(bool v) { m_bIsLoading = v; }
  bool getIsContinue() const { return m_bIsContinue; }
  void setIsContinue(bool v) { m_bIsContinue = v; }
  bool getTimeIsOver() const { return m_bTimeIsOver; }
  void setTimeIsOver(bool v) { m_bTimeIsOver = v; }
  bool getIsSendData() const { return m_bIsSendData; }
  void setIsSendData(bool v) { m_bIsSendData = v; }

  // ---- Scoring rules ----
  // Points for a group of n stars: 5 n^2 for 2..100, 0 below 2, 1000000 above 100.
  int getScoreByReduceNum(int n) const;
  // End-of-level bonus for n stars left: 2500 for none, 2000 - 20 n^2 for 1..9, 0 otherwise.
  int getScoreByLeftNum(int n) const;
  // Total to reach by the end of a level; the same for both modes. Saturates at INT_MAX.
  int getTargetScoreByLevel(int level) const;
  // Appends the per-star increments 5, 15, ..., 5(2n-1) of a group of n (2..100) stars; they add up to
  // the group's points. Appends nothing for other sizes.
  void GetScores(int n, std::vector<int>& out) const;
  // Praise class 0..4 of a removal of n stars.
  int getReduceLv(int n) const;

  // ---- Stored values ----
  int getHammerCount() const { return m_nHammerCount; }
  void setHammerCount(int v);
  int getResetCount() const { return m_nResetCount; }
  void setResetCount(int v);
  int getChangeColorCount() const { return m_nChangeColorCount; }
  void setChangeColorCount(int v);
  // Hints held (the hint button spends one before it charges coins).
  int getHintCount() const { return m_nHintCount; }
  void setHintCount(int v);
  int getLifeItemCount() const { return m_nLifeItemCount; }
  void setLifeItemCount(int v);
  int getCurMoney() const { return m_nCurMoney; }
  void setCurMoney(int v);
  // 1 = background music on, 0 = off.
  int getBackgroundMusic() const { return m_nBackgroundMusic; }
  void setBackgroundMusic(int v);

  // The interrupted game's board text, its second record and its check digest.
  void getCurStars(std::string& out) const { out = m_strCurStars; }
  void saveCurStarsToFile(const std::string& stars);
  // Stores an empty board (100 "0"); the in-memory copy keeps its text until the next start.
  void clearCurStars();
  std::string getCurListRec() const { return m_strCurListRec; }
  void saveCurListRecToFile(const std::string& rec);
  std::string getCurStarsEnc() const { return m_strCurStarsEnc; }
  void setCurStarsEnc(const std::string& enc);

  // Once-a-day marker of the free-coin gift: true when it was taken today (same day, month and year).
  bool IsShowDaily() const;
  // Marks today; the argument has no effect.
  void SetShowDaily(bool shown);

  // Day of the year (0 = 1 January) of the last sign-in, and the ladder index collected then.
  int GetDayAwawd() const { return m_nDayAward; }
  void SetDayAwawd(int day);
  int GetDayAwawd1() const { return m_nDayAward1; }
  void SetDayAwawd1(int index);
  // Written at every wheel spin; nothing reads it.
  void SetFirstDayAwawd(int v);
  // Time (seconds since the epoch) at which the last game was started; nothing reads it.
  void setCurEnergyTime(int seconds);
  // Day of the year of the last free wheel spin.
  int getLastRouletterDay() const { return m_nLastRouletterDay; }
  void setLastRouletterDay(int day);
  std::string getUserId() const { return m_strUserId; }
  void setUserId(std::string id);

  // ---- Stored values of the current mode ----
  int getLastScore() const;
  void setLastScore(int v);
  int getPauseLv() const;
  void setPauseLv(int v);
  int getPauseScore() const;
  void setPauseScore(int v);
  int getFailScore() const;
  void setFailScore(int v);
  int getFailLv() const;
  void setFailLv(int v);
  int getSuccessScore() const;
  void setSuccessScore(int v);
  int getSuccessLv() const;
  void setSuccessLv(int v);

  // ---- Records ----
  // Best total of the current mode; the setter replaces it only by a strictly greater total, and then
  // also stores the mode's current level as its best level.
  int getHistoryScore() const;
  void setHistoryScore(int total);
  // The mode's level stored with its best total.
  int getHistoryMaxLevel() const;
  // Best score by level (1-based), shared by both modes. The setter overwrites without comparing, appends
  // the next level, and logs and drops a level further beyond the list.
  int getHistoryLevelScoreByLevel(int level) const;
  void setHistoryLevelScore(int level, int score);

 private:
  friend LumoDataMgr* getLumoDataMgr();
  LumoDataMgr();
  void Init();
  void LoadStored();
  void BuildTables();

  // One copy per mode of a value; the mode picks it.
  struct ModeValue {
    int classic = 0;
    int time = 0;
  };
  // A stored value of each mode with its two keys.
  struct StoredModeValue {
    ModeValue value;
    const char* classicKey;
    const char* timeKey;
  };

  std::array<StoredModeValue*, 7> storedModeValues();

  int get(const ModeValue& v) const;
  bool set(ModeValue& v, int value);  // false when the mode is neither of the two
  int get(const StoredModeValue& v) const { return get(v.value); }
  void set(StoredModeValue& v, int value);

  // Round values (memory only).
  ModeValue m_curScore;
  ModeValue m_level;

  bool m_bIsShowBear = false;
  bool m_bIsLoading = false;
  bool m_bIsContinue = false;
  bool m_bTimeIsOver = false;
  bool m_bIsSendData = false;

  int m_nHammerCount = 0;
  int m_nHintCount = 0;
  int m_nResetCount = 0;
  int m_nChangeColorCount = 0;
  int m_nLifeItemCount = 0;
  int m_nCurMoney = 0;
  int m_nBackgroundMusic = 1;
  std::string m_strCurStars;
  std::string m_strCurListRec;
  std::string m_strCurStarsEnc;
  int m_nShowDailyDay = 0;
  int m_nShowDailyMonth = 0;
  int m_nShowDailyYear = 0;
  int m_nDayAward = 0;
  int m_nDayAward1 = 0;
  int m_nFirstDayAward = 0;
  int m_nCurEnergyTime = 0;
  int m_nLastRouletterDay = 0;
  std::string m_strUserId;

  StoredModeValue m_lastScore{{}, "last_lv_score", "last_lv_score_time"};
  StoredModeValue m_pauseLv{{}, "pause_lv", "pause_lv_Time"};
  StoredModeValue m_pauseScore{{}, "pause_score", "pause_score_Time"};
  StoredModeValue m_failScore{{}, "fail_curscore", "fail_curscore_time"};
  StoredModeValue m_failLv{{}, "fail_curlv", "fail_curlv_time"};
  StoredModeValue m_successScore{{}, "success_score", "success_score_time"};
  StoredModeValue m_successLv{{}, "success_lv", "success_lv_time"};

  ModeValue m_historyScore;
  ModeValue m_historyMaxLevel;
  std::vector<int> m_historyLevelScores;  // element i: best for level i + 1

  std::map<int, int> reduceScoreTable;  // group size -> points
  std::map<int, int> leftScoreTable;    // stars left (1..9) -> bonus
};

// The one player data object, built on first call; never null.
LumoDataMgr* getLumoDataMgr();
