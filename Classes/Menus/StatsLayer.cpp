/*
 * Fills the statistics page by name: init loads the layout, then Refresh reads each mode's stored
 * figures and writes them into the texts whose names it builds from row and mode.
 */
#include "Classes/Menus/StatsLayer.h"

#include <string>

#include "Classes/User/LumoStats.h"
#include "engine/ui/label.h"

bool StatsLayer::init() {
  if (!initWithLayout("res/Stats.csb")) return false;
  Refresh();
  return true;
}

void StatsLayer::Refresh() {
  if (!root) return;
  struct Column {
    const char* suffix;
    int mode;
  };
  static constexpr Column kColumns[2] = {{"classic", 71}, {"time", 72}};
  const int signIn = lumo_stats::longestSignInStreak();
  for (const Column& col : kColumns) {
    const lumo_stats::ModeStats s = lumo_stats::load(col.mode);
    const std::pair<const char*, int> rows[] = {
        {"games", s.games},
        {"best_level", s.bestLevel},
        {"best_total", s.bestTotal},
        {"best_level_score", s.bestLevelScore},
        {"biggest_group", s.biggestGroup},
        {"stars_removed", s.starsRemoved},
        {"average", s.averageLevelScore()},
        {"signin", signIn},  // one run for the player, shown under both modes
    };
    for (const auto& [row, value] : rows) {
      // The row "games" under mode 71 gives "stats_games_classic", so these strings must match the
      // layout's node names.
      const std::string name = std::string("stats_") + row + "_" + col.suffix;
      // A null lookup skips that figure silently, leaving its text as it was.
      if (auto* text = root->findAs<eng::Text>(name)) text->setString(std::to_string(value));
    }
  }
}
