// The game screen: one frame of a level at rest (the per-frame path of screen and board), one frame while
// the score flight and count-up run, and building a fresh screen (done for every level and retry).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/Board/Lumo.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"

namespace {

struct Env {
  Env() {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    clock.set({1798000000, 0});
    eng::installClock(&clock);
    LumoDataMgr::ResetForTests();
    if (getGameStringData()->GetWeightsVec()->empty()) getGameStringData()->LoadConf();
    eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
  }
  ~Env() {
    eng::Director::instance().reset();
    eng::resetServices();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::instance().step(1.0 / 60.0);
  }
  std::unique_ptr<eng::SettingsStore> store;
  eng::NullAudio audio;
  eng::SimulatedClock clock;
};

std::string checkerBoard() {
  std::string text;
  for (int r = 0; r < 10; ++r) text += (r % 2 == 0) ? "1234512345" : "2345123451";
  return text;
}

void BM_ScreenFrameAtRest(benchmark::State& state) {
  Env env;
  LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeClassic);
  env.frames(8 * 60);  // past the opening
  screen->getBoard()->placeStarsFromText(checkerBoard());
  env.frames(10);
  for (auto _ : state) {
    eng::Director::instance().step(1.0 / 60.0);
  }
}
BENCHMARK(BM_ScreenFrameAtRest);

void BM_ScreenFrameWithScoreFlight(benchmark::State& state) {
  Env env;
  LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeClassic);
  env.frames(8 * 60);
  screen->getBoard()->placeStarsFromText(checkerBoard());
  std::vector<_tagStarPos> cells;
  std::vector<int> scores;
  for (int i = 0; i < 10; ++i) {
    cells.push_back({i, i, i});
    scores.push_back(5 + 10 * i);
  }
  int frame = 0;
  for (auto _ : state) {
    // Keeps about a dozen labels in the air and the count-up busy.
    if (frame++ % 72 == 0) {
      getLumoDataMgr()->setCurScore(getLumoDataMgr()->getCurScore() + 500);
      screen->MoveScore(cells, scores);
    }
    eng::Director::instance().step(1.0 / 60.0);
  }
}
BENCHMARK(BM_ScreenFrameWithScoreFlight);

void BM_BuildScreen(benchmark::State& state) {
  Env env;
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  for (auto _ : state) {
    LumoLayer* screen = scene->add(eng::make<LumoLayer>(), LumoLayer::kZOrder, LumoLayer::kTag);
    screen->removeFromParent();
    eng::Director::instance().step(1.0 / 60.0);  // destroys it
  }
}
BENCHMARK(BM_BuildScreen);

}  // namespace
