// The random flow test's generator, rule checker and shrinker.
#include "hosts/sim/flow/flow.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/GameScreen/LumoHint.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Menus/AwardLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/Menus/PauseLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/core/director.h"
#include "engine/platform/clock.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "hosts/sim/ext/widget_commands.h"
#include "hosts/sim/sim.h"

namespace flow {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kClassic = LumoDataMgr::kModeClassic;
constexpr int kFailStatus = GameOverState::kStatus;
constexpr int kPassStatus = GamePassLevelState::kStatus;
constexpr int kRunningStatus = GameRunningState::kStatus;
constexpr int kFrozenLimitSeconds = 15;
constexpr double kCoinWindowSeconds = 2.0;

eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }

eng::Node* live(int tag) {
  eng::Scene* s = scene();
  if (!s) return nullptr;
  eng::Node* n = s->getChildByTag(tag);
  return n && !n->isDoomed() ? n : nullptr;
}

int countLive(const std::function<bool(const eng::Node&)>& match) {
  eng::Scene* s = scene();
  if (!s) return 0;
  int n = 0;
  for (const eng::Node* c : s->getChildren()) n += !c->isDoomed() && match(*c) ? 1 : 0;
  return n;
}

// What the checker reads of the game after a line.
struct Observation {
  std::uint64_t screen = 0;  // arrival number of the game screen, 0 when there is none
  int status = -1;           // board state, -1 without a board
  std::string grid;
  std::uint64_t starIds = 0;  // which star objects fill the cells (an undo makes new ones)
  bool ready = false, opening = true, levelEnded = false;
  std::size_t pending = 0;
  int moving = 0;
  int mode = 0, level = 0, score = 0;
  int coins = 0, coinsInMemory = 0;
  bool menu = false, pause = false, loading = false;
  bool failCounting = false;  // the fail dialog is up and its countdown runs
  bool failShown = false;     // the fail dialog is on screen
  bool hintShown = false;     // a bought hint shows its group
  bool winShown = false;      // the win dialog is on screen
  bool paused = false;        // the engine is paused (the app is in the background)
  std::string saved;          // "save_cur_stars" as a new launch would read it
  int failLv = 0, successLv = 0;  // the classic records in the store
  int lives = 0;
  double t = 0;
};

Observation observe() {
  Observation o;
  const eng::SettingsStore& store = eng::settings();
  o.t = static_cast<double>(sim::totalFrames()) * kFrame;
  o.paused = eng::Director::instance().isPaused();
  o.mode = getLumoDataMgr()->nowMode();
  LumoDataMgr* data = getLumoDataMgr();
  o.level = data->getLevel();
  o.score = data->getCurScore();
  o.coins = store.getInt("cur_money", 0);
  o.coinsInMemory = data->getCurMoney();
  o.saved = store.getText("save_cur_stars", "");
  o.failLv = store.getInt("fail_curlv", 0);
  o.successLv = store.getInt("success_lv", 0);
  o.lives = store.getInt("item_life_count", 0);
  o.menu = live(CenterLayer::kTag) != nullptr;
  o.pause = live(PauseLayer::kTag) != nullptr;
  o.loading = live(CenterLayer::kLoadingTag) != nullptr;
  if (auto* fail = dynamic_cast<GameFailLayer*>(live(GameFailLayer::kTag))) {
    o.failShown = fail->isVisible();
    o.failCounting = o.failShown && fail->IsCountdownRunning();
  }
  if (auto* win = dynamic_cast<GameWin*>(live(GameWin::kTag))) o.winShown = win->isVisible();
  if (auto* screen = dynamic_cast<LumoLayer*>(live(LumoLayer::kTag))) {
    o.screen = screen->arrivalOrder();
    o.hintShown = screen->getHint() && screen->getHint()->state() == LumoHint::State::Shown;
    if (Lumo* board = screen->getBoard()) {
      const LumoState* state = board->GetCurState();
      o.status = state ? state->GetStatus() : -1;
      o.grid = board->gridText();
      for (int r = 0; r < rules::kRows; ++r) {
        for (int c = 0; c < rules::kCols; ++c) {
          o.starIds = o.starIds * 1000003u ^ reinterpret_cast<std::uintptr_t>(board->starAt(r, c));
        }
      }
      o.ready = board->isReady();
      o.opening = board->isOpening();
      o.levelEnded = board->isLevelEnded();
      o.pending = board->pendingCount();
      o.moving = board->movingCount();
    }
  }
  return o;
}

// What a classic continue from the menu would bring back, read from the store as a new launch reads it.
enum class Record { None, Win, Board, Fail };

Record recordOnFile(const Observation& o) {
  if (o.successLv > 0) return Record::Win;
  if (!o.saved.empty()) return Record::Board;
  if (o.failLv > 0) return Record::Fail;
  return Record::None;
}

const char* recordName(Record r) {
  switch (r) {
    case Record::None: return "nothing";
    case Record::Win: return "the win dialog";
    case Record::Board: return "a saved board";
    case Record::Fail: return "the fail dialog";
  }
  return "?";
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// --- the checker ----------------------------------------------------------------------------------

namespace {

// Lines that only queue input for the next frame.
bool queuesInput(const std::string& line) {
  return startsWith(line, "press ") || startsWith(line, "cell ") || startsWith(line, "tap ") ||
         startsWith(line, "touch ") || startsWith(line, "key ") || line == "bridge pause";
}

// Lines that run frames, so that queued input takes effect.
bool runsFrames(const std::string& line) {
  double n = 0;
  if (std::sscanf(line.c_str(), "advance %lf", &n) == 1) return std::llround(n * 60.0) > 0;
  if (std::sscanf(line.c_str(), "frames %lf", &n) == 1) return n > 0;
  return false;
}

}  // namespace

struct Checker::State {
  bool started = false;  // nothing is checked before the first launch (store lines come before it)
  bool havePrev = false;
  Observation prev;
  int hook = 0;  // the frame hook that observes the game every frame; 0 when not installed
  // What takes effect in the frames of the current line: the input queued since frames last ran.
  std::vector<std::string> acted;
  std::vector<std::string> queued;
  std::optional<Fault> fault;
  std::size_t line = 0;
  // Coins taken and not yet matched by an effect: amount and the time by which the effect must show.
  struct Debt {
    int amount;
    double deadline;
  };
  std::vector<Debt> debts;
  double frozenFor = 0;  // unpaused seconds a board at rest in play has had no group
  // A classic result on record and not yet resolved.
  Record pending = Record::None;
  int pendingLevel = 0;

  bool did(const char* what) const { return std::find(acted.begin(), acted.end(), what) != acted.end(); }
  void fail(const char* rule, std::string detail) {
    if (!fault) fault = Fault{rule, std::move(detail), line};
  }
  void look(bool checkpoint);
};

Stats g_stats;

void Checker::State::look(bool checkpoint) {
  const Observation o = observe();
  if (!havePrev) {
    prev = o;
    havePrev = true;
  }
  const Observation& p = prev;
  if (o.screen != 0 && o.screen != p.screen) ++g_stats.screens;
  if (o.screen != 0 && o.status != p.status && o.status == kFailStatus) ++g_stats.fails;
  if (o.screen != 0 && o.status != p.status && o.status == kPassStatus) ++g_stats.wins;
  if (o.pause && !p.pause) ++g_stats.pauses;
  if (o.failShown && !p.failShown) ++g_stats.failDialogs;
  const bool sameScreen = o.screen != 0 && o.screen == p.screen;
  const double dt = o.t - p.t;

  // The board holds 100 cells of 0..5; so does a saved board.
  if (o.screen != 0 && o.status >= 0 && !rules::isBoardText(o.grid)) fail("grid", "the board reads \"" + o.grid + "\"");
  if (!o.saved.empty() && !rules::isBoardText(o.saved)) fail("grid", "the saved board reads \"" + o.saved + "\"");

  // Coins: never negative, the store and the player data agree.
  if (o.coins < 0) fail("coins", "the balance is " + std::to_string(o.coins));
  if (o.coins != o.coinsInMemory) {
    fail("coins", "stored " + std::to_string(o.coins) + " but the game holds " + std::to_string(o.coinsInMemory));
  }
  // Coins drop only for an effect that lands: a prop changes the board, a revive replays the level, a
  // hint shows its group.
  // (The board is back in its running state while the fail dialog waits.)
  const bool revived =
      o.screen != 0 && p.screen != 0 && o.screen != p.screen && (p.status == kFailStatus || p.failShown);
  if (revived) ++g_stats.revives;
  if (checkpoint) ++g_stats.restarts;
  // (An undo can put back the very colours a time-mode refill dealt, but never the same stars.)
  const bool boardChanged = sameScreen && (o.grid != p.grid || o.starIds != p.starIds);
  if (o.coins < p.coins && !checkpoint) debts.push_back({p.coins - o.coins, o.t + kCoinWindowSeconds});
  // A screen first seen in a frame that already moves its stars: the loading screen hands the screen over
  // after this checker has looked in that frame, so a reshuffle pressed at once is seen only under way.
  const bool arrivedMoving = o.screen != 0 && o.screen != p.screen && o.moving > 0;
  for (auto it = debts.begin(); it != debts.end();) {
    // Several props can be charged in one frame, so any landed effect accounts for a drop.
    const bool matched =
        boardChanged || arrivedMoving || revived || o.status == UseResetState::kStatus || o.hintShown;
    it = matched ? debts.erase(it) : it + 1;
  }
  for (const Debt& d : debts) {
    if (o.t > d.deadline) fail("coins", std::to_string(d.amount) + " coins went and nothing came of them");
  }

  // The score never drops while one screen plays one level (an undo takes its move's points back; a
  // failed level given up starts the next round at 0 under the leaving dialog).
  // An undo puts the board back in the same frame as it takes the points (however its button was hit).
  if (sameScreen && o.mode == p.mode && o.level == p.level && o.score < p.score && !boardChanged &&
      p.status != kFailStatus && !p.failShown) {
    fail("score", "the score fell from " + std::to_string(p.score) + " to " + std::to_string(o.score) +
                      " within level " + std::to_string(o.level));
  }

  // A board at rest in play has a group, or the level ends soon.
  const bool atRestWithoutGroup = o.status == kRunningStatus && o.ready && !o.opening && !o.levelEnded &&
                                  o.pending == 0 && o.moving == 0 && rules::isBoardText(o.grid) &&
                                  rules::noGroupLeft(rules::decodeGrid(o.grid));
  if (atRestWithoutGroup && sameScreen) {
    if (!o.paused && !o.pause) frozenFor += dt;
    if (frozenFor > kFrozenLimitSeconds) {
      fail("frozen", "a board at rest in play has had no group for " + std::to_string(static_cast<int>(frozenFor)) +
                         " s: " + o.grid);
    }
  } else {
    frozenFor = 0;
  }

  // Dialogs where they belong.
  const int screens = countLive([](const eng::Node& n) { return n.getTag() == LumoLayer::kTag; });
  if (screens > 1) fail("dialogs", std::to_string(screens) + " game screens at once");
  if (o.pause && o.menu) fail("dialogs", "a pause dialog over the main menu");
  if (!o.menu) {
    for (int tag : {CenterLayer::kExitTag, CenterLayer::kContinueTag, CenterLayer::kHelpTag, CenterLayer::kStatsTag,
                    CenterLayer::kDailyTag}) {
      if (live(tag)) fail("dialogs", "the menu's dialog (tag " + std::to_string(tag) + ") without the menu");
    }
  }
  if (countLive([](const eng::Node& n) { return dynamic_cast<const AwardLayer*>(&n) != nullptr; }) > 1) {
    fail("dialogs", "two sign-in calendars at once");
  }

  // A classic result on record survives pause, quit, background and restart until it is resolved: by a
  // revive, the next level, closing the fail dialog or a new game.
  const bool nextLevel = o.screen != 0 && p.screen != 0 && o.screen != p.screen && p.status == kPassStatus;
  // (Closing the fail dialog or taking the win's OK clears the record while the dialog shows, however the
  // button was hit.)
  const bool closedFail = p.failShown && p.failLv > 0 && o.failLv == 0;
  const bool tookWin = p.winShown && p.successLv > 0 && o.successLv == 0;
  // A new game chosen over the menu (the continue dialog's new game) discards what was on record, however
  // its button was hit, even in the frame the dialog opened.
  const bool newGame = p.menu && p.screen == 0 && (p.successLv > 0 || p.failLv > 0) && o.successLv == 0 &&
                       o.failLv == 0;
  if (revived || nextLevel || closedFail || tookWin || newGame || did("press btn_close") || did("press NewGame") ||
      did("press btn_ok")) {
    pending = Record::None;
  }
  if (o.mode == kClassic && o.screen != 0 && (o.status != p.status || o.screen != p.screen) &&
      (o.status == kFailStatus || o.status == kPassStatus)) {
    pending = o.status == kFailStatus ? Record::Fail : Record::Win;
    pendingLevel = o.level;
  }
  // Where the player or the platform can act on it: a new launch, the background (a phone may end the app
  // there), and the main menu with no game on screen.
  if (pending != Record::None && (checkpoint || o.paused || (o.menu && o.screen == 0))) {
    const Record onFile = recordOnFile(o);
    const int level = pending == Record::Fail ? o.failLv : o.successLv;
    if (onFile != pending || level != pendingLevel) {
      fail("record", std::string("a ") + (pending == Record::Fail ? "fail" : "win") + " at level " +
                         std::to_string(pendingLevel) + " is on record, but a continue now brings back " +
                         recordName(onFile) + " (level " + std::to_string(level) + ")");
    }
  }
  prev = o;
}

Checker::Checker() : s_(new State) {}

Checker::~Checker() {
  if (s_->hook) eng::Director::instance().removeFrameHook(s_->hook);
  delete s_;
}

void Checker::before(const std::string& line, std::size_t index) {
  State& s = *s_;
  s.line = index;
  // A phone delivers no touches or keys to an app in the background (a shrunk script might try).
  if (queuesInput(line) && line != "bridge pause" && s.started && eng::Director::instance().isPaused()) {
    s.fail("script", "input while the app is in the background: " + line);
  }
  if (queuesInput(line)) {
    s.queued.push_back(line);
    s.acted.clear();
    return;
  }
  s.acted = runsFrames(line) ? std::move(s.queued) : std::vector<std::string>{};
  if (runsFrames(line) || startsWith(line, "restart")) s.queued.clear();  // delivered, or lost with the run
  s.acted.push_back(line);
  if (s.started && !s.hook) {
    State* state = &s;
    s.hook = eng::Director::instance().addFrameHook([state] { state->look(false); });
  }
}

std::optional<Fault> Checker::after(const std::string& line, std::size_t index) {
  State& s = *s_;
  s.line = index;
  const bool launch = line == "start" || startsWith(line, "restart");
  if (!s.started) {
    if (!launch) return std::nullopt;
    s.started = true;
  }
  if (startsWith(line, "restart")) s.hook = 0;  // the relaunch took the frame hooks with the old Director state
  if (!s.hook) {
    State* state = &s;
    s.hook = eng::Director::instance().addFrameHook([state] { state->look(false); });
  }
  // Lines that change things without running a frame (launches, background, clock) are looked at here.
  if (!runsFrames(line) && !queuesInput(line)) s.look(startsWith(line, "restart"));
  return s.fault;
}

// --- running scripts --------------------------------------------------------------------------------

namespace {

unsigned short g_randomStart[3];
bool g_randomSaved = false;

// Every run starts the game's generator where a new process starts it.
void restoreRandomStart() {
  if (!g_randomSaved) {
    unsigned short probe[3] = {0, 0, 0};
    unsigned short* old = seed48(probe);
    std::copy(old, old + 3, g_randomStart);
    g_randomSaved = true;
  }
  seed48(g_randomStart);
}

bool g_runnerUp = false;

}  // namespace

void freshRunner() {
  static const sim::Options base = [] {
    sim::Options o;
    o.resourceDir = LUMO_RESOURCE_DIR;
    o.scriptPath = "-";
    return o;
  }();
  if (g_runnerUp) sim::tearDown();
  restoreRandomStart();
  sim::setUp(base);
  g_runnerUp = true;
  // The game's process-wide state (player data, singletons) as a new process has it.
  sim::relaunch();
}

const Stats& stats() { return g_stats; }

RunResult runChecked(const std::vector<std::string>& lines, const std::string& skipRule) {
  freshRunner();
  Checker checker;
  RunResult r;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    checker.before(lines[i], i);
    if (sim::runLine(lines[i], static_cast<int>(i + 1)) == 2) {
      r.fault = Fault{"script", "line " + std::to_string(i + 1) + " is malformed: " + lines[i], i};
      break;
    }
    std::optional<Fault> f = checker.after(lines[i], i);
    if (f && f->rule != skipRule) {
      r.fault = std::move(f);
      break;
    }
  }
  r.simulatedSeconds = static_cast<double>(sim::totalFrames()) * kFrame;
  return r;
}

// --- the generator ----------------------------------------------------------------------------------

namespace {

// The names `press` answers to for every button a player could hit now, topmost last.
std::vector<std::string> offeredButtons() {
  std::vector<std::string> out;
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    for (eng::Node* c : n->getChildren()) {
      if (c->isDoomed() || !c->isVisible()) continue;
      if (auto* b = dynamic_cast<eng::Button*>(c)) {
        if (b->isEnabled() && b->isRunning()) {
          const std::string name = b->getName().empty() ? b->getNormalImage() : b->getName();
          if (!name.empty() && name.find(' ') == std::string::npos) out.push_back(name);
        }
      }
      walk(c);
    }
  };
  if (eng::Scene* s = scene()) walk(s);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string clockLine(std::int64_t epoch) {
  const std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  gmtime_r(&t, &tm);  // the runner's local time is UTC
  char buf[40];
  std::strftime(buf, sizeof buf, "clock %Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  // The opening lines: a date (some near midnight or New Year), a starting purse, the launch.
  std::vector<std::string> opening() {
    std::vector<std::string> out;
    static const char* const kStarts[] = {"2026-03-10 10:00:00", "2026-12-31 23:58:30", "2027-01-01 00:00:05",
                                          "2026-06-15 23:59:40", "2026-02-28 12:00:00"};
    out.push_back(std::string("clock ") + kStarts[pick(std::size(kStarts))]);
    const int coins = std::array<int, 5>{0, 4, 5, 12, 60}[pick(5)];
    if (coins) out.push_back("store int cur_money " + std::to_string(coins));
    if (chance(0.3)) out.push_back("store int item_life_count 1");
    if (chance(0.3)) out.push_back("store int hammer_count " + std::to_string(pick(3)));
    // A launch that reads the purse just stored, as the app reads its profile.
    out.push_back("restart");
    return out;
  }

  // The next line, chosen from what the game shows now. Input is mostly followed by time for it to take
  // effect (a tap waits for the next frame), sometimes by more input in the same frame.
  std::string next() {
    std::string line = choose();
    const bool input = startsWith(line, "cell ") || startsWith(line, "press ") || startsWith(line, "tap ") ||
                       startsWith(line, "key ");
    if (input) pendingInput_ = true;
    if (line == "restart") held_ = false;  // the finger goes with the app
    return line;
  }

 private:
  std::string choose() {
    // A finger held on a button (a long press) is lifted, moved off first or taken away by the system some
    // lines later.
    if (held_ && --heldFor_ <= 0) {
      held_ = false;
      if (chance(0.1)) return touchLine("cancel", heldAt_);
      if (chance(0.25)) {
        heldAt_ = {heldAt_.x + static_cast<float>(pick(121)) - 60.f, heldAt_.y + static_cast<float>(pick(121)) - 60.f};
      }
      return touchLine("up", heldAt_);
    }
    if (pendingInput_ && chance(0.8)) {
      pendingInput_ = false;
      return advance(chance(0.7) ? 0.2 + uniform() * 1.3 : pickDuration());
    }
    pendingInput_ = false;
    if (background_) {
      // The app is in the background: time passes, the clock may jump, the phone may end the app.
      const double r = uniform();
      if (r < 0.35) return advance(pickDuration());
      if (r < 0.40) return "bridge pause";  // the platform's pause request as the app goes away
      if (r < 0.45) return jumpClock();
      if (r < 0.55) {
        background_ = false;
        return "restart";
      }
      background_ = false;
      return "foreground";
    }
    auto* screen = dynamic_cast<LumoLayer*>(live(LumoLayer::kTag));
    const bool inPlay = screen && screen->getBoard() && screen->getBoard()->isReady() &&
                        !live(PauseLayer::kTag) && screen->GetCurStaus() &&
                        screen->GetCurStaus()->GetStatus() == kRunningStatus;
    if (inPlay && chance(0.55)) return cellLine();
    const bool game = screen != nullptr;
    const double r = uniform();
    if (r < 0.30) return advance(pickDuration());
    if (r < 0.33) return "frames " + std::to_string(1 + pick(3));
    if (game && r < 0.50) return cellLine();
    if (r < 0.80) {
      std::vector<std::string> buttons = offeredButtons();
      // Most of the time the player gets on with the game: back to it from the pause dialog, into one
      // from the menu.
      for (const char* likely : {"next", "jingdianmoshi", "shijianmoshi", "ContinueGame"}) {
        if (std::find(buttons.begin(), buttons.end(), likely) != buttons.end() && chance(0.5)) {
          return std::string("press ") + likely;
        }
      }
      if (!buttons.empty()) return "press " + buttons[pick(buttons.size())];
      return advance(0.5);
    }
    if (r < 0.83) return "tap " + std::to_string(pick(721)) + " " + std::to_string(pick(1281));
    // Keyboard play: the cursor over the board, Tab and Enter over buttons, the hint, undo, pause and music keys.
    static const char* const kKeys[] = {"tab", "tab", "enter", "enter", "space", "left", "right", "up", "down",
                                        "w", "a", "s", "d", "h", "u", "p", "m", "escape"};
    if (r < 0.845) return std::string("key ") + kKeys[pick(std::size(kKeys))];
    if (r < 0.85 && !held_) {
      const std::vector<std::string> buttons = offeredButtons();
      eng::Button* b = buttons.empty() ? nullptr : simext::findPressTarget(scene(), buttons[pick(buttons.size())]);
      if (b) {
        held_ = true;
        heldAt_ = simext::pressPoint(*b);
        heldFor_ = 1 + static_cast<int>(pick(8));
        return touchLine("down", heldAt_);
      }
    }
    if (r < 0.875) return "key back";
    if (r < 0.90) return "bridge pause";
    if (r < 0.925) {
      // The system takes a held finger away as the app goes to the background.
      if (held_) {
        held_ = false;
        return touchLine("cancel", heldAt_);
      }
      background_ = true;
      return "background";
    }
    if (r < 0.955) return jumpClock();
    if (r < 0.96) return "restart";
    return advance(5 + uniform() * 25);
  }

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
  bool chance(double p) { return uniform() < p; }

  double pickDuration() {
    const double r = uniform();
    if (r < 0.4) return 0.05 + uniform() * 0.5;
    if (r < 0.8) return 0.5 + uniform() * 2.5;
    if (r < 0.95) return 3 + uniform() * 7;
    return 10 + uniform() * 50;
  }
  static std::string advance(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "advance %.2f", seconds);
    return buf;
  }
  std::string jumpClock() {
    static const std::int64_t kJumps[] = {30, 600, 3600, 6 * 3600, 86400, 86400 + 3600, 2 * 86400, -3600, -86400};
    const std::int64_t now = sim::clock().now().seconds;
    std::int64_t to = now + kJumps[pick(std::size(kJumps))];
    // Sometimes just before midnight, so that the day turns under whatever is open.
    if (chance(0.25)) to = (now / 86400) * 86400 + 86400 - 5;
    return clockLine(to);
  }
  // A cell tap: mostly on a star of a group, often of the largest one, so that levels get played to an end
  // and passed as well as failed.
  std::string cellLine() {
    auto* screen = dynamic_cast<LumoLayer*>(live(LumoLayer::kTag));
    std::vector<std::pair<int, int>> grouped;
    std::pair<int, int> largest{0, 0};
    std::size_t largestSize = 0;
    if (screen && screen->getBoard()) {
      const std::string text = screen->getBoard()->gridText();
      if (rules::isBoardText(text)) {
        const rules::Grid g = rules::decodeGrid(text);
        for (int r = 0; r < rules::kRows; ++r) {
          for (int c = 0; c < rules::kCols; ++c) {
            if (g[r][c] == 0) continue;
            const std::size_t n = rules::findGroup(g, r, c).size();
            if (n < 2) continue;
            grouped.emplace_back(r, c);
            if (n > largestSize) {
              largestSize = n;
              largest = {r, c};
            }
          }
        }
      }
    }
    const double r = uniform();
    std::pair<int, int> at{static_cast<int>(pick(10)), static_cast<int>(pick(10))};
    if (!grouped.empty() && r < 0.7) {
      at = largest;
    } else if (!grouped.empty() && r < 0.9) {
      at = grouped[pick(grouped.size())];
    }
    return "cell " + std::to_string(at.first) + " " + std::to_string(at.second);
  }

  static std::string touchLine(const char* phase, eng::Vec2 p) {
    return std::string("touch ") + phase + " " + std::to_string(std::lround(p.x)) + " " +
           std::to_string(std::lround(p.y));
  }

  std::mt19937_64 rng_;
  bool background_ = false;
  bool pendingInput_ = false;
  bool held_ = false;  // a touch is down (a long press) and not yet lifted
  eng::Vec2 heldAt_;
  int heldFor_ = 0;
};

}  // namespace

RunResult runRandom(std::uint64_t seed, double budgetSeconds, std::vector<std::string>& lines) {
  freshRunner();
  Generator gen(seed);
  Checker checker;
  RunResult r;
  lines = gen.opening();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    checker.before(lines[i], i);
    sim::runLine(lines[i], static_cast<int>(i + 1));
    if ((r.fault = checker.after(lines[i], i))) break;
  }
  while (!r.fault && static_cast<double>(sim::totalFrames()) * kFrame < budgetSeconds) {
    lines.push_back(gen.next());
    const std::size_t i = lines.size() - 1;
    checker.before(lines[i], i);
    sim::runLine(lines[i], static_cast<int>(i + 1));
    r.fault = checker.after(lines[i], i);
  }
  r.simulatedSeconds = static_cast<double>(sim::totalFrames()) * kFrame;
  return r;
}

// --- shrinking ----------------------------------------------------------------------------------------

std::vector<std::string> shrink(std::vector<std::string> lines, const std::string& rule, double wallSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration<double>(wallSeconds);
  auto stillFails = [&](const std::vector<std::string>& candidate) {
    RunResult r = runChecked(candidate);
    return r.fault && r.fault->rule == rule;
  };
  // Nothing after the breaking line matters.
  if (RunResult r = runChecked(lines); r.fault && r.fault->rule == rule) lines.resize(r.fault->line + 1);
  // Delta debugging over lines: drop ever smaller chunks while the rule still breaks.
  std::size_t chunk = std::max<std::size_t>(1, lines.size() / 2);
  while (Clock::now() < until) {
    bool removed = false;
    for (std::size_t start = 0; start < lines.size() && Clock::now() < until;) {
      std::vector<std::string> candidate;
      candidate.reserve(lines.size());
      candidate.insert(candidate.end(), lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(start));
      const std::size_t end = std::min(lines.size(), start + chunk);
      candidate.insert(candidate.end(), lines.begin() + static_cast<std::ptrdiff_t>(end), lines.end());
      // The opening clock stays: without it the run would start at the real time and play another game.
      const bool keepsClock = lines.empty() || !startsWith(lines[0], "clock ") ||
                              (!candidate.empty() && candidate[0] == lines[0]);
      if (!candidate.empty() && keepsClock && stillFails(candidate)) {
        lines = std::move(candidate);
        removed = true;
      } else {
        start += chunk;
      }
    }
    if (chunk == 1 && !removed) break;
    if (!removed) chunk = std::max<std::size_t>(1, chunk / 2);
  }
  // Long waits shortened where the rule still breaks.
  for (std::size_t i = 0; i < lines.size() && Clock::now() < until; ++i) {
    double secs = 0;
    if (std::sscanf(lines[i].c_str(), "advance %lf", &secs) != 1 || secs <= 0.5) continue;
    std::vector<std::string> candidate = lines;
    char buf[32];
    std::snprintf(buf, sizeof buf, "advance %.2f", secs / 2);
    candidate[i] = buf;
    if (stillFails(candidate)) {
      lines = std::move(candidate);
      --i;  // try halving the same wait again
    }
  }
  return lines;
}

}  // namespace flow
