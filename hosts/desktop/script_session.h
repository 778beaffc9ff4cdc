#pragma once
// The desktop playing through the scenario runner's commands, for recorded games: with --record every
// input and lifecycle event becomes a runner line that is both carried out and noted, so what the window
// played is the script that `lumo-sim` replays; with --replay the window plays a script itself, frame by
// frame. Either way the game sees the runner's services (its simulated clock, which advances 1/60 s a
// frame, its platform bridge, deterministic picture loads and hint searches, local time in UTC), and the
// final state can be written as the runner's `dump` line.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/geometry.h"
#include "engine/input/input.h"

namespace eng {
class Alert;
class Audio;
class Log;
}

namespace lumo {

class GameRecorder;

struct SessionSetup {
  std::string resources;
  std::string profile;     // empty: a fresh temporary profile, removed at the end
  std::string recordPath;  // --record: where the script goes (empty: nothing is recorded)
  std::string dumpPath;    // --dump: where the final state goes at the end (empty: nowhere)
};

class ScriptSession {
 public:
  // Sets up the runner's services; sounds, alerts and log lines also reach the desktop's own `audio`,
  // `alert` and `log` (which must outlive the session). `quit` is what the game's own "finish" asks for.
  ScriptSession(SessionSetup setup, eng::Audio& audio, eng::Alert& alert, eng::Log& log, std::function<void()> quit);
  ~ScriptSession();
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  // Notes the start clock and the profile, then launches the game (`play`: "classic" or "time" goes
  // straight into a level).
  void launch(std::string_view play);
  // Plays a script; `onFrame` runs after every frame and ends the replay when it answers false.
  int replay(std::istream& script, std::function<bool()> onFrame);

  // One frame of 1/60 s.
  void step();
  // Input and lifecycle, carried out (delivered in the next frame) and noted.
  void touch(eng::TouchPhase phase, eng::Vec2 design);
  void command(std::string_view line);
  // A key released (the game acts on releases), as the runner's `key` presses and releases it.
  void key(eng::KeyCode key);
  // Frames run so far.
  long long frames() const;

  // Writes the recording and the final state (when asked for) and ends the runner's services.
  void finish();

 private:
  struct Tees;
  SessionSetup setup_;
  std::unique_ptr<Tees> tees_;
  std::unique_ptr<GameRecorder> recorder_;
  int line_ = 0;
  bool finished_ = false;
};

}  // namespace lumo
