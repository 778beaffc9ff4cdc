// A whole classic level as a player plays it, headless: the opening, taps on the largest group until the
// level is won, the leftovers bursting, the bonus panel and the win dialog sliding in. Reports the worst
// frame and the 99th percentile of the frame step, the heap allocations of the frames (counted by a
// replaced allocator), and how much faster than real time the level runs. The profile has played a level
// before the measured ones (a settings store's first write of a key makes its entry once in its life).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

#include <chrono>
#include <memory>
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
#include "tests/support/counting_allocator.h"
#include "tests/support/level_player.h"

namespace {

struct Env {
  explicit Env(eng::SettingsStore& store) {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    eng::installSettings(&store);
    eng::installAudio(&audio);
    clock.set({1798000000, 0});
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

struct LevelRun {
  std::vector<double> frameSeconds;
  std::vector<double> frameCpuSeconds;
  long allocations = 0;
  double wallSeconds = 0.0;
  bool won = false;
};

// One level from the game screen's start to 2 s after the win dialog appears.
void playLevel(eng::SettingsStore& store, LevelRun& run) {
  Env env(store);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeClassic);
  eng::Node* win = eng::Director::instance().getRunningScene()->getChildByTag(GameWin::kTag);
  if (!screen || !win) return;
  Lumo* board = screen->getBoard();
  eng::Director& d = eng::Director::instance();
  int after = -1;
  for (int frame = 0; frame < 60 * 300 && after != 0; ++frame) {
    if (!win->isVisible()) level_player::tapLargestGroup(*board);
    env.clock.advance(1.0 / 60.0);
    const long before = alloc_count::allocations.load();
    alloc_count::counting = true;
    const double c0 = threadSeconds();
    const auto t0 = Clock::now();
    d.step(1.0 / 60.0);
    const auto t1 = Clock::now();
    const double cpu = threadSeconds() - c0;
    alloc_count::counting = false;
    run.allocations += alloc_count::allocations.load() - before;
    run.frameCpuSeconds.push_back(cpu);
    run.frameSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    if (after < 0 && win->isVisible()) after = 120;
    if (after > 0) --after;
  }
  run.won = win->isVisible();
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PlayClassicLevel(benchmark::State& state) {
  std::vector<double> all, allCpu;
  long allocations = 0;
  double wall = 0.0, simulated = 0.0;
  long levels = 0;
  const std::unique_ptr<eng::SettingsStore> store = eng::makeMemorySettingsStore();
  LevelRun first;
  playLevel(*store, first);  // the profile's first level
  for (auto _ : state) {
    LevelRun run;
    playLevel(*store, run);
    if (!run.won) {
      state.SkipWithError("the level was not won");
      break;
    }
    all.insert(all.end(), run.frameSeconds.begin(), run.frameSeconds.end());
    allCpu.insert(allCpu.end(), run.frameCpuSeconds.begin(), run.frameCpuSeconds.end());
    allocations += run.allocations;
    wall += run.wallSeconds;
    simulated += static_cast<double>(run.frameSeconds.size()) / 60.0;
    ++levels;
  }
  if (all.empty()) return;
  std::sort(all.begin(), all.end());
  std::sort(allCpu.begin(), allCpu.end());
  const std::size_t p99 = std::min(all.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(all.size())));
  state.counters["worst_frame_us"] = all.back() * 1e6;
  state.counters["p99_frame_us"] = all[p99] * 1e6;
  state.counters["worst_frame_cpu_us"] = allCpu.back() * 1e6;
  state.counters["p99_frame_cpu_us"] = allCpu[p99] * 1e6;
  state.counters["frames_per_level"] = static_cast<double>(all.size()) / static_cast<double>(levels);
  state.counters["allocs_per_level"] = static_cast<double>(allocations) / static_cast<double>(levels);
  state.counters["x_real_time"] = simulated / wall;  // the level alone, from the screen's build to the dialog
}
BENCHMARK(BM_PlayClassicLevel)->Unit(benchmark::kMillisecond);

}  // namespace
