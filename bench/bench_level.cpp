// Whole classic levels as a player plays them, headless: the opening, taps on the largest group until the
// level is won, the leftovers bursting, the bonus panel and the win dialog sliding in. Reports the worst
// frame and the 99th percentile of the frame step, the heap allocations of the frames (counted by a
// replaced allocator), and how much faster than real time the level runs. The profile has played a level
// before the measured ones (a settings store's first write of a key makes its entry once in its life).
//
// The levels are dealt at a fixed set of clocks (the board's colours and its opening pattern come from the
// clock), chosen so that every opening pattern plays. BM_PlayClassicLevel/i/s plays level i alone;
// BM_PlayClassicLevels/s plays all of them in each iteration. The profile is kept in memory (s = 0), or in
// the game's own SQLite profile on disk (s = 1, 2), whose writes are committed in the frame that makes them.
// s = 1 plays as fast as the machine can, so the profile's checkpointer (which folds the log into the file
// half a second after a change) hardly ever runs between two frames; s = 2 lets it fold at a player's pace:
// every half second of the game's clock that changed a value, the profile is synced outside the timed frames,
// as the checkpointer would have done by then in real play.
//
// Frame attribution: with LUMO_FRAME_TABLE=<file>, BM_PlayClassicLevel/i/s appends to <file> every frame
// of level i whose median time over the iterations is at least LUMO_FRAME_TABLE_US (default 20) or whose
// worst (processor or wall time) is above 50 us, with what happened in it (a tap, the removal's steps,
// sparks starting and ending, state changes, the level's end, the win dialog).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/particle_system.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/level_player.h"

namespace {

// The clocks the levels are dealt at: between them they open with each of the nine patterns.
constexpr long kLevelClocks[] = {1798000000, 1798000001, 1798000002, 1798000003, 1798000004, 1798000007, 1798000008, 1798000012, 1798000014, 1798000015, 1798000017, 1798000019, 1798000020, 1798000024, 1798000032};
constexpr int kLevels = static_cast<int>(std::size(kLevelClocks));
constexpr double kFrameBudget = 50e-6;

// The player's profile: in memory, or a SQLite file in a folder of its own that goes with it.
class Profile {
 public:
  explicit Profile(bool onDisk) {
    if (onDisk) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
      if (mkdtemp(tmpl.data())) {
        dir_ = tmpl;
        store_ = eng::openSqliteSettingsStore(dir_ + "/profile.db", nullptr);
      }
    }
    if (!store_) store_ = eng::makeMemorySettingsStore();
  }
  ~Profile() {
    store_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  eng::SettingsStore& store() { return *store_; }

 private:
  std::string dir_;
  std::unique_ptr<eng::SettingsStore> store_;
};

struct Env {
  Env(eng::SettingsStore& store, long clockSeconds) {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    eng::installSettings(&store);
    eng::installAudio(&audio);
    clock.set({clockSeconds, 0});
    eng::installClock(&clock);
    // Game logic only: pictures are decoded by what draws them (nothing here), as in the headless runner.
    eng::TextureCache::instance().setDecodeOnDemand(true);
    LumoDataMgr::ResetForTests();
    if (getGameStringData()->GetWeightsVec()->empty()) getGameStringData()->LoadConf();
    eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
  }
  ~Env() {
    eng::TextureCache::instance().setDecodeOnDemand(false);
    eng::Director::instance().reset();
    eng::resetServices();
  }
  eng::NullAudio audio;
  eng::SimulatedClock clock;
};

// This thread's processor time: unlike the wall clock it leaves out the time other programs of a busy
// machine took from it.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What the attribution table says about a frame, read from the board before and after its step.
struct Observed {
  int status = -1;
  std::size_t pending = 0;
  bool opening = false;
  bool ended = false;
  bool dialog = false;
  int stars = 0;
  std::size_t idleSparks = 0;
};

Observed observe(const Lumo& board, const eng::Node& win) {
  Observed o;
  o.status = board.curStatus();
  o.pending = board.pendingCount();
  o.opening = board.isOpening();
  o.ended = board.isLevelEnded();
  o.dialog = win.isVisible();
  o.stars = board.getLeftStarNum();
  o.idleSparks = eng::ParticleCache::instance().idleCount("spark.plist");
  return o;
}

std::string describe(bool tapped, const Observed& a, const Observed& b) {
  std::string s;
  auto add = [&s](const std::string& part) { s += (s.empty() ? "" : ", ") + part; };
  if (tapped) add("tap");
  if (a.status != b.status) add("state " + std::to_string(a.status) + "->" + std::to_string(b.status));
  if (a.pending != b.pending) add("removal queue " + std::to_string(a.pending) + "->" + std::to_string(b.pending));
  if (a.stars != b.stars) add("stars " + std::to_string(a.stars) + "->" + std::to_string(b.stars));
  if (a.opening != b.opening) add(b.opening ? "opening starts" : "opening ends");
  if (!a.ended && b.ended) add("level end");
  if (!a.dialog && b.dialog) add("win dialog");
  if (b.idleSparks < a.idleSparks) add("sparks +" + std::to_string(a.idleSparks - b.idleSparks));
  if (b.idleSparks > a.idleSparks) add("sparks -" + std::to_string(b.idleSparks - a.idleSparks));
  return s;
}

struct LevelRun {
  std::vector<double> frameSeconds;
  std::vector<double> frameCpuSeconds;
  std::vector<std::string> labels;  // filled when asked for
  long allocations = 0;
  double wallSeconds = 0.0;
  bool won = false;
  int pattern = -1;
};

// Steps the frame that LUMO_PROFILE_FRAME=<level clock>:<frame> names, so that a profiler can collect it
// alone (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*profiledStep*').
[[gnu::noinline]] void profiledStep(eng::Director& d) { d.step(1.0 / 60.0); }

struct ProfiledFrame {
  long clock = -1;
  int frame = -1;
};

ProfiledFrame profiledFrame() {
  ProfiledFrame p;
  if (const char* text = std::getenv("LUMO_PROFILE_FRAME")) std::sscanf(text, "%ld:%d", &p.clock, &p.frame);
  return p;
}

// One level from the game screen's start to 2 s after the win dialog appears.
void playLevel(eng::SettingsStore& store, long clockSeconds, bool paced, bool label, LevelRun& run) {
  Env env(store, clockSeconds);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeClassic);
  eng::Node* win = eng::Director::instance().getRunningScene()->getChildByTag(GameWin::kTag);
  if (!screen || !win) return;
  Lumo* board = screen->getBoard();
  eng::Director& d = eng::Director::instance();
  static const ProfiledFrame profiled = profiledFrame();
  int after = -1;
  std::uint64_t folded = store.revision();
  for (int frame = 0; frame < 60 * 300 && after != 0; ++frame) {
    if (paced && frame % 30 == 0 && store.revision() != folded) {
      store.sync();
      folded = store.revision();
    }
    const bool tapped = !win->isVisible() && level_player::tapLargestGroup(*board);
    env.clock.advance(1.0 / 60.0);
    Observed seen;
    if (label) seen = observe(*board, *win);
    const long before = alloc_count::allocations.load();
    alloc_count::counting = true;
    const double c0 = threadSeconds();
    const auto t0 = Clock::now();
    if (profiled.clock == clockSeconds && profiled.frame == frame)
      profiledStep(d);
    else
      d.step(1.0 / 60.0);
    const auto t1 = Clock::now();
    const double cpu = threadSeconds() - c0;
    alloc_count::counting = false;
    run.allocations += alloc_count::allocations.load() - before;
    run.frameCpuSeconds.push_back(cpu);
    run.frameSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    if (label) run.labels.push_back(describe(tapped, seen, observe(*board, *win)));
    if (after < 0 && win->isVisible()) after = 120;
    if (after > 0) --after;
  }
  run.won = win->isVisible();
  run.pattern = board->getOpeningPattern();
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
}

double at(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  return v[i];
}

// Frames timed over a run of iterations, and the figures reported from them.
struct Frames {
  std::vector<double> wall, cpu;
  long allocations = 0;
  double wallSeconds = 0.0, simulated = 0.0;
  long levels = 0;
  long framesOverBudget = 0;
  // Each level's frames by iteration (a level plays the same frames every time), for the frames' medians.
  std::vector<std::vector<std::vector<double>>> byLevel = std::vector<std::vector<std::vector<double>>>(kLevels);

  void add(const LevelRun& run, int level) {
    byLevel[static_cast<std::size_t>(level)].push_back(run.frameCpuSeconds);
    wall.insert(wall.end(), run.frameSeconds.begin(), run.frameSeconds.end());
    cpu.insert(cpu.end(), run.frameCpuSeconds.begin(), run.frameCpuSeconds.end());
    for (double c : run.frameCpuSeconds) framesOverBudget += c > kFrameBudget ? 1 : 0;
    allocations += run.allocations;
    wallSeconds += run.wallSeconds;
    simulated += static_cast<double>(run.frameSeconds.size()) / 60.0;
    ++levels;
  }

  void report(benchmark::State& state) const {
    if (cpu.empty()) return;
    const double n = static_cast<double>(levels);
    state.counters["worst_frame_us"] = at(wall, 1.0) * 1e6;
    state.counters["p99_frame_us"] = at(wall, 0.99) * 1e6;
    state.counters["worst_frame_cpu_us"] = at(cpu, 1.0) * 1e6;
    state.counters["p99_frame_cpu_us"] = at(cpu, 0.99) * 1e6;
    state.counters["frames_per_level"] = static_cast<double>(cpu.size()) / n;
    state.counters["frames_over_50us_per_level"] = static_cast<double>(framesOverBudget) / n;
    state.counters["allocs_per_level"] = static_cast<double>(allocations) / n;
    state.counters["x_real_time"] = simulated / wallSeconds;  // the levels alone, from the screen's build on
    // Each frame's median over the iterations: what the frame itself costs, with little of the machine's
    // passing noise. Its worst and 99th percentile over every frame of the levels played.
    std::vector<double> medians;
    for (const auto& runs : byLevel) {
      if (runs.empty()) continue;
      std::size_t frames = runs.front().size();
      for (const auto& r : runs) frames = std::min(frames, r.size());
      std::vector<double> one(runs.size());
      for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t i = 0; i < runs.size(); ++i) one[i] = runs[i][f];
        medians.push_back(at(one, 0.5));
      }
    }
    state.counters["worst_median_frame_cpu_us"] = at(medians, 1.0) * 1e6;
    state.counters["p99_median_frame_cpu_us"] = at(medians, 0.99) * 1e6;
  }
};

// Every frame of one level whose median is at least `floor` (or whose worst is over the budget), with the
// median, the worst and what happened in it.
void writeFrameTable(const char* path, int level, int pattern, const std::vector<LevelRun>& runs) {
  std::FILE* out = std::fopen(path, "a");
  if (!out || runs.empty()) {
    if (out) std::fclose(out);
    return;
  }
  const char* floorText = std::getenv("LUMO_FRAME_TABLE_US");
  const double floor = (floorText ? std::atof(floorText) : 20.0) * 1e-6;
  std::size_t frames = runs.front().frameCpuSeconds.size();
  for (const LevelRun& r : runs) frames = std::min(frames, r.frameCpuSeconds.size());
  std::fprintf(out,
               "# level %d (pattern %d): %zu frames, %zu runs; frame, median us, worst us (thread CPU), worst us "
               "(wall), what\n",
               level, pattern, frames, runs.size());
  for (std::size_t f = 0; f < frames; ++f) {
    std::vector<double> cpu;
    double worstWall = 0.0;
    for (const LevelRun& r : runs) {
      cpu.push_back(r.frameCpuSeconds[f]);
      worstWall = std::max(worstWall, r.frameSeconds[f]);
    }
    const double median = at(cpu, 0.5), worst = at(cpu, 1.0);
    if (median < floor && worst <= kFrameBudget && worstWall <= kFrameBudget) continue;
    std::fprintf(out, "%d %5zu %7.1f %7.1f %9.1f  %s\n", level, f, median * 1e6, worst * 1e6, worstWall * 1e6,
                 runs.front().labels[f].c_str());
  }
  std::fclose(out);
}

void BM_PlayClassicLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const char* table = std::getenv("LUMO_FRAME_TABLE");
  Profile profile(state.range(1) != 0);
  const bool paced = state.range(1) == 2;
  eng::SettingsStore* store = &profile.store();
  LevelRun first;
  playLevel(*store, kLevelClocks[0] - 3600, paced, false, first);  // the profile's first level
  Frames frames;
  std::vector<LevelRun> kept;
  int pattern = -1;
  for (auto _ : state) {
    LevelRun run;
    playLevel(*store, kLevelClocks[level], paced, table != nullptr, run);
    if (!run.won) {
      state.SkipWithError("the level was not won");
      break;
    }
    frames.add(run, level);
    pattern = run.pattern;
    if (table) kept.push_back(std::move(run));
  }
  frames.report(state);
  state.counters["pattern"] = pattern;
  if (table) writeFrameTable(table, level, pattern, kept);
}
// With a frame table every level plays the same number of times (LUMO_FRAME_TABLE_RUNS, default 30), so
// that the table is written once per level.
void tableRuns(benchmark::internal::Benchmark* b) {
  if (!std::getenv("LUMO_FRAME_TABLE")) return;
  const char* runs = std::getenv("LUMO_FRAME_TABLE_RUNS");
  b->Iterations(runs ? std::max(1, std::atoi(runs)) : 30);
}
BENCHMARK(BM_PlayClassicLevel)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kLevels - 1, 1), {0, 1, 2}})
    ->Apply(tableRuns)
    ->Unit(benchmark::kMillisecond);

void BM_PlayClassicLevels(benchmark::State& state) {
  Profile profile(state.range(0) != 0);
  const bool paced = state.range(0) == 2;
  eng::SettingsStore* store = &profile.store();
  LevelRun first;
  playLevel(*store, kLevelClocks[0] - 3600, paced, false, first);
  Frames frames;
  for (auto _ : state) {
    for (int level = 0; level < kLevels; ++level) {
      LevelRun run;
      playLevel(*store, kLevelClocks[level], paced, false, run);
      if (!run.won) {
        state.SkipWithError("a level was not won");
        return;
      }
      frames.add(run, level);
    }
  }
  frames.report(state);
}
BENCHMARK(BM_PlayClassicLevels)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

// The machine's own share of a frame's time: a fixed piece of work of about a busy frame's length (no
// memory, no calls), timed as often as the levels above have frames. Its worst and 99th percentile show
// how much a frame's figures can grow through no fault of the game (interrupts, the host taking the
// processor from a virtual machine).
void BM_FixedWorkFrames(benchmark::State& state) {
  const long rounds = state.range(0);
  std::vector<double> cpu;
  cpu.reserve(30000);
  std::uint64_t x = 88172645463325252ull;
  for (auto _ : state) {
    for (int f = 0; f < 1400 * kLevels; ++f) {
      const double c0 = threadSeconds();
      for (long i = 0; i < rounds; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
      }
      benchmark::DoNotOptimize(x);
      cpu.push_back(threadSeconds() - c0);
    }
  }
  state.counters["median_frame_cpu_us"] = at(cpu, 0.5) * 1e6;
  state.counters["p99_frame_cpu_us"] = at(cpu, 0.99) * 1e6;
  state.counters["worst_frame_cpu_us"] = at(cpu, 1.0) * 1e6;
  state.counters["frames_over_50us_per_level"] =
      static_cast<double>(std::count_if(cpu.begin(), cpu.end(), [](double c) { return c > kFrameBudget; })) /
      static_cast<double>(state.iterations() * kLevels);
}
BENCHMARK(BM_FixedWorkFrames)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
