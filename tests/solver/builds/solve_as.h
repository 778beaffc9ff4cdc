#pragma once
// The solver compiled again with floating-point settings other builds use (tests/solver/CMakeLists.txt):
// each variant is its own copy of the solver in a namespace of its own, reached through one function.
#include <cstdint>
#include <vector>

#include "Classes/Board/BoardRules.h"

namespace lumo_test {

struct Answer {
  std::vector<rules::Cell> taps;
  int total = 0;
  std::int64_t nodes = 0;
};

using SolveFn = Answer (*)(const rules::Grid& grid, std::uint64_t seed, std::int64_t nodes);

Answer solveAs_fast_math(const rules::Grid& grid, std::uint64_t seed, std::int64_t nodes);
Answer solveAs_x87(const rules::Grid& grid, std::uint64_t seed, std::int64_t nodes);

}  // namespace lumo_test
