// One variant's way in: compiled with `solver` renamed (so that its copy of the solver does not meet the
// normal build's) and LUMO_SOLVE_AS naming the function.
#include "tests/solver/builds/solve_as.h"

#include "Classes/Solver/Solver.h"

namespace lumo_test {

Answer LUMO_SOLVE_AS(const rules::Grid& grid, std::uint64_t seed, std::int64_t nodes) {
  const solver::Result r = solver::Solver(seed).solve(grid, {nodes, 0.0});
  return {r.taps, r.total, r.nodes};
}

}  // namespace lumo_test
