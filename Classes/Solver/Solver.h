#pragma once
// A search for the best way to play a classic board to its end: which groups to tap, in which order, for
// the largest total of group points and end bonus. Pure: no engine, no clock but the one it is given, no
// shared random generator (its own, seeded by the caller), so a node budget makes it fully deterministic.
//
// The search is a beam search whose candidates are ranked by a rollout: each position reached is played
// to the end by a fixed policy (largest group first, keeping the most common colour back so that it can
// grow into one large group), and the position's value is its score plus that rollout's. Beams of width
// 1, 2, 4, ... are run for most of the budget; every rollout's whole line is a complete answer, so the
// search can stop at any node and still answer the best line it has seen. A rollout is fixed by its
// position, so the values of the positions rolled out are kept for the wider beams that meet them again.
// The rest of the budget refines the beam's best line by nested rollout policy adaptation: random
// playouts whose policy (weights for a group's colour and tap cell and for its colour and size) is
// adapted toward the best line found, which finds 1 to 2 % more than the beam alone in the same time.
// Every choice the search makes is integer arithmetic (the playouts' weights are fixed-point powers of two
// from tables built by integer arithmetic), so under a node budget the answer is a function of the board,
// the seed and the budget alone, the same on every compiler, maths library and processor. Only the time
// budget reads a floating-point clock, and that lives in SolverClock.cpp.
// What decides the beam's answer is how many positions are rolled out, not how well each is judged:
// ranking by a cheap estimate instead (each colour's one-group value discounted) found about 10 % less;
// the best of two or more rollouts per position (other colours kept back), children for the larger
// groups only, or ties broken by points found less for the same number of moves; a beam held on the best
// line found so far, or taking only so many children of one parent, found no more.
#include <cstdint>
#include <functional>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Solver/SolverBoard.h"

namespace solver {

// The classic scoring: 5 n^2 for a group of n, and the bonus for the stars left at the end.
int groupPoints(int n);
int endBonus(int left);

struct Budget {
  std::int64_t nodes = 0;     // moves applied, 0 for no limit
  double milliseconds = 0.0;  // wall time, 0 for no limit (then only the node budget ends the search)
};

struct Result {
  std::vector<rules::Cell> taps;  // in play order; each a cell of the group to tap on the board as it stands
  int points = 0;                 // the groups' points
  int bonus = 0;                  // the end bonus for the stars left
  int total = 0;                  // points + bonus
  std::int64_t nodes = 0;         // moves applied during the search
  double milliseconds = 0.0;
};

struct PlayoutPolicy;

// The beam's share of a budget, in fifths; the rest refines its best line. On the level-1 openings four
// fifths found the most at 100 ms (0.4 to 0.7 and 0.9 less), and half found less at 1 s and 10 s.
inline constexpr std::int64_t kBeamFifths = 4;

class Solver {
 public:
  using Clock = std::function<double()>;  // milliseconds since any fixed point

  explicit Solver(std::uint64_t seed = 1);
  // A steady clock by default; tests and the game may pass their own.
  void setClock(Clock clock) { clock_ = std::move(clock); }

  Result solve(const rules::Grid& grid, const Budget& budget);


 private:
  struct Line;
  bool spent();
  bool timeUp() const;  // the clock has passed the current phase's share of the time budget
  void search(const Board& root);
  Result answer(const rules::Grid& grid) const;  // the best line, its total and the moves spent
  int rollout(Board b, std::vector<Group>* moves);
  void beam(const Board& root);
  void refine(const Board& root);
  int refineLevel(const Board& root, int level, PlayoutPolicy policy, std::vector<Group>& line, int lineTotal);
  int playout(const Board& root, const PlayoutPolicy& policy, std::vector<Group>& line);
  void adapt(const Board& root, PlayoutPolicy& policy, const std::vector<Group>& line);
  void offer(const std::vector<Group>& prefix, int prefixPoints, const std::vector<Group>& tail, int tailTotal);

  std::uint64_t seed_;
  Clock clock_;
  Budget budget_;
  bool timed_ = false;         // a time budget was given
  bool beamPhase_ = false;     // the beam is searching (else the refinement)
  std::int64_t phaseNodes_ = 0;  // the moves the current phase may reach, 0 for no limit
  std::int64_t expectedMoves_ = 0;  // about how many moves the budget allows, to size the beam's table
  double start_ = 0.0;
  std::int64_t nodes_ = 0;
  std::int64_t nextClockRead_ = 0;
  bool stopped_ = false;
  int bestTotal_ = -1;
  std::vector<Group> best_;
  std::uint64_t random_ = 0;
};

// Largest group first (ties: the first found): the reference play of a hasty player.
Result greedy(const rules::Grid& grid);
// Uniformly random legal groups from the caller's own generator state.
Result randomPlay(const rules::Grid& grid, std::uint64_t seed);

}  // namespace solver
