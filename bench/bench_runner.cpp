// The headless runner on a whole classic level (tests/scenarios/game_classic_pass.sim, opening to pass):
// as a process, as every scenario test and bot starts it (start-up, the level, exit), and the level alone
// (the script in a runner already set up, in this process). `x_real_time` is the script's simulated time
// over the wall time of one run.
//
// LUMO_SIM=PATH times another build's runner as BM_RunnerProcess/other beside this build's, the two
// interleaved (run with --benchmark_enable_random_interleaving=true and repetitions for a comparison).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/spawn.h"
#include "hosts/sim/sim.h"

namespace {

const std::string kScript = std::string(LUMO_SOURCE_DIR) + "/tests/scenarios/game_classic_pass.sim";

std::string readScript() {
  std::ifstream in(kScript);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The time the script plays: its advance and frames lines.
double simulatedSeconds(const std::string& script) {
  std::istringstream lines(script);
  std::string line;
  double seconds = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command;
    double n = 0;
    if (!(words >> command >> n)) continue;
    if (command == "advance") seconds += n;
    if (command == "frames") seconds += n / 60.0;
  }
  return seconds;
}

// Runs `program SCRIPT` with its output to /dev/null; false when it did not exit with status 0.
bool runProcess(const std::string& program) {
  return bench_support::finishedWell(bench_support::spawnQuiet({program, kScript}, false));
}

void BM_RunnerProcess(benchmark::State& state, std::string program) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const double simulated = simulatedSeconds(readScript());
  double wall = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!runProcess(program)) {
      state.SkipWithError(("the runner failed: " + program).c_str());
      return;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    wall += took.count();
    state.SetIterationTime(took.count());
  }
  if (state.iterations() > 0) state.counters["x_real_time"] = simulated * state.iterations() / wall;
}

// Swallows what the runner prints.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_RunnerLevel(benchmark::State& state) {
  const std::string script = readScript();
  const double simulated = simulatedSeconds(script);
  sim::Options options;
  options.resourceDir = LUMO_RESOURCE_DIR;
  options.scriptPath = "-";
  NullBuffer null;
  std::streambuf* out = std::getenv("LUMO_BENCH_SHOW") ? std::cout.rdbuf() : std::cout.rdbuf(&null);
  double wall = 0;
  for (auto _ : state) {
    sim::setUp(options);
    // The game's own process-wide state afresh, as `restart` makes it (the player data is then read before
    // the script's first store line, so the coin text shows 0 where a new process shows 12).
    sim::relaunch();
    std::istringstream in(script);
    const auto start = std::chrono::steady_clock::now();
    const int status = sim::runScript(in);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    sim::tearDown();
    wall += took.count();
    state.SetIterationTime(took.count());
    if (status != 0) {
      std::cout.rdbuf(out);
      state.SkipWithError("the script failed");
      return;
    }
  }
  std::cout.rdbuf(out);
  if (state.iterations() > 0) state.counters["x_real_time"] = simulated * state.iterations() / wall;
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_RunnerProcess/this", BM_RunnerProcess, std::string(LUMO_SIM_PROGRAM))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  if (const char* other = std::getenv("LUMO_SIM"); other != nullptr && *other != '\0') {
    benchmark::RegisterBenchmark("BM_RunnerProcess/other", BM_RunnerProcess, std::string(other))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_RunnerLevel", BM_RunnerLevel)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
