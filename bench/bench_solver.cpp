// The board solver on the game's own level-1 openings (dealt by lumo-solve --deal at fixed clocks): the
// mean total found with budgets of 10 ms to 10 s beside greedy and random play, the nodes searched per
// second, and how far each search overran its budget. Each search is single-threaded; boards are solved
// side by side on a quarter of the cores, so that searches do not take each other's time (which would show
// as budgets overrun and fewer nodes, not as a slower solver). The overrun is counted twice: on the wall
// clock, which the search stops by, and on the thread's own CPU clock, which leaves out the time the
// thread waited for a core while something else ran on it.
//
// LUMO_SOLVER_OPENINGS limits the number of boards (the smoke test uses a few); LUMO_SOLVER_THREADS sets
// how many boards are solved at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Solver/Solver.h"

namespace {

const std::vector<rules::Grid>& openings() {
  static const std::vector<rules::Grid> boards = [] {
    std::vector<rules::Grid> out;
    std::ifstream in(LUMO_SOLVER_OPENINGS_FILE);
    std::size_t limit = 100;
    if (const char* env = std::getenv("LUMO_SOLVER_OPENINGS")) limit = std::strtoul(env, nullptr, 10);
    for (std::string line; out.size() < limit && std::getline(in, line);) {
      if (rules::isBoardText(line)) out.push_back(rules::decodeGrid(line));
    }
    return out;
  }();
  return boards;
}

double threadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Solved {
  solver::Result result;
  double cpuMs = 0;  // the solving thread's CPU time
};

// Runs `solve(i)` for every board on all cores and answers the results in board order.
template <class Solve>
std::vector<Solved> solveAll(Solve&& solve) {
  const std::vector<rules::Grid>& boards = openings();
  std::vector<Solved> results(boards.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 4);
  if (const char* env = std::getenv("LUMO_SOLVER_THREADS")) threads = std::max(1ul, std::strtoul(env, nullptr, 10));
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < boards.size();) {
        const double cpu = threadCpuMilliseconds();
        results[i].result = solve(i, boards[i]);
        results[i].cpuMs = threadCpuMilliseconds() - cpu;
      }
    });
  }
  for (std::thread& t : pool) t.join();
  return results;
}

// The largest group a line takes (replayed with the rules): most of what a longer search finds over a
// shorter one is in that one group and in the end bonus, so the report shows both beside the total.
int largestGroup(rules::Grid g, const std::vector<rules::Cell>& taps) {
  int largest = 0;
  for (const rules::Cell& t : taps) {
    const std::vector<rules::Cell> group = rules::findGroup(g, t.row, t.col);
    for (const rules::Cell& c : group) g[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.col)] = 0;
    rules::fall(g);
    rules::closeColumns(g);
    largest = std::max(largest, static_cast<int>(group.size()));
  }
  return largest;
}

void report(benchmark::State& state, const std::vector<Solved>& results, double budgetMs) {
  if (results.empty()) {
    state.SkipWithError("no openings: run lumo-solve --deal first");
    return;
  }
  double total = 0, nodes = 0, ms = 0, cpuMs = 0, worstOverrun = 0, worstCpuOverrun = 0;
  double bonus = 0, cleared = 0, largest = 0, largestPoints = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& [r, cpu] = results[i];
    total += r.total;
    bonus += r.bonus;
    cleared += r.bonus == solver::endBonus(0) ? 1 : 0;
    const int big = largestGroup(openings()[i], r.taps);
    largest += big;
    largestPoints += solver::groupPoints(big);
    nodes += static_cast<double>(r.nodes);
    ms += r.milliseconds;
    cpuMs += cpu;
    if (budgetMs > 0) {
      worstOverrun = std::max(worstOverrun, r.milliseconds / budgetMs - 1.0);
      worstCpuOverrun = std::max(worstCpuOverrun, cpu / budgetMs - 1.0);
    }
  }
  const double n = static_cast<double>(results.size());
  state.counters["boards"] = n;
  state.counters["mean_total"] = total / n;
  state.counters["mean_bonus"] = bonus / n;
  state.counters["cleared_pct"] = 100.0 * cleared / n;
  state.counters["mean_largest_group"] = largest / n;
  state.counters["mean_largest_points"] = largestPoints / n;
  if (budgetMs > 0) {
    state.counters["nodes_per_s"] = ms > 0 ? nodes / (ms / 1000.0) : 0;
    state.counters["mean_ms"] = ms / n;
    state.counters["mean_cpu_ms"] = cpuMs / n;
    state.counters["worst_overrun_pct"] = 100.0 * worstOverrun;
    state.counters["worst_cpu_overrun_pct"] = 100.0 * worstCpuOverrun;
  }
}

void BM_SolverBudget(benchmark::State& state) {
  const double budgetMs = static_cast<double>(state.range(0));
  std::vector<Solved> results;
  for (auto _ : state) {
    results = solveAll([&](std::size_t i, const rules::Grid& g) {
      return solver::Solver(i + 1).solve(g, {0, budgetMs});
    });
  }
  report(state, results, budgetMs);
}
BENCHMARK(BM_SolverBudget)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Node budgets: the same totals on any machine and under any load (and on any build: the search decides in
// integers), so changes to the search can be compared without the noise of the clock. 30 000 is the hint's.
void BM_SolverNodes(benchmark::State& state) {
  const std::int64_t nodes = state.range(0);
  std::vector<Solved> results;
  for (auto _ : state) {
    results = solveAll([&](std::size_t i, const rules::Grid& g) { return solver::Solver(i + 1).solve(g, {nodes, 0}); });
  }
  report(state, results, 0);
}
BENCHMARK(BM_SolverNodes)->Arg(30000)->Arg(160000)->Arg(1600000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Greedy(benchmark::State& state) {
  std::vector<Solved> results;
  for (auto _ : state) {
    results = solveAll([](std::size_t, const rules::Grid& g) { return solver::greedy(g); });
  }
  report(state, results, 0);
}
BENCHMARK(BM_Greedy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RandomPlay(benchmark::State& state) {
  std::vector<Solved> results;
  for (auto _ : state) {
    results = solveAll([](std::size_t i, const rules::Grid& g) { return solver::randomPlay(g, i + 1); });
  }
  report(state, results, 0);
}
BENCHMARK(BM_RandomPlay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw speed of the compact board: group search and removal along random lines.
void BM_RandomLines(benchmark::State& state) {
  const std::vector<rules::Grid>& boards = openings();
  if (boards.empty()) return state.SkipWithError("no openings");
  std::int64_t moves = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const solver::Result r = solver::randomPlay(boards[i % boards.size()], i + 1);
    ++i;
    moves += r.nodes;
    benchmark::DoNotOptimize(r.total);
  }
  state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomLines);

}  // namespace
