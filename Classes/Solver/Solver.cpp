// The search itself. Nothing here computes in floating point: the time budget's clock is read through
// timeUp() (SolverClock.cpp), and the build compiles this file once more with the floating-point registers
// switched off, so a float or double that creeps into a choice fails the build.
#include "Classes/Solver/Solver.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace solver {

int groupPoints(int n) { return n >= 2 ? 5 * n * n : 0; }

int endBonus(int left) {
  if (left == 0) return 2500;
  if (left >= 1 && left <= 9) return 2000 - 20 * left * left;
  return 0;
}

namespace {

// The refinement's levels and tries per level.
constexpr int kRefineLevels = 3;
constexpr int kTriesPerLevel = 100;

// A playout weighs a group by e^x, x its log-weight. Log-weights are whole numbers in units of ln 2 / 4096
// (so e^x is 2^(x / 4096)), and a weight is a 31-bit fraction of the heaviest group's, read from two
// tables of 64 powers of two built at compile time by integer arithmetic: every build weighs alike.
constexpr int kLogUnitsPerHalving = 4096;
// The prior and the learning rate, in those units: a group's log-weight grows by 0.3 a star, the kept
// colour loses 3 unless it goes as one group, and adapting moves a line's groups by 1 (in all, shared with
// the groups offered beside them by their weights).
constexpr int kSizeWeight = 1773;  // 0.3 / ln 2 * 4096
constexpr int kKeepBack = 17728;   // 3 / ln 2 * 4096
constexpr std::int64_t kAdaptRate = 5909;  // 1 / ln 2 * 4096

// 2^(-num / den) for 0 <= num / den < 1, as a fraction of 2^31: e^-(num / den * ln 2) by its series, in
// fixed point with 62 fraction bits.
constexpr std::uint32_t twoToMinus(std::int64_t num, std::int64_t den) {
  using Wide = __int128;
  constexpr Wide kOne = Wide{1} << 62;
  constexpr Wide kLn2 = Wide{3196577161300663914};  // ln 2 * 2^62
  const Wide x = kLn2 * num / den;
  Wide term = kOne, sum = kOne;
  for (int n = 1; term != 0; ++n) {
    term = -(term * x / kOne) / n;
    sum += term;
  }
  return static_cast<std::uint32_t>((sum + (Wide{1} << 30)) >> 31);
}

struct PowersOfTwo {
  std::array<std::uint32_t, 64> coarse{};  // 2^(-64 i / 4096)
  std::array<std::uint32_t, 64> fine{};    // 2^(-i / 4096)
  constexpr PowersOfTwo() {
    for (int i = 0; i < 64; ++i) {
      coarse[static_cast<std::size_t>(i)] = twoToMinus(64 * i, kLogUnitsPerHalving);
      fine[static_cast<std::size_t>(i)] = twoToMinus(i, kLogUnitsPerHalving);
    }
  }
};
inline constexpr PowersOfTwo kPowers{};
static_assert(kPowers.coarse[0] == 1u << 31 && kPowers.fine[0] == 1u << 31);
static_assert(kPowers.coarse[32] == 1518500250u);  // 2^-0.5 * 2^31, rounded

// The weight of a group whose log-weight is `below` units under the heaviest one's, out of 2^31.
std::uint64_t weightBelow(std::int64_t below) {
  const std::int64_t halvings = below / kLogUnitsPerHalving;
  if (halvings >= 32) return 0;
  const auto rest = static_cast<std::size_t>(below % kLogUnitsPerHalving);
  const std::uint64_t w = (std::uint64_t{kPowers.coarse[rest / 64]} * kPowers.fine[rest % 64]) >> 31;
  return w >> halvings;
}

// splitmix64: the search's own small generator, so it never touches the game's lrand48 sequence.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::uint64_t hashBoard(const Board& b) {
  std::uint64_t h = 0x84222325cbf29ce4ull;
  for (const Bits m : b.colour) {
    for (const std::uint64_t w : {static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(m >> 64)}) {
      h ^= w;
      h *= 0x100000001b3ull;
      h ^= h >> 29;
    }
  }
  return h | 1;  // never 0, the mark of an empty slot
}

int mostCommonColour(const Board& b) {
  int best = 0;
  for (int k = 1; k < kColours; ++k) {
    if (popcount(b.colour[static_cast<std::size_t>(k)]) > popcount(b.colour[static_cast<std::size_t>(best)])) best = k;
  }
  return best;
}

// A finished line: the groups played and their points, ending on `left` stars.
Result finish(const rules::Grid& grid, const std::vector<Group>& moves) {
  Result r;
  Board b = Board::fromGrid(grid);
  for (const Group& g : moves) {
    r.taps.push_back(g.tap());
    r.points += groupPoints(g.size);
    b.remove(g.cells);
  }
  r.bonus = endBonus(b.stars());
  r.total = r.points + r.bonus;
  return r;
}

}  // namespace

struct Solver::Line {
  Board board;
  int points = 0;
  int parent = -1;  // index in the previous depth's beam
  Group move;       // the group that led here from the parent
  int value = 0;    // points + the rollout's total from here
  std::uint64_t hash = 0;
};

bool Solver::spent() {
  if (stopped_) return true;
  if (phaseNodes_ > 0 && nodes_ >= phaseNodes_) stopped_ = true;
  // The clock is read every 64 moves or so: cheap, and well inside a 10 ms budget's tolerance.
  if (timed_ && nodes_ >= nextClockRead_) {
    nextClockRead_ = nodes_ + 64;
    if (timeUp()) stopped_ = true;
  }
  return stopped_;
}

void Solver::search(const Board& root) {
  nodes_ = 0;
  nextClockRead_ = 0;
  stopped_ = false;
  bestTotal_ = -1;
  best_.clear();
  random_ = seed_;

  beamPhase_ = true;
  phaseNodes_ = budget_.nodes > 0 ? std::max<std::int64_t>(1, budget_.nodes * kBeamFifths / 5) : 0;
  beam(root);
  beamPhase_ = false;
  phaseNodes_ = budget_.nodes;
  stopped_ = false;
  nextClockRead_ = 0;
  refine(root);
}

int Solver::rollout(Board b, std::vector<Group>* moves) {
  moves->clear();
  int points = 0;
  const int keep = mostCommonColour(b);
  for (;;) {
    Group pick;
    int pickScore = -1;
    const int keepLeft = popcount(b.colour[static_cast<std::size_t>(keep)]);
    for (int k = 0; k < kColours; ++k) {
      const Bits same = b.colour[static_cast<std::size_t>(k)];
      const int count = k == keep ? keepLeft : popcount(same);
      // Largest first; between equals, the rarer colour, whose stars are least likely to meet later. A
      // colour (or what is left of it) too small to beat the pick is not searched.
      if (count * 128 - count <= pickScore) continue;
      Bits left = Board::paired(same);
      // The kept colour is played only as one whole group, or when nothing else is left.
      if (k == keep && popcount(left) != keepLeft) continue;
      while (left) {
        const int most = popcount(left);
        if (most * 128 - count <= pickScore) break;
        const Bits g = Board::flood(left & (~left + 1), same);
        left &= ~g;
        const int size = popcount(g);
        if (k == keep && size != keepLeft) break;
        if (size * 128 - count > pickScore) {
          pick = Group{g, k, size};
          pickScore = size * 128 - count;
        }
      }
    }
    if (!pick.size) {
      b.forEachGroup([&](const Group& g) {
        if (g.size > pick.size) pick = g;
      });
    }
    if (!pick.size) break;
    b.remove(pick.cells);
    ++nodes_;
    points += groupPoints(pick.size);
    moves->push_back(pick);
  }
  return points + endBonus(b.stars());
}

void Solver::offer(const std::vector<Group>& prefix, int prefixPoints, const std::vector<Group>& tail, int tailTotal) {
  const int total = prefixPoints + tailTotal;
  if (total <= bestTotal_) return;
  bestTotal_ = total;
  best_ = prefix;
  best_.insert(best_.end(), tail.begin(), tail.end());
}

Result Solver::answer(const rules::Grid& grid) const {
  Result r = finish(grid, best_);
  r.nodes = nodes_;
  return r;
}

void Solver::beam(const Board& root) {
  std::uint64_t& random = random_;
  std::vector<Group> tail;
  std::vector<Group> prefix;
  offer({}, 0, tail, rollout(root, &tail));

  std::vector<std::vector<Line>> depths;
  std::vector<Line> candidates;
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  std::unordered_map<std::uint64_t, std::size_t> seen;
  // About one position in 16 moves is rolled out; the table is sized to hold them all.
  std::size_t slots = 4096;
  while (slots < (std::size_t{1} << 21) && static_cast<std::int64_t>(slots) * 16 < expectedMoves_) slots *= 2;
  std::vector<std::pair<std::uint64_t, int>> rolled(slots, {0, -1});
  // The line that leads to `l` (a child of the current depth), then `tail`, offered as an answer.
  auto offerLine = [&](const Line& l, int rest) {
    prefix.clear();
    prefix.push_back(l.move);
    for (int d = static_cast<int>(depths.size()) - 1, p = l.parent; d > 0; --d) {
      const Line& up = depths[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)];
      prefix.push_back(up.move);
      p = up.parent;
    }
    std::reverse(prefix.begin(), prefix.end());
    offer(prefix, l.points, tail, rest);
  };
  for (std::size_t width = 1; !spent(); width *= 2) {
    depths.assign(1, {Line{root, 0, -1, {}, 0, hashBoard(root)}});
    while (!depths.back().empty() && !spent()) {
      const std::vector<Line>& beam = depths.back();
      candidates.clear();
      seen.clear();
      for (std::size_t i = 0; i < beam.size() && !spent(); ++i) {
        beam[i].board.forEachGroup([&](const Group& g) {
          if (stopped_) return;
          Line child{beam[i].board, beam[i].points + groupPoints(g.size), static_cast<int>(i), g, 0, 0};
          child.board.remove(g.cells);
          ++nodes_;
          child.hash = hashBoard(child.board);
          const auto known = seen.find(child.hash);
          if (known != seen.end()) {
            // The same position by another order: keep the line that scored more getting there.
            Line& other = candidates[known->second];
            if (child.points > other.points) {
              other.value += child.points - other.points;
              other.points = child.points;
              other.parent = child.parent;
              other.move = child.move;
            }
            return;
          }
          if (!child.board.hasMove()) {
            tail.clear();
            const int bonus = endBonus(child.board.stars());
            if (child.points + bonus > bestTotal_) offerLine(child, bonus);
            return;
          }
          // Rollouts are fixed by the position, and a wider beam meets most of a narrower one's positions
          // again: their values are kept, and a rollout is played again only when its line is needed.
          std::pair<std::uint64_t, int>& slot = rolled[child.hash & (rolled.size() - 1)];
          int rest = slot.first == child.hash ? slot.second : -1;
          if (rest < 0 || child.points + rest > bestTotal_) {
            rest = rollout(child.board, &tail);
            slot = {child.hash, rest};
            if (child.points + rest > bestTotal_) offerLine(child, rest);
          }
          child.value = child.points + rest;
          seen.emplace(child.hash, candidates.size());
          candidates.push_back(child);
          spent();
        });
      }
      // Ties are broken by a draw of the search's own generator, so seeds explore different lines.
      order.clear();
      for (std::size_t c = 0; c < candidates.size(); ++c) order.push_back({nextRandom(random), c});
      const std::size_t keep = std::min(width, order.size());
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                        [&](const auto& a, const auto& b) {
                          const Line& x = candidates[a.second];
                          const Line& y = candidates[b.second];
                          return x.value != y.value ? x.value > y.value : a.first < b.first;
                        });
      std::vector<Line> next;
      next.reserve(keep);
      for (std::size_t c = 0; c < keep; ++c) next.push_back(candidates[order[c].second]);
      depths.push_back(std::move(next));
    }
    if (width > (std::size_t{1} << 20)) break;
  }
}

// The refinement: nested rollout policy adaptation started from the beam's best line. A playout picks
// each group with a weight of e^(prior + the policy's log-weights for its colour and tap cell and for its
// colour and size); each level plays the level below a number of times, adapting its policy toward the
// best line it has after every try. The prior favours large groups and keeps the most common colour back,
// as the rollout does.
struct PlayoutPolicy {
  std::array<std::int32_t, kColours * 128> cell{};
  std::array<std::int32_t, kColours * 32> size{};
  static std::size_t cellCode(const Group& g) { return static_cast<std::size_t>(g.colour * 128 + lowestBit(g.cells)); }
  static std::size_t sizeCode(const Group& g) { return static_cast<std::size_t>(g.colour * 32 + std::min(g.size, 31)); }
};

namespace {

// The groups of a position with their playout weights (the heaviest 2^31) and the weights' sum.
struct Options {
  std::array<Group, 52> group;
  std::array<std::uint64_t, 52> weight;
  std::uint64_t sum = 0;
  int count = 0;
  void fill(const Board& b, const PlayoutPolicy& policy, int keep) {
    count = 0;
    b.forEachGroup([&](const Group& g) { group[static_cast<std::size_t>(count++)] = g; });
    const int keepLeft = popcount(b.colour[static_cast<std::size_t>(keep)]);
    std::array<std::int64_t, 52> logWeight;
    std::int64_t most = std::numeric_limits<std::int64_t>::min();
    for (int i = 0; i < count; ++i) {
      const Group& g = group[static_cast<std::size_t>(i)];
      std::int64_t w = std::int64_t{kSizeWeight} * g.size + policy.cell[PlayoutPolicy::cellCode(g)] +
                       policy.size[PlayoutPolicy::sizeCode(g)];
      if (g.colour == keep && g.size != keepLeft) w -= kKeepBack;
      logWeight[static_cast<std::size_t>(i)] = w;
      most = std::max(most, w);
    }
    sum = 0;
    for (int i = 0; i < count; ++i) sum += (weight[static_cast<std::size_t>(i)] = weightBelow(most - logWeight[static_cast<std::size_t>(i)]));
  }
  // How much of kAdaptRate group i's share of the weight is, rounded to the nearest unit.
  std::int32_t share(int i) const {
    return static_cast<std::int32_t>((kAdaptRate * weight[static_cast<std::size_t>(i)] + sum / 2) / sum);
  }
};

}  // namespace

int Solver::playout(const Board& root, const PlayoutPolicy& policy, std::vector<Group>& line) {
  Board b = root;
  line.clear();
  int points = 0;
  const int keep = mostCommonColour(root);
  Options o;
  for (;;) {
    o.fill(b, policy, keep);
    if (!o.count) break;
    // A point drawn uniformly in [0, sum), and the group whose stretch of the sum it falls in.
    std::uint64_t r = static_cast<std::uint64_t>((static_cast<unsigned __int128>(nextRandom(random_)) * o.sum) >> 64);
    int k = 0;
    while (k + 1 < o.count && r >= o.weight[static_cast<std::size_t>(k)]) r -= o.weight[static_cast<std::size_t>(k++)];
    const Group& g = o.group[static_cast<std::size_t>(k)];
    b.remove(g.cells);
    ++nodes_;
    points += groupPoints(g.size);
    line.push_back(g);
  }
  const int total = points + endBonus(b.stars());
  offer({}, 0, line, total);
  return total;
}

void Solver::adapt(const Board& root, PlayoutPolicy& policy, const std::vector<Group>& line) {
  const PlayoutPolicy before = policy;
  Board b = root;
  const int keep = mostCommonColour(root);
  Options o;
  for (const Group& move : line) {
    o.fill(b, before, keep);
    for (int i = 0; i < o.count; ++i) {
      const Group& g = o.group[static_cast<std::size_t>(i)];
      const std::int32_t share = o.share(i);
      policy.cell[PlayoutPolicy::cellCode(g)] -= share;
      policy.size[PlayoutPolicy::sizeCode(g)] -= share;
    }
    policy.cell[PlayoutPolicy::cellCode(move)] += static_cast<std::int32_t>(kAdaptRate);
    policy.size[PlayoutPolicy::sizeCode(move)] += static_cast<std::int32_t>(kAdaptRate);
    b.remove(move.cells);
    ++nodes_;
  }
}

int Solver::refineLevel(const Board& root, int level, PlayoutPolicy policy, std::vector<Group>& line, int lineTotal) {
  std::vector<Group> tried;
  for (int i = 0; i < kTriesPerLevel && !spent(); ++i) {
    adapt(root, policy, line);
    if (spent()) break;
    int total;
    if (level <= 1) {
      total = playout(root, policy, tried);
    } else {
      tried = line;
      total = refineLevel(root, level - 1, policy, tried, lineTotal);
    }
    if (total >= lineTotal) {
      lineTotal = total;
      line = tried;
    }
  }
  return lineTotal;
}

void Solver::refine(const Board& root) {
  if (!root.hasMove() || (budget_.nodes <= 0 && !timed_)) return;
  while (!spent()) {
    std::vector<Group> line = best_;
    refineLevel(root, kRefineLevels, PlayoutPolicy{}, line, bestTotal_);
  }
}

Result greedy(const rules::Grid& grid) {
  Board b = Board::fromGrid(grid);
  std::vector<Group> moves;
  for (;;) {
    Group pick;
    b.forEachGroup([&](const Group& g) {
      if (g.size > pick.size) pick = g;
    });
    if (!pick.size) break;
    b.remove(pick.cells);
    moves.push_back(pick);
  }
  Result r = finish(grid, moves);
  r.nodes = static_cast<std::int64_t>(moves.size());
  return r;
}

Result randomPlay(const rules::Grid& grid, std::uint64_t seed) {
  Board b = Board::fromGrid(grid);
  std::vector<Group> moves;
  std::vector<Group> options;
  for (;;) {
    options.clear();
    b.forEachGroup([&](const Group& g) { options.push_back(g); });
    if (options.empty()) break;
    const Group pick = options[nextRandom(seed) % options.size()];
    b.remove(pick.cells);
    moves.push_back(pick);
  }
  Result r = finish(grid, moves);
  r.nodes = static_cast<std::int64_t>(moves.size());
  return r;
}

}  // namespace solver
