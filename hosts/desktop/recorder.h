#pragma once
// A game as played, kept as a script of the scenario runner's language: the start clock, the profile as it
// was, the start-up, then every input and lifecycle line at the frame it reached the game. `lumo-sim FILE`
// replays it to the same state, so a game that went wrong can be sent and played again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/input/input.h"
#include "engine/platform/settings_store.h"

namespace lumo {

class GameRecorder {
 public:
  explicit GameRecorder(std::string path);

  // `clock` line of a moment (seconds since the epoch, written as UTC: the runner's local time).
  static std::string clockLine(std::int64_t epochSeconds);
  // `store` lines that rebuild the stored values. A text the language cannot carry (a line break, or blanks
  // at its start, which the runner drops) is written as a comment line saying so.
  static std::vector<std::string> storeLines(const std::vector<eng::SettingEntry>& entries);
  // `touch down|move|up|cancel X Y` in design coordinates, each written so that it reads back as the same
  // float the game saw.
  static std::string touchLine(eng::TouchPhase phase, eng::Vec2 design);
  // `key NAME` for a key the runner's `key` knows; empty for any other.
  static std::string keyLine(eng::KeyCode key);

  // A line that reaches the game before frame `frame` + 1 runs (`frame` frames have run so far). Frames
  // only grow; a line noted for an earlier frame is kept at the current one.
  void note(long long frame, std::string_view line);
  // The whole script up to `frame` frames, ending in `dump` so that a replay prints the final state.
  std::string script(long long frame) const;
  // Writes script(frame) whole over the file (see eng::writeFileAtomically). The first failure is reported
  // in the log; later ones are not, and the game goes on either way.
  bool save(long long frame);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string body_;
  long long at_ = 0;  // the frame the body has reached
  bool reported_ = false;
};

}  // namespace lumo
