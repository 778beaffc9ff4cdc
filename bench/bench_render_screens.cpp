// Drawing cost of every screen of the game with the software SDL renderer at 720 x 1280. The screens are
// the moments of tests/visual/tour.sim (a new player's visit, from the logo to the lucky wheel): one
// benchmark per `screenshot` line of it, named after the picture. Each run plays the tour in the scenario
// runner up to that moment without drawing, then times kFrames frames of the game going on from there
// (logic and drawing, as the desktop's frame loop runs them), so turning lights, fades and flights move as
// they do in play. "worst_ms" is the slowest of those frames (a picture first drawn within them includes its
// decode and upload). "redrawn" is the mean share of a frame's pixels drawn again (the rest stays as the
// frame before left it). BM_DrawScreenPool draws the same frames with four drawing threads (the pixels are
// those of one thread).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/sim/sim.h"

namespace {

constexpr int kFrames = 90;  // 1.5 s of play after each moment

bool gRunnerUp = false;
unsigned short gRandomStart[3];
bool gRandomSaved = false;

// The runner as a new process has it: the generator where a process starts it, a fresh profile.
void freshRunner() {
  if (gRunnerUp) sim::tearDown();
  if (!gRandomSaved) {
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short* old = seed48(probe);
    std::copy(old, old + 3, gRandomStart);
    gRandomSaved = true;
  }
  seed48(gRandomStart);
  sim::Options o;
  o.resourceDir = LUMO_RESOURCE_DIR;
  o.scriptPath = "-";
  sim::setUp(o);
  if (!gRunnerUp) std::atexit([] { sim::tearDown(); });  // removes the last run's scratch profile
  gRunnerUp = true;
  sim::relaunch();
}

void drawScreen(benchmark::State& state, const std::vector<std::string>& lines, int drawThreads) {
  freshRunner();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (sim::runLine(lines[i], static_cast<int>(i + 1)) != 0) {
      state.SkipWithError(("the tour fails at: " + lines[i]).c_str());
      return;
    }
  }
  lumo::SoftwareTarget target(720, 1280);
  if (!target.ok()) {
    state.SkipWithError("the software renderer cannot start");
    return;
  }
  target.renderer().setDrawThreads(drawThreads);
  eng::Director& d = eng::Director::instance();
  d.setRenderer(&target.renderer());
  d.drawScene();  // what shows at the moment is decoded and uploaded, as on the screen before it
  d.drawScene();
  const std::uint64_t drawnBefore = target.renderer().framesDrawn();
  double worst = 0.0, redrawn = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    sim::runFrames(1);  // steps the game and, with a renderer installed, draws the frame
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    worst = std::max(worst, took.count());
    redrawn += target.renderer().redrawnShare();
  }
  const auto drawn = static_cast<double>(target.renderer().framesDrawn() - drawnBefore);
  d.setRenderer(nullptr);
  if (drawn != static_cast<double>(state.iterations())) state.SkipWithError("frames were not drawn");
  state.counters["worst_ms"] = worst;
  state.counters["redrawn"] = redrawn / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// One benchmark per picture the tour takes, with the lines before it (pictures and sheets left out).
const bool kRegistered = [] {
  std::ifstream tour(LUMO_SOURCE_DIR "/tests/visual/tour.sim");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(tour, line)) {
    const bool shot = line.rfind("screenshot ", 0) == 0;
    if (shot) {
      std::string name = line.substr(line.rfind('/') + 1);
      name = name.substr(0, name.rfind('.'));
      for (const int threads : {1, 4}) {
        benchmark::RegisterBenchmark(((threads == 1 ? "BM_DrawScreen/" : "BM_DrawScreenPool/") + name).c_str(),
                                     [lines, threads](benchmark::State& s) { drawScreen(s, lines, threads); })
            ->Iterations(kFrames)
            ->Unit(benchmark::kMillisecond);
      }
    }
    if (!shot && line.rfind("sheet ", 0) != 0) lines.push_back(line);
  }
  if (lines.empty()) {
    benchmark::RegisterBenchmark("BM_DrawScreen/no_tour", [](benchmark::State& s) {
      s.SkipWithError("tests/visual/tour.sim cannot be read");
    });
  }
  return true;
}();

}  // namespace
