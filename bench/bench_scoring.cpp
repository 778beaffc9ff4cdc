// Scoring runs on every tap and removal: the group points and flight increments come from tables built
// once, and a level target is a closed form whatever the level. Loading the configuration runs once at
// start-up, from the shipped files.
#include <benchmark/benchmark.h>

#include <vector>

#include "Classes/Config/GameStringData.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"

namespace {

void BM_GroupPoints(benchmark::State& state) {
  LumoDataMgr* mgr = getLumoDataMgr();
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mgr->getScoreByReduceNum(n));
    n = (n + 1) % 102;
  }
}
BENCHMARK(BM_GroupPoints);

void BM_FlightIncrements(benchmark::State& state) {
  LumoDataMgr* mgr = getLumoDataMgr();
  std::vector<int> out;
  for (auto _ : state) {
    out.clear();
    mgr->GetScores(static_cast<int>(state.range(0)), out);
    benchmark::DoNotOptimize(out.back());
  }
}
BENCHMARK(BM_FlightIncrements)->Arg(2)->Arg(10)->Arg(100);

void BM_LevelTarget(benchmark::State& state) {
  LumoDataMgr* mgr = getLumoDataMgr();
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(mgr->getTargetScoreByLevel(level));
}
BENCHMARK(BM_LevelTarget)->Arg(5)->Arg(50)->Arg(50000);

void BM_LoadShippedConfiguration(benchmark::State& state) {
  eng::FileUtils::instance().setResourceRoot(LUMO_SOURCE_DIR "/resources");
  for (auto _ : state) {
    GameStringData data;
    data.LoadConf();
    benchmark::DoNotOptimize(data.GetStarPos1()->size());
  }
}
BENCHMARK(BM_LoadShippedConfiguration);

}  // namespace
