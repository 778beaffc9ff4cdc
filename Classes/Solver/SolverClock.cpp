// The time budget: the one part of the solver that reads a clock, and so the one that computes in floating
// point. It decides only when to stop; every choice is made in Solver.cpp.
#include <chrono>

#include "Classes/Solver/Solver.h"

namespace solver {

namespace {

double steadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Solver::Solver(std::uint64_t seed) : seed_(seed), clock_(steadyMilliseconds) {}

bool Solver::timeUp() const {
  const double share = beamPhase_ ? static_cast<double>(kBeamFifths) / 5.0 : 1.0;
  return clock_() - start_ >= budget_.milliseconds * share;
}

Result Solver::solve(const rules::Grid& grid, const Budget& budget) {
  budget_ = budget;
  timed_ = budget.milliseconds > 0.0;
  // About 2000 moves a millisecond; the beam sizes its table of positions rolled out by it.
  expectedMoves_ = budget.nodes > 0 ? budget.nodes : static_cast<std::int64_t>(budget.milliseconds * 2000.0);
  start_ = clock_();
  search(Board::fromGrid(grid));
  Result r = answer(grid);
  r.milliseconds = clock_() - start_;
  return r;
}

}  // namespace solver
