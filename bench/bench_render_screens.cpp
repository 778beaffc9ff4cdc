#include <cstdio>
// Drawing cost of every screen of the game with the software SDL renderer at 720 x 1280. The screens are
// the moments of tests/visual/tour.sim (a new player's visit, from the logo to the lucky wheel): one
// benchmark per `screenshot` line of it, named after the picture. Each run plays the tour in the scenario
// runner up to that moment without drawing, then times kFrames frames of the game going on from there
// (logic and drawing, as the desktop's frame loop runs them, one every 1/60 s), so turning lights, fades and
// flights move as they do in play.
//
// Pictures load as on the desktop: background loads, and the decode and conversion of a picture a draw
// asks for first, run on the loader's worker, and a frame leaves out a picture not yet there (during the
// tour each background load is waited for, so it arrives in the frame the runner has it arrive in).
// The time is the main thread's: "worst_ms" is the slowest frame; "arrived" counts frames in which a
// picture came from the worker and was drawn for the first time, "arrived_worst_ms" the slowest of them;
// "waiting" counts frames that left a picture out; "worker_ms" is the worker's own CPU time during the
// frames (what decoding and converting cost, off the frame). "redrawn" is the mean share of a frame's
// pixels drawn again (the rest stays as the frame before left it), "kept" the share that started from the
// kept layer under a dimming instead of the draws beneath it.
// BM_DrawScreenPool draws the same frames with four drawing threads (the pixels are those of one thread).
// BM_DrawScreenWindow draws a few of them as the desktop's window does: four threads into the frame buffer,
// which is then sent to an SDL renderer (SDL's software one here, so its copy to the screen is timed too).
// LUMO_UNPACED_FRAMES=1 (the smoke test) runs the frames back to back.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/file_utils.h"
#include "engine/assets/layout.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/core/worker_cores.h"
#include "engine/render/text_rasterizer.h"
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/desktop/ttf_text.h"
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
  eng::clearLayoutCache();  // parsed when this run's logo shows, as in a new process
  sim::Options o;
  o.resourceDir = LUMO_RESOURCE_DIR;
  o.scriptPath.assign(1, '-');  // (assigning the literal trips a false -Wrestrict of g++ 12 once inlined)
  sim::setUp(o);
  if (!gRunnerUp) std::atexit([] { sim::tearDown(); });  // removes the last run's scratch profile
  gRunnerUp = true;
  sim::relaunch();
}

// The desktop's way of loading pictures (hosts/desktop/main.cpp, window_display.cpp), on for one run.
struct DesktopLoading {
  DesktopLoading() {
    cache.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
    cache.setDecodeOffMainThread(true);
    eng::installPicturePreparer(lumo::SdlRenderer::picturePreparer());
    eng::installFontPreparer(&lumo::prepareFont);
    eng::setWorkersOnCoreOfTheirOwn(true);
  }
  ~DesktopLoading() {
    eng::setWorkersOnCoreOfTheirOwn(false);
    eng::installPicturePreparer(nullptr);
    eng::installFontPreparer(nullptr);
    cache.setDecodeOffMainThread(false);
    cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  }
  eng::TextureCache& cache = eng::TextureCache::instance();
  const eng::FrameThread frameThread;  // the frames are drawn on this thread (and the canvas's)
};

// An SDL renderer drawing into a surface of its own, as a window's would.
struct WindowRenderer {
  WindowRenderer() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) sdl = SDL_CreateSoftwareRenderer(surface);
    if (sdl != nullptr) drawer = std::make_unique<lumo::SdlRenderer>(sdl);
  }
  ~WindowRenderer() {
    drawer.reset();
    if (sdl != nullptr) SDL_DestroyRenderer(sdl);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<lumo::SdlRenderer> drawer;
};

enum class Output { Target, Window };

void drawScreen(benchmark::State& state, const std::vector<std::string>& lines, int drawThreads,
                Output output = Output::Target) {
  freshRunner();
  DesktopLoading loading;
  eng::Director& d = eng::Director::instance();
  // The tour reaches the same moment on any machine: what the worker was given in a frame is done by the
  // frame's end, and delivered in the next step.
  const int inStep = d.addFrameHook([] { eng::TextureCache::instance().waitForWorker(); });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (sim::runLine(lines[i], static_cast<int>(i + 1)) != 0) {
      state.SkipWithError(("the tour fails at: " + lines[i]).c_str());
      return;
    }
  }
  d.removeFrameHook(inStep);
  lumo::SoftwareTarget target(720, 1280);
  std::optional<WindowRenderer> window;
  if (output == Output::Window) window.emplace();
  if (!target.ok() || (window && window->drawer == nullptr)) {
    state.SkipWithError("the software renderer cannot start");
    return;
  }
  lumo::SdlRenderer& r = window ? *window->drawer : target.renderer();
  r.setDrawThreads(drawThreads);
  d.setRenderer(&r);
  // What shows at the moment is decoded and converted, as on the screen before it.
  do {
    d.drawScene();
  } while (loading.cache.waitForDeferredPictures());
  d.drawScene();
  const std::uint64_t drawnBefore = r.framesDrawn();
  const eng::TextureCache::WorkerTime workerBefore = loading.cache.workerTime();
  constexpr auto kFrameTime = std::chrono::microseconds(16667);
  const bool paced = std::getenv("LUMO_UNPACED_FRAMES") == nullptr;
  double worst = 0.0, arrivedWorst = 0.0, redrawn = 0.0, kept = 0.0;
  int arrived = 0, waiting = 0;
  if (std::getenv("TRACE")) std::fprintf(stderr, "TIMED\n");
  for (auto _ : state) {
    const std::size_t picturesBefore = r.cachedTextures();
    const auto t0 = std::chrono::steady_clock::now();
    sim::runFrames(1);  // steps the game and, with a renderer installed, draws the frame
    if (window) SDL_RenderPresent(window->sdl);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    state.SetIterationTime(took.count());
    const double ms = took.count() * 1e3;
    if (std::getenv("TRACE")) std::fprintf(stderr, "FRAME %.3f\n", ms);
    worst = std::max(worst, ms);
    if (r.cachedTextures() > picturesBefore) {
      ++arrived;
      arrivedWorst = std::max(arrivedWorst, ms);
    }
    if (eng::takeDeferredDraws() > 0) ++waiting;
    redrawn += r.redrawnShare();
    kept += r.keptShare();
    if (paced) std::this_thread::sleep_until(t0 + kFrameTime);  // the worker has the rest of the frame, as on screen
  }
  const eng::TextureCache::WorkerTime workerAfter = loading.cache.workerTime();
  const auto drawn = static_cast<double>(r.framesDrawn() - drawnBefore);
  d.setRenderer(nullptr);
  loading.cache.waitForWorker();  // nothing of this run is left to the next
  if (drawn != static_cast<double>(state.iterations())) state.SkipWithError("frames were not drawn");
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["worst_ms"] = worst;
  state.counters["arrived"] = arrived;
  state.counters["arrived_worst_ms"] = arrivedWorst;
  state.counters["waiting"] = waiting;
  state.counters["worker_ms"] = (workerAfter.cpuSeconds - workerBefore.cpuSeconds) * 1e3;
  state.counters["redrawn"] = redrawn / frames;
  state.counters["kept"] = kept / frames;
}

// Anonymous memory the process holds (RssAnon), in kB.
long anonKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
  return 0;
}

// Every layout of the game parsed on the worker with the fonts of its texts prepared (the most the logo
// screen's request can cost: it leaves out the fonts of the dialogs only a tap opens). The time is the main thread's (the requests); "worker_ms" the worker's CPU time for them; the
// first run of the process reports what the prepared fonts and parsed layouts hold ("anon_kB").
void layoutsAhead(benchmark::State& state) {
  namespace fs = std::filesystem;
  eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
  DesktopLoading loading;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(LUMO_RESOURCE_DIR) / "res"))
    if (entry.path().extension() == ".csb") names.push_back("res/" + entry.path().filename().string());
  loading.cache.waitForWorker();
  const long anonBefore = anonKb();
  double workerMs = 0.0;
  for (auto _ : state) {
    eng::clearLayoutCache();
    const eng::TextureCache::WorkerTime w0 = loading.cache.workerTime();
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& name : names) eng::parseLayoutInBackground(name);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    state.SetIterationTime(took.count());
    loading.cache.waitForWorker();
    workerMs += (loading.cache.workerTime().cpuSeconds - w0.cpuSeconds) * 1e3;
  }
  state.counters["worker_ms"] = workerMs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["anon_kB"] = static_cast<double>(anonKb() - anonBefore);
  state.counters["layouts"] = static_cast<double>(names.size());
  state.counters["fonts"] = static_cast<double>(lumo::preparedFonts());
  eng::clearLayoutCache();
}

// What a session holds at a level reached through the logo and the menu, drawn frame by frame as on the
// desktop, with the fonts of the layouts prepared ahead (1) or each opened at its first text (0): the
// growth of the process's anonymous memory ("anon_kB"; run each in a process of its own to compare).
// The session takes the gift and the sign-in of a first visit and then taps the classic mode.
void sessionMemory(benchmark::State& state, const std::vector<std::string>& lines) {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // as the desktop game sets it
  freshRunner();
  DesktopLoading loading;
  if (state.range(0) == 0) eng::installFontPreparer(nullptr);
  lumo::SoftwareTarget target(720, 1280);
  eng::Director& d = eng::Director::instance();
  const int inStep = d.addFrameHook([] { eng::TextureCache::instance().waitForWorker(); });  // as drawScreen
  d.setRenderer(&target.renderer());
  const long before = anonKb();
  for (auto _ : state) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (sim::runLine(lines[i], static_cast<int>(i + 1)) != 0) {
        state.SkipWithError(("the session fails at: " + lines[i]).c_str());
        break;
      }
    }
  }
  state.counters["anon_kB"] = static_cast<double>(anonKb() - before);
  state.counters["fonts_left"] = static_cast<double>(lumo::preparedFonts());
  d.removeFrameHook(inStep);
  d.setRenderer(nullptr);
  loading.cache.waitForWorker();
}

// One benchmark per picture the tour takes, with the lines before it (pictures and sheets left out).
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_LayoutsAhead", layoutsAhead)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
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
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
      // The screens whose frames change much, little and nothing of the picture.
      if (name == "13_score_flight" || name == "15_stage_clear_rest" || name == "16_bonus" || name == "20_time") {
        benchmark::RegisterBenchmark(("BM_DrawScreenWindow/" + name).c_str(),
                                     [lines](benchmark::State& s) { drawScreen(s, lines, 4, Output::Window); })
            ->Iterations(kFrames)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
    if (!shot && line.rfind("sheet ", 0) != 0) lines.push_back(line);
  }
  const std::vector<std::string> straight = {
      "clock 2026-12-22 10:00:00", "store int cur_money 40", "bridge ylf true", "start", "advance 7.5",
      "press center_bear", "bridge userid 48151623", "advance 1.2", "press get", "advance 0.85",
      "press ui_cat/sd.png", "advance 1.8", "press jingdianmoshi", "advance 8", "cell 0 0", "advance 3"};
  benchmark::RegisterBenchmark("BM_SessionMemory", [straight](benchmark::State& s) { sessionMemory(s, straight); })
      ->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
  if (lines.empty()) {
    benchmark::RegisterBenchmark("BM_DrawScreen/no_tour", [](benchmark::State& s) {
      s.SkipWithError("tests/visual/tour.sim cannot be read");
    });
  }
  return true;
}();

}  // namespace
