/*
 * Plays script lines against the game on a simulated clock and recording services. Static
 * registration objects and the runner itself fill one process-wide registry of commands, dump
 * fields and hooks, while a second process-wide object holds the services, the clock and the
 * profile store. setUp must come first: it installs the services, opens the profile, starts the
 * Director and runs the startup hooks. Each line is then split into words, matched to a handler
 * and run with a Context that collects its errors; time passes for the game only when a handler
 * calls runFrames. tearDown undoes the setup in an order that keeps the store alive until nothing
 * installed points at it.
 */
#include "hosts/sim/sim.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "hosts/sim/input_words.h"

namespace sim {

namespace {

// The one time step: the clock and the Director both move by it, and the dump's "t" is the frame
// count times it, so 90 frames read as 1.5.
constexpr double kFrame = 1.0 / 60.0;

struct Field {
  std::string name;
  int order;
  DumpProvider provider;
};

// Extension commands and fields are kept apart from the runner's own, so that one of the same name
// wins whichever was added first. Hooks of each kind run in the order they were registered.
struct Registry {
  std::map<std::string, CommandHandler, std::less<>> commands;  // from extensions
  std::map<std::string, CommandHandler, std::less<>> builtins;  // the runner's own
  std::vector<Field> fields;
  std::vector<Field> builtinFields;
  std::vector<NodeDescriber> describers;
  std::vector<PictureNamer> namers;
  std::vector<StartupHook> startup;
  std::vector<ShutdownHook> shutdown;
  std::vector<LifecycleHook> lifecycle;
  std::vector<RelaunchHook> relaunch;
};

// Built on first use, so static registration objects in any file may use it.
Registry& registry() {
  static Registry r;
  return r;
}

// The services are members of a static object because setUp installs their addresses, which must
// hold until tearDown resets them. Only the store is replaced during a run, when relaunch opens
// the profile again.
struct Platform {
  eng::RecordingAudio audio;
  eng::RecordingLog log;
  eng::RecordingAlert alert;
  eng::RecordingBridge bridge;
  eng::SimulatedClock clock;
  std::unique_ptr<eng::SettingsStore> store;
  Options options;
  std::string tempDir;
  std::uint64_t framesBeforeRelaunch = 0;  // frames of the runs ended by `restart`
  FrameHook frameHook;
  bool stopped = false;  // the frame hook ended the run
};

Platform& platform() {
  static Platform p;
  return p;
}

// The whole word must be a finite number: "12.5" passes, while "12s" stops early and fails the end
// test, and "inf" or "nan" parse but are refused by isfinite.
bool parseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
}

std::string formatClock() {
  // The installed clock: the runner's own, or the host's when a host plays through the runner.
  const std::time_t secs = static_cast<std::time_t>(eng::wallClock().now().seconds);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Rounds to hundredths and writes whole results as integers: 1.239 gives 1.24, and 3.001 gives 3
// rather than 3.0. The 1e15 limit keeps the cast well inside the range of long long.
Json number2(double v) {
  const double r = std::round(v * 100.0) / 100.0;
  if (r == std::floor(r) && std::fabs(r) < 1e15) return Json(static_cast<long long>(r));
  return Json(r);
}

// Children below zero are drawn behind their parent, so with children at z -1, 0 and 2 the order
// is -1, the node, 0, 2. The first loop stops at the first child that is not negative, so the list
// must already be sorted by z. `self` is false only for the root, which leaves the scene itself
// out.
void visitDrawOrder(const eng::Node& n, const std::function<void(const eng::Node&)>& fn, bool self) {
  const auto& children = n.getChildren();
  std::size_t i = 0;
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visitDrawOrder(*children[i], fn, true);
  if (self) fn(n);
  for (; i < children.size(); ++i) visitDrawOrder(*children[i], fn, true);
}

std::string pictureOf(const eng::Node& n) {
  for (const PictureNamer& namer : registry().namers) {
    std::string p = namer(n);
    if (!p.empty()) return p;
  }
  return {};
}

// Children appear in the order the node holds them, not in draw order, and a leaf has no
// "children" key at all.
Json treeOf(const eng::Node& n) {
  Json j;
  j["type"] = typeName(n);
  j["name"] = n.getName();
  j["tag"] = n.getTag();
  j["z"] = n.getLocalZOrder();
  j["visible"] = n.isVisible();
  if (n.getChildrenCount() > 0) {
    Json kids = Json::array();
    for (const eng::Node* c : n.getChildren()) kids.push_back(treeOf(*c));
    j["children"] = std::move(kids);
  }
  return j;
}

Json sceneField() {
  Json out = Json::array();
  const eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return out;
  for (const eng::Node* c : scene->getChildren()) {
    Json e;
    e["tag"] = c->getTag();
    e["z"] = c->getLocalZOrder();
    e["type"] = typeName(*c);
    e["visible"] = c->isVisible();
    out.push_back(std::move(e));
  }
  return out;
}

Json storeField() {
  Json out = Json::object();
  for (const eng::SettingEntry& e : eng::settings().entries()) {
    // Visiting the variant stores the value with its own type, so numbers and strings stay
    // distinct in the JSON.
    std::visit([&](const auto& v) { out[e.key] = v; }, e.value);
  }
  return out;
}

Json linesField(std::vector<std::string> lines) {
  Json out = Json::array();
  for (std::string& l : lines) out.push_back(std::move(l));
  return out;
}

// An extension field hides the built-in one of the same name; the rest are sorted by order, then
// by name where orders are equal. The list points into the registry's vectors, so a provider must
// not register fields while it runs. A provider that returns a discarded value leaves its field
// out of this dump, whereas null is printed.
Json dump() {
  Registry& r = registry();
  std::vector<const Field*> fields;
  for (const Field& f : r.fields) fields.push_back(&f);
  for (const Field& f : r.builtinFields) {
    const bool replaced = std::any_of(r.fields.begin(), r.fields.end(), [&](const Field& x) { return x.name == f.name; });
    if (!replaced) fields.push_back(&f);
  }
  std::stable_sort(fields.begin(), fields.end(), [](const Field* a, const Field* b) {
    if (a->order != b->order) return a->order < b->order;
    return a->name < b->name;
  });
  Json j;
  for (const Field* f : fields) {
    Json value = f->provider();
    if (!value.is_discarded()) j[f->name] = std::move(value);
  }
  return j;
}

void addBuiltinField(std::string name, int order, DumpProvider p) {
  registry().builtinFields.push_back(Field{std::move(name), order, std::move(p)});
}

// The engine is paused or resumed before the hooks run, so a hook sees it already in the new
// state. Nothing here remembers the current state: a second `background` line runs all the steps
// and hooks again.
void setLifecycle(bool background) {
  eng::Director& d = eng::Director::instance();
  if (background) {
    d.stopAnimation();
    eng::audio().pauseMusic();
    d.pause();
  } else {
    d.startAnimation();
    eng::audio().resumeMusic();
    d.resume();
  }
  for (const LifecycleHook& h : registry().lifecycle) h(background);
}

// The count must match exactly. On a mismatch the line is already marked malformed, so the handler
// only has to return.
bool needArgs(Context& c, std::size_t n) {
  if (c.argCount() == n) return true;
  c.malformed(c.command() + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
  return false;
}

// The drawing commands live in a module beside the runner, loaded at the first of them, so that a run
// that draws nothing never loads the video and font libraries. Loading it registers its commands, which
// then take the place of these entries.
bool loadDrawModule() {
#ifdef LUMO_SIM_DRAW_MODULE
  // The static makes this a single attempt: both success and failure are remembered, and later
  // drawing commands do not try again or repeat the message.
  static const bool loaded = [] {
    std::error_code ec;
    // The link names the running executable, so the module is looked for beside the runner and not
    // in the current folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::vector<std::string> candidates;
    if (!ec) candidates.push_back((self.parent_path() / LUMO_SIM_DRAW_MODULE).string());
#ifdef LUMO_SIM_DRAW_MODULE_BUILT
    candidates.push_back(LUMO_SIM_DRAW_MODULE_BUILT);  // a runner copied out of its build folder
#endif
    std::string why;
    for (const std::string& path : candidates) {
      if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr) return true;
      // Only the last candidate's reason is kept for the message.
      why = dlerror();
    }
    if (!why.empty()) std::cerr << "lumo-sim: cannot load the drawing module: " << why << "\n";
    return false;
  }();
  return loaded;
#else
  return false;
#endif
}

// After loading, the command is looked up again because the module has just registered its own
// handler under that name; later lines reach that handler directly. Without the module `sheet`
// counts as an unknown command and stops the script, while a well-formed `screenshot` is an
// ordinary error and the script goes on.
void drawCommand(Context& c) {
  if (loadDrawModule()) {
    auto& commands = registry().commands;
    if (auto it = commands.find(c.command()); it != commands.end()) return it->second(c);
  }
  if (c.command() != "screenshot") return c.malformed("unknown command: " + c.command());
  if (needArgs(c, 1)) c.error("screenshot: no renderer is built into this runner");
}

// Handlers read all their numbers first and then test isMalformed once, since a bad number comes
// back as 0 and must not be acted on.
void installBuiltins() {
  auto& b = registry().builtins;
  b["advance"] = [](Context& c) {
    if (!needArgs(c, 1)) return;
    const double s = c.number(0);
    if (c.isMalformed()) return;
    if (s < 0) return c.malformed("advance needs a duration of 0 or more seconds");
    // Durations are rounded to the nearest frame: 0.5 s is 30 frames, 0.01 s is 0.6 and becomes 1,
    // and 0.008 s is 0.48 and runs none.
    runFrames(std::llround(s * 60.0));
  };
  b["frames"] = [](Context& c) {
    if (!needArgs(c, 1)) return;
    const long long n = c.integer(0);
    if (c.isMalformed()) return;
    if (n < 0) return c.malformed("frames needs a count of 0 or more");
    runFrames(n);
  };
  b["tap"] = [](Context& c) {
    if (!needArgs(c, 2)) return;
    const double x = c.number(0), y = c.number(1);
    if (c.isMalformed()) return;
    // This only queues the tap. No frame runs here, so the script needs an `advance` or `frames`
    // line afterwards for the game to step.
    queueTap({static_cast<float>(x), static_cast<float>(y)});
  };
  b["touch"] = [](Context& c) {
    if (!needArgs(c, 3)) return;
    const std::optional<eng::TouchPhase> phase = touchPhaseNamed(c.arg(0));
    if (!phase) return c.malformed("touch takes down, move, up or cancel");
    const double x = c.number(1), y = c.number(2);
    if (c.isMalformed()) return;
    eng::Director::instance().input().queueTouch(*phase, {static_cast<float>(x), static_cast<float>(y)});
  };
  b["key"] = [](Context& c) {
    if (!needArgs(c, 1)) return;
    const std::optional<eng::KeyCode> key = keyNamed(c.arg(0));
    if (!key) return c.malformed("unknown key (back, escape, left, right, up, down, enter, space, tab, h, u, m, p, w, a, s, d)");
    eng::Director::instance().input().queueKeyPress(*key);
  };
  b["background"] = [](Context& c) {
    if (needArgs(c, 0)) setLifecycle(true);
  };
  b["foreground"] = [](Context& c) {
    if (needArgs(c, 0)) setLifecycle(false);
  };
  b["clock"] = [](Context& c) {
    if (!needArgs(c, 2)) return;
    std::tm tm{};
    char tail = 0;
    const std::string text = c.arg(0) + " " + c.arg(1);
    // The trailing %c catches leftovers: a full match converts exactly 6 items, and "08:00:00x"
    // would convert 7. The length tests also refuse short forms such as 2024-1-5, which sscanf
    // alone would take.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &tail) != 6 ||
        c.arg(0).size() != 10 || c.arg(1).size() != 8 || tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 ||
        tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60) {
      return c.malformed("clock takes YYYY-MM-DD HH:MM:SS");
    }
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2. This must
    // follow the range tests, which use the calendar numbers.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = 0;
    const std::time_t t = timegm(&tm);  // the runner's local time is UTC
    platform().clock.set(eng::TimeOfDay{static_cast<std::int64_t>(t), 0});
  };
  b["echo"] = [](Context& c) {
    Json j;
    j["echo"] = c.rest(0);
    c.print(j);
  };
  b["dump"] = [](Context& c) {
    if (needArgs(c, 0)) c.print(dump());
  };
  b["tree"] = [](Context& c) {
    if (!needArgs(c, 0)) return;
    Json j;
    const eng::Scene* scene = eng::Director::instance().getRunningScene();
    j["tree"] = scene ? treeOf(*scene) : Json();
    c.print(j);
  };
  // A name that matches nothing prints an empty "nodes" list and is not an error, so scripts can
  // use it to test that something is absent.
  b["inspect"] = [](Context& c) {
    if (!needArgs(c, 1)) return;
    Json j;
    j["inspect"] = c.arg(0);
    Json nodes = Json::array();
    for (const eng::Node* n : findNamed(c.arg(0))) nodes.push_back(describeNode(*n));
    j["nodes"] = std::move(nodes);
    c.print(j);
  };
  b["screenshot"] = drawCommand;
  b["sheet"] = drawCommand;
}

// Both setUp and dumpState call this, and the fields are appended to a vector, so a second pass
// would list each of them twice.
void installBuiltinFields() {
  if (!registry().builtinFields.empty()) return;
  addBuiltinField("t", kOrderT, [] { return number2(static_cast<double>(totalFrames()) * kFrame); });
  addBuiltinField("frame", kOrderFrame, [] { return Json(totalFrames()); });
  addBuiltinField("clock", kOrderClock, [] { return Json(formatClock()); });
  addBuiltinField("scene", kOrderScene, sceneField);
  // These three hold a place in the dump with null until an extension registers a field of the
  // same name.
  addBuiltinField("board", kOrderBoard, [] { return Json(); });
  addBuiltinField("round", kOrderRound, [] { return Json(); });
  addBuiltinField("hud", kOrderHud, [] { return Json(); });
  addBuiltinField("store", kOrderStore, storeField);
  addBuiltinField("sounds", kOrderSounds, [] { return linesField(platform().audio.take()); });
  addBuiltinField("bridge", kOrderBridge, [] { return linesField(platform().bridge.take()); });
  addBuiltinField("log", kOrderLog, [] { return linesField(platform().log.take()); });
  addBuiltinField("alerts", kOrderAlerts, [] {
    Json out = Json::array();
    for (auto& a : platform().alert.take()) {
      Json e;
      e["title"] = a.title;
      e["message"] = a.message;
      out.push_back(std::move(e));
    }
    return out;
  });
}

// Runs of spaces and tabs count as one separator, and blanks at either end give no empty words, so
// a blank line yields an empty list.
std::vector<std::string> splitWords(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

Json errorLine(int line, std::string_view message) {
  Json j;
  j["line"] = line;
  j["error"] = message;
  return j;
}

}  // namespace

// --- Context ----------------------------------------------------------------------------------------

Context::Context(int line, std::string_view text, std::vector<std::string> words)
    : line_(line), text_(text), words_(std::move(words)), args_(words_.begin() + 1, words_.end()) {}

// Works on the original text, not the split words, so inner spacing survives: for "echo  a  b",
// rest(0) is "a  b". Skipping past the last word gives an empty string, because the index stops at
// the text's length.
std::string Context::rest(std::size_t skip) const {
  // Skip the command word and `skip` arguments, then the blanks after them.
  std::size_t i = 0;
  for (std::size_t w = 0; w < skip + 1; ++w) {
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    while (i < text_.size() && text_[i] != ' ' && text_[i] != '\t') ++i;
  }
  while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
  return text_.substr(i);
}

// A missing or bad argument marks the line malformed and returns 0, which looks like a real value;
// callers must check isMalformed before using it.
double Context::number(std::size_t i) {
  double v = 0;
  if (i >= args_.size() || !parseNumber(args_[i], v)) {
    malformed("not a number: " + (i < args_.size() ? args_[i] : std::string("(missing)")));
    return 0;
  }
  return v;
}

// Accepts any spelling of a whole number, so "1e3" is 1000 and "4.5" is refused. It also returns 0
// if an earlier argument already made the line malformed.
long long Context::integer(std::size_t i) {
  double v = number(i);
  if (malformed_) return 0;
  if (v != std::floor(v)) {
    malformed("not a whole number: " + args_[i]);
    return 0;
  }
  return static_cast<long long>(v);
}

// One JSON line in the documented shape: a space after every ':' and ',' ({"echo": "hi"}).
std::string formatJson(const Json& j) {
  std::string out;
  // A std::function, because the writer calls itself for nested values and a plain lambda cannot
  // name itself.
  const std::function<void(const Json&)> write = [&](const Json& v) {
    if (v.is_object()) {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        // The key goes through Json to get its quotes and escapes.
        out += Json(it.key()).dump();
        out += ": ";
        write(it.value());
      }
      out += '}';
    } else if (v.is_array()) {
      out += '[';
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        write(v[i]);
      }
      out += ']';
    } else {
      out += v.dump();
    }
  };
  write(j);
  return out;
}

void Context::print(const Json& j) const { std::cout << formatJson(j) << '\n' << std::flush; }

// For a well-formed line that could not be carried out: it is printed among the normal output, may
// be reported more than once per line, and lets the script continue with a final status of 3.
void Context::error(std::string_view message) {
  failed_ = true;
  print(errorLine(line_, message));
}

// For a line that cannot be understood: it goes to standard error and ends the script with status
// 2. Only the first message is printed, so a handler that trips over two bad arguments reports
// one.
void Context::malformed(std::string_view message) {
  if (malformed_) return;
  malformed_ = true;
  std::cerr << formatJson(errorLine(line_, message)) << '\n' << std::flush;
}

// --- registration -----------------------------------------------------------------------------------

bool registerCommand(std::string name, CommandHandler handler) {
  // A later registration under the same name replaces the earlier one. The constant true result
  // gives static objects something to be initialised from.
  registry().commands[std::move(name)] = std::move(handler);
  return true;
}

bool registerDumpField(std::string name, int order, DumpProvider provider) {
  auto& fields = registry().fields;
  // Any earlier field of this name is removed first, so the last registration wins and a name
  // occurs once among the extension fields.
  std::erase_if(fields, [&](const Field& f) { return f.name == name; });
  fields.push_back(Field{std::move(name), order, std::move(provider)});
  return true;
}

bool registerNodeDescriber(NodeDescriber d) {
  registry().describers.push_back(std::move(d));
  return true;
}

bool registerPictureNamer(PictureNamer n) {
  registry().namers.push_back(std::move(n));
  return true;
}

bool registerStartupHook(StartupHook h) {
  registry().startup.push_back(std::move(h));
  return true;
}

bool registerShutdownHook(ShutdownHook h) {
  registry().shutdown.push_back(std::move(h));
  return true;
}

bool registerLifecycleHook(LifecycleHook h) {
  registry().lifecycle.push_back(std::move(h));
  return true;
}

bool registerRelaunchHook(RelaunchHook h) {
  registry().relaunch.push_back(std::move(h));
  return true;
}

// --- state and helpers ------------------------------------------------------------------------------

const Options& options() { return platform().options; }

eng::SimulatedClock& clock() { return platform().clock; }

// The clock moves before the step, so the game reads the time at the end of the frame it is
// computing. When the frame hook returns false the remaining frames are dropped, and `stopped`
// also makes runScript read no further lines until setUp clears it.
void runFrames(long long n) {
  eng::Director& d = eng::Director::instance();
  Platform& p = platform();
  for (long long i = 0; i < n && !p.stopped; ++i) {
    p.clock.advance(kFrame);
    d.step(kFrame);
    if (p.frameHook && !p.frameHook()) p.stopped = true;
  }
}

void setFrameHook(FrameHook hook) { platform().frameHook = std::move(hook); }

eng::RecordingAudio& recordingAudio() { return platform().audio; }
eng::RecordingBridge& recordingBridge() { return platform().bridge; }
eng::RecordingLog& recordingLog() { return platform().log; }
eng::RecordingAlert& recordingAlert() { return platform().alert; }

Json dumpState() {
  installBuiltinFields();
  return dump();
}

void queueTap(eng::Vec2 p) { eng::Director::instance().input().queueTap(p); }

std::string typeName(const eng::Node& node) {
  const char* mangled = typeid(node).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  // Drop namespaces (but not those inside template arguments).
  const std::size_t angle = name.find('<');
  // The search runs backwards from the first '<', so a::Foo<b::Bar> becomes Foo<b::Bar>. Without a
  // '<' the position is npos and the whole name is searched.
  const std::size_t colon = name.rfind("::", angle);
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

void forEachInDrawOrder(const std::function<void(const eng::Node&)>& fn) {
  if (const eng::Scene* scene = eng::Director::instance().getRunningScene()) visitDrawOrder(*scene, fn, false);
}

// A node's own name comes first; the picture's name counts only for nodes without one. Results are
// in draw order, so the last match is the one drawn on top, and the scene itself is never among
// them.
std::vector<const eng::Node*> findNamed(std::string_view name) {
  std::vector<const eng::Node*> out;
  forEachInDrawOrder([&](const eng::Node& n) {
    if (n.getName() == name || (n.getName().empty() && pictureOf(n) == name)) out.push_back(&n);
  });
  return out;
}

// A node's position is relative to its parent, so the parent does the conversion; a node without a
// parent already has its final position.
eng::Vec2 designPosition(const eng::Node& node) {
  const eng::Node* parent = node.getParent();
  return parent ? parent->convertToWorldSpace(node.getPosition()) : node.getPosition();
}

Json describeNode(const eng::Node& n) {
  Json j;
  j["type"] = typeName(n);
  j["tag"] = n.getTag();
  j["z"] = n.getLocalZOrder();
  j["visible"] = n.isVisible();
  // Describers write into the same object, so they can override the four keys above, but x, y,
  // scale and opacity are set afterwards and replace whatever a describer put there.
  for (const NodeDescriber& d : registry().describers) d(n, j);
  const eng::Vec2 p = designPosition(n);
  j["x"] = number2(p.x);
  j["y"] = number2(p.y);
  j["scale"] = number2(n.getScale());
  j["opacity"] = static_cast<int>(n.getOpacity());
  return j;
}

namespace {

// Returns 0 for success, blank lines and comments, 2 for a malformed line and 3 for one that
// failed while running.
int runOneLine(std::string_view text, int lineNo) {
  Registry& r = registry();
  std::vector<std::string> words = splitWords(text);
  if (words.empty() || words.front()[0] == '#') return 0;
  // The pointer stays valid even if the handler registers more commands, as loading the drawing
  // module does, because inserting into a std::map does not move its entries.
  const CommandHandler* handler = nullptr;
  if (auto it = r.commands.find(words.front()); it != r.commands.end()) handler = &it->second;
  else if (auto bt = r.builtins.find(words.front()); bt != r.builtins.end()) handler = &bt->second;
  // The words are moved away here, so both lookups have to come first.
  Context ctx(lineNo, text, std::move(words));
  if (!handler) {
    ctx.malformed("unknown command: " + ctx.command());
    return 2;
  }
  (*handler)(ctx);
  if (ctx.isMalformed()) return 2;
  return ctx.failed() ? 3 : 0;
}

// Opens the profile and installs it (the store keeps the values in memory when the file cannot be opened).
// The runner's own scratch profile is deleted at its end: it need only outlive the kills a script makes.
void openProfile(Platform& p) {
  p.store = eng::openSqliteSettingsStore(p.options.profilePath, &p.log,
                                         p.options.temporaryProfile ? eng::ProfileDurability::ProcessOnly
                                                                    : eng::ProfileDurability::PowerLoss);
  eng::installSettings(p.store.get());
}

// The phone's screen in design units, one frame every 1/60 s, and the one empty scene.
void startDirector(eng::Director& d) {
  // Frame and design size are equal, so the coordinates in a script are design units with no
  // scaling between them.
  d.setFrameSize({720.f, 1280.f});
  d.setDesignResolution({720.f, 1280.f}, eng::ResolutionPolicy::ExactFit);
  d.setAnimationInterval(kFrame);
  d.runWithScene(eng::make<eng::Scene>());
}

}  // namespace

int runScript(std::istream& in) {
  installBuiltins();
  std::string text;
  int lineNo = 0;
  int status = 0;
  while (!platform().stopped && std::getline(in, text)) {
    ++lineNo;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const int s = runOneLine(text, lineNo);
    // A malformed line stops the script at once, even after earlier errors. Status 3 is only
    // remembered: the remaining lines still run, and a later success does not clear it.
    if (s == 2) return 2;
    if (s == 3) status = 3;
  }
  return status;
}

// For callers that feed lines one at a time; they get each line's status and decide themselves
// whether to go on.
int runLine(std::string_view text, int lineNo) {
  if (registry().builtins.empty()) installBuiltins();
  return runOneLine(text, lineNo);
}

// Counts across restarts: 300 frames, a relaunch and 60 more give 360, so "t" and "frame" in the
// dump do not jump back.
std::uint64_t totalFrames() {
  return platform().framesBeforeRelaunch + eng::Director::instance().getFrameCount();
}

// Ends the running game as a kill would and starts it again on the same profile. The clock, the
// options and the recording services carry on unchanged.
void relaunch() {
  Platform& p = platform();
  eng::Director& d = eng::Director::instance();
  // From here on the old run is dead: whatever its teardown would still store goes to a store nobody reads.
  std::unique_ptr<eng::SettingsStore> sink = eng::makeMemorySettingsStore();
  eng::installSettings(sink.get());
  // Added before the Director is reset, while its counter still holds the old run's frames.
  p.framesBeforeRelaunch += d.getFrameCount();
  for (const ShutdownHook& h : registry().shutdown) h();
  d.reset();

  // The old store is closed before the same file is opened again. Until openProfile installs the
  // new one, the sink is what settings calls reach.
  p.store.reset();
  openProfile(p);
  // Relaunch hooks run between the two lives: the reopened profile can be read, but there is no
  // scene yet and no startup hook has run.
  for (const RelaunchHook& h : registry().relaunch) h();

  startDirector(d);
  for (const StartupHook& h : registry().startup) h();
}

void setUp(const Options& opts) {
  Platform& p = platform();
  p.options = opts;
  p.framesBeforeRelaunch = 0;
  p.stopped = false;
  // Scripts give the same result on any machine.
  setenv("TZ", "UTC", 1);
  tzset();

  if (p.options.profilePath.empty()) {
    std::string base = std::filesystem::temp_directory_path().string() + "/lumo-sim-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a null
    // character.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a temporary profile folder");
    p.tempDir = buf.data();
    p.options.profilePath = p.tempDir + "/profile.db";
    p.options.temporaryProfile = true;
  } else {
    p.options.temporaryProfile = false;
  }

  eng::FileUtils::instance().setResourceRoot(p.options.resourceDir);
  // The runner draws only when a screenshot asks: pictures are read for their size and decoded when drawn.
  eng::TextureCache::instance().setDecodeOnDemand(true);
  // The simulated clock starts at the machine's time and from then on moves only with frames or a
  // `clock` line.
  p.clock.set(eng::SystemClock().now());
  eng::installClock(&p.clock);
  eng::installAudio(&p.audio);
  eng::installLog(&p.log);
  eng::installAlert(&p.alert);
  eng::installBridge(&p.bridge);
  openProfile(p);

  eng::Director& d = eng::Director::instance();
  d.reset();
  startDirector(d);

  installBuiltinFields();
  // Startup hooks come last, when services, profile and the empty scene are all in place.
  for (const StartupHook& h : registry().startup) h();
}

// Shutdown hooks and the Director's reset run while the services are still installed. The services
// are reset before the store is destroyed, so none is left pointing at it, and the folder is
// deleted only after the store has closed its file.
void tearDown() {
  Platform& p = platform();
  for (const ShutdownHook& h : registry().shutdown) h();
  eng::Director::instance().reset();
  eng::resetServices();
  p.store.reset();
  if (!p.tempDir.empty()) {
    // With an error code a failed removal is ignored instead of thrown. Clearing the path keeps a
    // second call from deleting again, and a profile given by the user is never touched because
    // tempDir is then empty.
    std::error_code ec;
    std::filesystem::remove_all(p.tempDir, ec);
    p.tempDir.clear();
  }
}

}  // namespace sim
