#include "Classes/User/LumoStats.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Classes/User/LumoDataMgr.h"
#include "engine/platform/services.h"

namespace lumo_stats {
namespace {

constexpr int kClassic = LumoDataMgr::kModeClassic;
constexpr int kTime = LumoDataMgr::kModeTime;

bool newRound = false;  // set when a round is reset, spent by the next level start

// The key of a per-mode value in mode `mode`, empty for a mode without statistics. Built in place: the
// statistics are written during play, on the frames of taps and level ends.
class Key {
 public:
  Key(const char* name, int mode) {
    const char* suffix = mode == kClassic ? "" : mode == kTime ? "_time" : nullptr;
    if (!suffix) return;
    // Joined by hand: a formatted print costs more than the rest of a tap's statistics.
    const std::string_view parts[] = {"stats_", name, suffix};
    std::size_t n = 0;
    for (std::string_view part : parts) {
      if (n + part.size() >= sizeof text_) return;  // too long: no key
      part.copy(text_ + n, part.size());
      n += part.size();
    }
    size_ = n;
  }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {text_, size_}; }  // NOLINT: used where a key is

 private:
  char text_[48] = {};
  std::size_t size_ = 0;
};

Key key(const char* name, int mode) { return Key(name, mode); }

int get(const Key& k) { return k.empty() ? 0 : eng::settings().getInt(k, 0); }

// Written through and flushed, like every stored value.
void put(const Key& k, int v) {
  if (k.empty()) return;
  eng::settings().setInt(k, v);
  eng::settings().flush();
}

void add(const char* name, int mode, int by) { put(key(name, mode), get(key(name, mode)) + by); }

void raise(const char* name, int mode, int v) {
  const Key k = key(name, mode);
  if (!k.empty() && get(k) < v) put(k, v);
}

// A day number in which consecutive local calendar days differ by 1, across year ends too.
int dayNumber(int year, int yday) {
  const int y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400 + yday;
}

}  // namespace

ModeStats load(int mode) {
  ModeStats s;
  s.games = get(key("games", mode));
  s.bestLevel = get(key("best_level", mode));
  s.bestTotal = get(key("best_total", mode));
  s.bestLevelScore = get(key("best_level_score", mode));
  s.biggestGroup = get(key("biggest_group", mode));
  s.starsRemoved = get(key("stars_removed", mode));
  s.levels = get(key("levels", mode));
  s.levelPoints = get(key("level_points", mode));
  return s;
}

int longestSignInStreak() { return eng::settings().getInt("stats_longest_signin", 0); }

void markNewRound(bool on) { newRound = on; }

void levelStarted(int level) {
  const int mode = LumoDataMgr::nowMode();
  if (newRound) {
    newRound = false;
    add("games", mode, 1);
  }
  raise("best_level", mode, level);
}

int groupRemoved(int n) {
  const int mode = LumoDataMgr::nowMode();
  const int before = get(key("biggest_group", mode));
  add("stars_removed", mode, n);
  raise("biggest_group", mode, n);
  return before;
}

void groupTakenBack(int n, int biggestBefore) {
  const int mode = LumoDataMgr::nowMode();
  put(key("stars_removed", mode), std::max(0, get(key("stars_removed", mode)) - n));
  put(key("biggest_group", mode), biggestBefore);
}

void levelEnded(int points, int total) {
  const int mode = LumoDataMgr::nowMode();
  add("levels", mode, 1);
  add("level_points", mode, std::max(0, points));
  raise("best_level_score", mode, points);
  raise("best_total", mode, total);
}

void signedIn(int year, int yday) {
  eng::SettingsStore& s = eng::settings();
  const int today = dayNumber(year, yday);
  const int last = s.getInt("stats_signin_day", 0);
  int run = s.getInt("stats_signin_run", 0);
  if (last == today && run > 0) return;
  run = (last == today - 1 && run > 0) ? run + 1 : 1;
  s.setInt("stats_signin_day", today);
  s.setInt("stats_signin_run", run);
  if (s.getInt("stats_longest_signin", 0) < run) s.setInt("stats_longest_signin", run);
  s.flush();
}

}  // namespace lumo_stats
