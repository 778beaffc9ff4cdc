/*
 * Runs the game through the runner's line language. launch(), touch() and key() make text lines
 * that pass through command(), which notes a line when there is a recorder and then has the runner
 * carry it out. The constructor sets up the runner and installs services that forward to its
 * recording ones and, for sound, alerts and log, to the desktop's as well. step() and replay()
 * move the frames on, and notes are stamped with the runner's frame total. finish() writes the
 * results and tears the runner down once, whether it is called directly or by the destructor.
 */
#include "hosts/desktop/script_session.h"

#include <istream>
#include <utility>

#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "hosts/desktop/recorder.h"
#include "hosts/sim/sim.h"

namespace lumo {

namespace {

// A service whose calls go to two: first the runner's recorder (whose answers the game gets, as in a
// replay), then the desktop's own (which plays, shows or prints them).
template <class Service>
class Tee : public Service {
 public:
  Tee(Service& noted, Service& own) : noted_(noted), own_(own) {}

 protected:
  template <class F>
  void both(F f) {
    f(noted_);
    f(own_);
  }
  // Both services are borrowed and must outlive the tee.
  Service& noted_;
  Service& own_;
};

class TeeAudio : public Tee<eng::Audio> {
 public:
  using Tee::Tee;
  void playEffect(std::string_view p) override { both([&](eng::Audio& a) { a.playEffect(p); }); }
  void preloadEffect(std::string_view p) override { both([&](eng::Audio& a) { a.preloadEffect(p); }); }
  void stopAllEffects() override { both([](eng::Audio& a) { a.stopAllEffects(); }); }
  void setEffectsVolume(float v) override { both([&](eng::Audio& a) { a.setEffectsVolume(v); }); }
  float getEffectsVolume() const override { return noted_.getEffectsVolume(); }
  void playMusic(std::string_view p, bool loop) override { both([&](eng::Audio& a) { a.playMusic(p, loop); }); }
  void stopMusic(bool release) override { both([&](eng::Audio& a) { a.stopMusic(release); }); }
  void pauseMusic() override { both([](eng::Audio& a) { a.pauseMusic(); }); }
  void resumeMusic() override { both([](eng::Audio& a) { a.resumeMusic(); }); }
  void setMusicVolume(float v) override { both([&](eng::Audio& a) { a.setMusicVolume(v); }); }
  float getMusicVolume() const override { return noted_.getMusicVolume(); }
  bool isMusicPlaying() const override { return noted_.isMusicPlaying(); }
};

class TeeAlert : public Tee<eng::Alert> {
 public:
  using Tee::Tee;
  void show(std::string_view title, std::string_view message) override {
    both([&](eng::Alert& a) { a.show(title, message); });
  }
};

class TeeLog : public Tee<eng::Log> {
 public:
  using Tee::Tee;
  void write(eng::LogLevel level, std::string_view message) override {
    both([&](eng::Log& l) { l.write(level, message); });
  }
};

// The runner's bridge (the game gets its answers, as in a replay); finishing the game also closes the
// window, as the desktop's own bridge does.
class QuitBridge : public eng::PlatformBridge {
 public:
  QuitBridge(eng::PlatformBridge& noted, std::function<void()> quit) : noted_(noted), quit_(std::move(quit)) {}
  bool AddData(int code) override { return noted_.AddData(code); }
  bool SendData() override { return noted_.SendData(); }
  bool More() override { return noted_.More(); }
  bool FinishGame() override {
    // The runner handles the finish before the window is asked to close. An empty quit_ is
    // skipped, as calling an empty std::function throws.
    const bool answer = noted_.FinishGame();
    if (quit_) quit_();
    return answer;
  }
  std::optional<bool> isYLF() override { return noted_.isYLF(); }

 private:
  eng::PlatformBridge& noted_;
  std::function<void()> quit_;
};

}  // namespace

// The installed services point into this object, so it has to stay alive for as long as they are
// in use.
struct ScriptSession::Tees {
  TeeAudio audio;
  TeeAlert alert;
  TeeLog log;
  QuitBridge bridge;
};

ScriptSession::ScriptSession(SessionSetup setup, eng::Audio& audio, eng::Alert& alert, eng::Log& log,
                             std::function<void()> quit)
    : setup_(std::move(setup)) {
  sim::Options o;
  o.resourceDir = setup_.resources;
  o.profilePath = setup_.profile;
  o.temporaryProfile = setup_.profile.empty();
  o.scriptPath = "-";
  // The runner is set up first; the tees are then built around its services and installed, so they
  // are what the constructor leaves in place.
  sim::setUp(o);
  tees_ = std::unique_ptr<Tees>(new Tees{TeeAudio(sim::recordingAudio(), audio),
                                         TeeAlert(sim::recordingAlert(), alert), TeeLog(sim::recordingLog(), log),
                                         QuitBridge(sim::recordingBridge(), std::move(quit))});
  eng::installAudio(&tees_->audio);
  eng::installAlert(&tees_->alert);
  eng::installLog(&tees_->log);
  eng::installBridge(&tees_->bridge);
  // A null recorder_ means that nothing is recorded; the other methods test for it before each
  // use.
  if (!setup_.recordPath.empty()) recorder_ = std::make_unique<GameRecorder>(setup_.recordPath);
}

// The body runs before the members are destroyed, so the recorder and the tees still exist while
// finish() saves and tears down.
ScriptSession::~ScriptSession() { finish(); }

long long ScriptSession::frames() const {
  return static_cast<long long>(sim::totalFrames());
}

void ScriptSession::launch(std::string_view play) {
  // The clock line sets whole seconds, here as in the replay.
  command(GameRecorder::clockLine(sim::clock().now().seconds));
  // The profile already holds these; the replay's fresh one gets them from the lines.
  if (recorder_) {
    for (const std::string& line : GameRecorder::storeLines(eng::settings().entries())) recorder_->note(frames(), line);
  }
  // The store lines stand before `start` in the script, so a replayed game finds its profile in
  // place when it launches.
  command("start");
  if (!play.empty()) command("play " + std::string(play));
}

int ScriptSession::replay(std::istream& script, std::function<bool()> onFrame) {
  // The script goes straight to the runner and not through command(), so its lines are not noted.
  // The hook is taken out again afterwards, since it may refer to things of the caller's that do
  // not outlive this call.
  sim::setFrameHook(std::move(onFrame));
  const int status = sim::runScript(script);
  sim::setFrameHook({});
  return status;
}

void ScriptSession::step() { sim::runFrames(1); }

void ScriptSession::touch(eng::TouchPhase phase, eng::Vec2 design) { command(GameRecorder::touchLine(phase, design)); }

void ScriptSession::key(eng::KeyCode key) {
  const std::string line = GameRecorder::keyLine(key);
  // A key without a word in the runner's language is dropped here: it is neither noted nor
  // delivered.
  if (!line.empty()) command(line);
}

void ScriptSession::command(std::string_view line) {
  // The line is noted before it runs, with the frame total of that moment. One that the runner
  // turns down therefore stays in the script and only brings a warning.
  if (recorder_) recorder_->note(frames(), line);
  // line_ counts from 1 the lines that pass through here. It is not the line's place in the saved
  // script, which also holds `frames` and `store` lines.
  if (sim::runLine(line, ++line_) != 0) {
    eng::logf(eng::LogLevel::Warning, "recorded line not carried out: %.*s", static_cast<int>(line.size()),
              line.data());
  }
  // A phone may end a backgrounded app at any moment: the recording so far is kept.
  if (recorder_ && line == "background") recorder_->save(frames());
}

void ScriptSession::finish() {
  if (finished_) return;
  // Set before the work, so a later call, such as the destructor's after an explicit finish(),
  // does nothing.
  finished_ = true;
  if (recorder_) recorder_->save(frames());
  if (!setup_.dumpPath.empty()) {
    std::string why;
    if (!eng::writeFileAtomically(setup_.dumpPath, sim::formatJson(sim::dumpState()) + "\n", &why)) {
      eng::logf(eng::LogLevel::Error, "cannot write the final state to %s (%s)", setup_.dumpPath.c_str(),
                why.c_str());
    }
  }
  // This comes last because frames() and dumpState() above ask the runner for its state. A failed
  // write is logged and does not keep the runner from being torn down.
  sim::tearDown();
}

}  // namespace lumo
