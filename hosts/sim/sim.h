#pragma once
// The scenario runner's core and its extension points. Other parts of the project add commands, dump fields
// and node details from their own files in hosts/sim/ext/ with static registration objects:
//
//   static const bool kRegistered = sim::registerCommand("cell", [](sim::Context& c) { ... });
//   static const bool kBoard = sim::registerDumpField("board", sim::kOrderBoard, [] { return sim::Json(); });
//
// A registration from an extension replaces the runner's own entry of the same name.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/geometry.h"

namespace eng {
class Node;
class SimulatedClock;
class RecordingAudio;
class RecordingAlert;
class RecordingBridge;
class RecordingLog;
}

namespace sim {

// Key order is kept as inserted, so dumps print fields in a fixed order.
using Json = nlohmann::ordered_json;

// Positions of the dump fields (a field registered with another name sorts by its number, ties by name).
inline constexpr int kOrderT = 0, kOrderFrame = 10, kOrderClock = 20, kOrderScene = 30, kOrderBoard = 40,
                     kOrderRound = 50, kOrderHud = 60, kOrderStore = 70, kOrderSounds = 80, kOrderBridge = 90,
                     kOrderLog = 100, kOrderAlerts = 110;

// What a command handler sees of its line and may do.
class Context {
 public:
  Context(int line, std::string_view text, std::vector<std::string> words);
  int line() const { return line_; }
  // The command word and the words after it.
  const std::string& command() const { return words_.front(); }
  const std::vector<std::string>& args() const { return args_; }
  std::size_t argCount() const { return args_.size(); }
  const std::string& arg(std::size_t i) const { return args_.at(i); }
  // The text of the line after the command and its first `skip` arguments (for "the rest of the line").
  std::string rest(std::size_t skip) const;
  // Number parsing; on a bad number the line is reported malformed (and the value is 0).
  double number(std::size_t i);
  long long integer(std::size_t i);

  // Prints one JSON line on standard output.
  void print(const Json& j) const;
  // The command could not be carried out: prints {"line": N, "error": message}; the run goes on, exit 3.
  void error(std::string_view message);
  // The line is malformed: reported on standard error, the run stops with exit status 2.
  void malformed(std::string_view message);
  bool failed() const { return failed_; }
  bool isMalformed() const { return malformed_; }

 private:
  int line_;
  std::string text_;
  std::vector<std::string> words_;
  std::vector<std::string> args_;
  bool failed_ = false;
  bool malformed_ = false;
};

using CommandHandler = std::function<void(Context&)>;
using DumpProvider = std::function<Json()>;
// Adds fields to a node's `inspect` entry (e.g. "enabled" for buttons, "text" for labels). Called after
// type, tag, z and visible, before x, y, scale and opacity.
using NodeDescriber = std::function<void(const eng::Node&, Json& entry)>;
// The resource name of a node's picture (a sprite's or a button's normal image), or empty.
using PictureNamer = std::function<std::string(const eng::Node&)>;
// Runs once the runner has set up the services, the Director and the bare scene, before the script.
using StartupHook = std::function<void()>;
// Runs at exit, before the Director is reset and the temporary profile removed.
using ShutdownHook = std::function<void()>;
// `background` (true) and `foreground` (false), after the runner's own part.
using LifecycleHook = std::function<void(bool background)>;
// Runs when the runner ends the app and launches it again (`restart`), once the old scene is gone and the
// profile is open again: puts the game's process-wide state back to that of a fresh launch.
using RelaunchHook = std::function<void()>;

bool registerCommand(std::string name, CommandHandler handler);
// A provider that answers a discarded value (Json(Json::value_t::discarded)) leaves its field out of that
// dump: a field that only exists while something is in play changes no other dump.
bool registerDumpField(std::string name, int order, DumpProvider provider);
bool registerNodeDescriber(NodeDescriber describer);
bool registerPictureNamer(PictureNamer namer);
bool registerStartupHook(StartupHook hook);
bool registerShutdownHook(ShutdownHook hook);
bool registerLifecycleHook(LifecycleHook hook);
bool registerRelaunchHook(RelaunchHook hook);

// The runner's options and state, for extensions.
struct Options {
  std::string resourceDir;   // --resources, or the build's resource root
  std::string profilePath;   // --profile, or a fresh file in a temporary folder
  bool temporaryProfile = true;
  std::string scriptPath;    // "-" for standard input
};
const Options& options();

// The simulated wall clock the runner installed (advances 1/60 s per frame).
eng::SimulatedClock& clock();
// Runs `n` frames of 1/60 s (the clock advances first, then the Director steps).
void runFrames(long long n);
// Queues a touch that begins and ends at a design point, delivered in the next frame.
void queueTap(eng::Vec2 design);

// The demangled class name of a node without its namespace ("LumoLayer", "Scene").
std::string typeName(const eng::Node& node);
// Every node of the running scene's tree (the scene excluded) in the order it is drawn.
void forEachInDrawOrder(const std::function<void(const eng::Node&)>& fn);
// Nodes of the running scene named `name`, or nameless with a picture of that name, in draw order.
std::vector<const eng::Node*> findNamed(std::string_view name);
// The `inspect` entry of one node.
Json describeNode(const eng::Node& node);
// One JSON line with a space after every ":" and "," (the documented output shape).
std::string formatJson(const Json& json);
// A node's anchor point in design coordinates.
eng::Vec2 designPosition(const eng::Node& node);

// Runs a whole script; answers the exit status (0, 2 or 3).
int runScript(std::istream& in);
// Runs one script line as number `lineNo`; answers 0 (done, or blank), 2 (malformed) or 3 (not carried out).
int runLine(std::string_view text, int lineNo = 0);
// The app is ended as a phone ends it (nothing of the old run writes to the profile any more) and launched
// again on the same profile file: a fresh Director scene, the store read back from the file, the relaunch
// and startup hooks. The simulated clock, the frame count of the dumps and the recorders go on.
void relaunch();
// Frames run since the runner started, across relaunches.
std::uint64_t totalFrames();

// For a host that plays the game itself through the runner's commands, so that what it plays is a script
// the runner replays (the desktop's recordings and replays in a window).
// (runLine above runs one line of the language.)
// The state as `dump` prints it.
Json dumpState();
// Where the dump's sounds, bridge, log and alerts come from: the services setUp installs. A host that
// installs its own passes what the game asks of them on to these too.
eng::RecordingAudio& recordingAudio();
eng::RecordingBridge& recordingBridge();
eng::RecordingLog& recordingLog();
eng::RecordingAlert& recordingAlert();
// Runs after every frame of `frames` and `advance`; when it answers false the frames stop and the script
// ends there (the window was closed). An empty hook removes it.
using FrameHook = std::function<bool()>;
void setFrameHook(FrameHook hook);
// Sets up services, Director and the bare scene, and runs the startup hooks (called by main).
void setUp(const Options& options);
// Shutdown hooks, Director reset, services restored, temporary profile removed.
void tearDown();

}  // namespace sim
