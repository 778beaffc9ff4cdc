// lumo-solve: the board solver from the command line.
//
//   lumo-solve [--budget-ms N] [--nodes N] [--seed S] [--json] BOARD
//       BOARD: 100 characters, bottom row first and left to right, '0' empty and '1'..'5' the colours (the
//       saved-game text, as the runner's `setboard` takes it). Prints the taps of the best line found.
//   lumo-solve --levels [--openings N] [--from L] [--to L] [--budget-ms N] [--clock "YYYY-MM-DD HH:MM:SS"]
//       Plays the game's own classic openings (the real game, started at clocks a minute apart) with best
//       play and with greedy play, and prints per level the share of openings whose target is reached:
//       entering the level with exactly the previous target, and in N games played level after level.
//   lumo-solve --deal [--openings N] [--clock TIME]
//       Prints the game's classic openings at those clocks, one board text a line.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Solver/Solver.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/core/director.h"
#include "hosts/sim/sim.h"

namespace {

int usage() {
  std::cerr << "usage: lumo-solve [--budget-ms N] [--nodes N] [--seed S] [--json] BOARD\n"
               "       lumo-solve --levels [--openings N] [--from L] [--to L] [--budget-ms N] [--clock TIME]\n";
  return 2;
}

struct Options {
  double budgetMs = 0.0;
  long long nodes = 0;
  unsigned long long seed = 1;
  bool json = false;
  bool levels = false;
  bool deal = false;
  int openings = 100;
  int from = 1;
  int to = 20;
  std::string clock = "2026-01-01 12:00:00";
  std::string board;
};

bool parseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && end != text && *end == '\0' && out >= 0.0;
}

void printLine(const solver::Result& r, bool json) {
  if (json) {
    std::string taps;
    for (const rules::Cell& t : r.taps) {
      taps.append(taps.empty() ? "[" : ", [").append(std::to_string(t.row)).append(", ").append(std::to_string(t.col)).append("]");
    }
    std::printf("{\"taps\": [%s], \"total\": %d, \"nodes\": %lld, \"ms\": %.0f}\n", taps.c_str(), r.total,
                static_cast<long long>(r.nodes), r.milliseconds);
    return;
  }
  std::printf("total %d (groups %d, bonus %d), %zu taps, %lld nodes, %.1f ms\n", r.total, r.points, r.bonus,
              r.taps.size(), static_cast<long long>(r.nodes), r.milliseconds);
  for (const rules::Cell& t : r.taps) std::printf("  tap row %d col %d\n", t.row, t.col);
}

// The opening the game deals at `clock`: a classic level started there, run until its stars are at rest.
std::string openingAt(const std::string& clock) {
  std::istringstream script("clock " + clock + "\nplay classic\nadvance 3\n");
  std::ostringstream quiet;
  std::streambuf* out = std::cout.rdbuf(quiet.rdbuf());
  sim::runScript(script);
  std::string text;
  for (int frame = 0; frame < 60 * 30; ++frame) {
    eng::Scene* scene = eng::Director::instance().getRunningScene();
    auto* screen = scene ? dynamic_cast<LumoLayer*>(scene->getChildByTag(LumoLayer::kTag)) : nullptr;
    Lumo* board = screen ? screen->getBoard() : nullptr;
    if (board && board->isReady() && !board->isOpening() && board->movingCount() == 0) {
      text = board->gridText();
      break;
    }
    sim::runFrames(1);
  }
  std::cout.rdbuf(out);
  return text;
}

// "YYYY-MM-DD HH:MM:SS" plus `minutes`, through the C library's UTC calendar.
std::string clockPlus(const std::string& base, int minutes) {
  std::tm tm{};
  if (std::sscanf(base.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &tm.tm_sec) != 6) {
    return base;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_min += minutes;
  const std::time_t t = timegm(&tm);
  std::tm out{};
  gmtime_r(&t, &out);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &out);
  return buf;
}

// The openings at `o.openings` clocks a minute apart, or empty when one did not come to rest.
std::vector<std::string> deal(const Options& o) {
  std::vector<std::string> texts;
  for (int i = 0; i < o.openings; ++i) {
    const std::string text = openingAt(clockPlus(o.clock, i));
    if (!rules::isBoardText(text)) {
      std::cerr << "lumo-solve: the opening at " << clockPlus(o.clock, i) << " did not come to rest\n";
      return {};
    }
    texts.push_back(text);
  }
  return texts;
}

void startGame() {
  sim::Options simOptions;
#ifdef LUMO_RESOURCE_DIR
  simOptions.resourceDir = LUMO_RESOURCE_DIR;
#endif
  sim::setUp(simOptions);
}

int printDeal(const Options& o) {
  startGame();
  const std::vector<std::string> texts = deal(o);
  for (const std::string& t : texts) std::printf("%s\n", t.c_str());
  sim::tearDown();
  return texts.empty() ? 1 : 0;
}

// The cores this process may run on: under taskset, fewer than the machine has, and a search thread
// more than that would wait for a core and spend its time budget waiting.
unsigned usableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Solves every board on every usable core (each search is single-threaded, so it keeps its own budget).
std::vector<int> solveAll(const std::vector<rules::Grid>& boards, const Options& o, bool best) {
  std::vector<int> totals(boards.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  const unsigned cores = usableCores();
  for (unsigned t = 0; t < cores; ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < boards.size();) {
        totals[i] = best ? solver::Solver(o.seed + i).solve(boards[i], {o.nodes, o.budgetMs}).total
                         : solver::greedy(boards[i]).total;
      }
    });
  }
  for (std::thread& t : pool) t.join();
  return totals;
}

int levelsTable(Options o) {
  // Every level gets openings of its own: run r plays level L on board r * levels + (L - from).
  const int levels = o.to - o.from + 1;
  const int runs = o.openings;
  o.openings = runs * levels;
  startGame();
  std::vector<rules::Grid> boards;
  for (const std::string& t : deal(o)) boards.push_back(rules::decodeGrid(t));
  if (boards.empty()) {
    sim::tearDown();
    return 1;
  }
  LumoDataMgr* data = getLumoDataMgr();
  const std::vector<int> best = solveAll(boards, o, true);
  const std::vector<int> hasty = solveAll(boards, o, false);
  auto mean = [](const std::vector<int>& v) {
    double sum = 0;
    for (const int x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  std::printf("%d runs of levels %d-%d (%zu openings from %s), best play at %.0f ms a board\n", runs, o.from,
              o.to, boards.size(), o.clock.c_str(), o.budgetMs);
  std::printf("mean total of a board: best %.0f, greedy %.0f\n", mean(best), mean(hasty));
  // "level": the level entered with exactly the previous target, so it needs the difference; "run": the
  // level reached in a game played from `from` on, carrying what earlier levels scored above their targets.
  std::printf("level  target  needs  best%%  greedy%%  best-run%%  greedy-run%%\n");
  std::vector<long long> bestRun(static_cast<std::size_t>(runs), 0), hastyRun(static_cast<std::size_t>(runs), 0);
  std::vector<bool> bestAlive(static_cast<std::size_t>(runs), true), hastyAlive(static_cast<std::size_t>(runs), true);
  for (int level = o.from; level <= o.to; ++level) {
    const int target = data->getTargetScoreByLevel(level);
    const int needs = target - (level > 1 ? data->getTargetScoreByLevel(level - 1) : 0);
    int bestOk = 0, hastyOk = 0, bestRunOk = 0, hastyRunOk = 0;
    for (int r = 0; r < runs; ++r) {
      const std::size_t i = static_cast<std::size_t>(r * levels + (level - o.from));
      const std::size_t ru = static_cast<std::size_t>(r);
      bestOk += best[i] >= needs ? 1 : 0;
      hastyOk += hasty[i] >= needs ? 1 : 0;
      if (level == o.from) {
        bestRun[ru] = hastyRun[ru] = level > 1 ? data->getTargetScoreByLevel(level - 1) : 0;
      }
      bestRun[ru] += best[i];
      hastyRun[ru] += hasty[i];
      bestAlive[ru] = bestAlive[ru] && bestRun[ru] >= target;
      hastyAlive[ru] = hastyAlive[ru] && hastyRun[ru] >= target;
      bestRunOk += bestAlive[ru] ? 1 : 0;
      hastyRunOk += hastyAlive[ru] ? 1 : 0;
    }
    const double n = runs;
    std::printf("%5d  %6d  %5d  %5.1f  %7.1f  %9.1f  %11.1f\n", level, target, needs, 100.0 * bestOk / n,
                100.0 * hastyOk / n, 100.0 * bestRunOk / n, 100.0 * hastyRunOk / n);
  }
  sim::tearDown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    double v = 0.0;
    if (a == "--json") {
      o.json = true;
    } else if (a == "--levels") {
      o.levels = true;
    } else if (a == "--deal") {
      o.deal = true;
    } else if (a == "--clock" && hasValue) {
      o.clock = argv[++i];
    } else if ((a == "--budget-ms" || a == "--nodes" || a == "--seed" || a == "--openings" || a == "--from" ||
                a == "--to") &&
               hasValue) {
      if (!parseNumber(argv[++i], v)) return usage();
      if (a == "--budget-ms") o.budgetMs = v;
      if (a == "--nodes") o.nodes = static_cast<long long>(v);
      if (a == "--seed") o.seed = static_cast<unsigned long long>(v);
      if (a == "--openings") o.openings = static_cast<int>(v);
      if (a == "--from") o.from = static_cast<int>(v);
      if (a == "--to") o.to = static_cast<int>(v);
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else if (o.board.empty()) {
      o.board = a;
    } else {
      return usage();
    }
  }
  // Without any budget the search would never stop: one second is the default.
  if (o.budgetMs <= 0.0 && o.nodes <= 0) o.budgetMs = 1000.0;
  if (o.deal) return o.board.empty() && o.openings > 0 ? printDeal(o) : usage();
  if (o.levels) return o.board.empty() && o.openings > 0 && o.from >= 1 && o.to >= o.from ? levelsTable(o) : usage();
  if (!rules::isBoardText(o.board)) {
    std::cerr << "lumo-solve: BOARD must be 100 characters of 0..5, bottom row first\n";
    return 2;
  }
  printLine(solver::Solver(o.seed).solve(rules::decodeGrid(o.board), {o.nodes, o.budgetMs}), o.json);
  return 0;
}
