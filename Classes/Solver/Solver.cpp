#include "Classes/Solver/Solver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unordered_map>

namespace solver {

int groupPoints(int n) { return n >= 2 ? 5 * n * n : 0; }

int endBonus(int left) {
  if (left == 0) return 2500;
  if (left >= 1 && left <= 9) return 2000 - 20 * left * left;
  return 0;
}

namespace {

// The beam's share of the budget; the rest refines its best line (below). On the level-1 openings 0.8
// found the most at 100 ms (0.4 to 0.7 and 0.9 less), and 0.5 found less at 1 s and 10 s.
constexpr double kBeamShare = 0.8;
// The refinement's levels, tries per level, learning rate, and the prior: a group's weight grows by
// kSizeWeight a star, and the kept colour loses kKeepBack unless it goes as one group.
constexpr int kRefineLevels = 3;
constexpr int kTriesPerLevel = 100;
constexpr float kAdaptRate = 1.0f;
constexpr float kSizeWeight = 0.3f;
constexpr float kKeepBack = 3.0f;

double steadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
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

Solver::Solver(std::uint64_t seed) : seed_(seed), clock_(steadyMilliseconds) {}

bool Solver::spent() {
  if (stopped_) return true;
  if (phase_.nodes > 0 && nodes_ >= phase_.nodes) stopped_ = true;
  // The clock is read every 64 moves or so: cheap, and well inside a 10 ms budget's tolerance.
  if (phase_.milliseconds > 0.0 && nodes_ >= nextClockRead_) {
    nextClockRead_ = nodes_ + 64;
    if (clock_() - start_ >= phase_.milliseconds) stopped_ = true;
  }
  return stopped_;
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

Result Solver::solve(const rules::Grid& grid, const Budget& budget) {
  budget_ = budget;
  start_ = clock_();
  nodes_ = 0;
  nextClockRead_ = 0;
  stopped_ = false;
  bestTotal_ = -1;
  best_.clear();
  random_ = seed_;

  const Board root = Board::fromGrid(grid);
  phase_ = {budget.nodes > 0 ? std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(budget.nodes) * kBeamShare)) : 0,
            budget.milliseconds * kBeamShare};
  beam(root);
  phase_ = budget;
  stopped_ = false;
  nextClockRead_ = 0;
  refine(root);

  Result r = finish(grid, best_);
  r.nodes = nodes_;
  r.milliseconds = clock_() - start_;
  return r;
}

void Solver::beam(const Board& root) {
  const Budget& budget = budget_;
  std::uint64_t& random = random_;
  std::vector<Group> tail;
  std::vector<Group> prefix;
  offer({}, 0, tail, rollout(root, &tail));

  std::vector<std::vector<Line>> depths;
  std::vector<Line> candidates;
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  std::unordered_map<std::uint64_t, std::size_t> seen;
  // About one position in 16 moves is rolled out; the table is sized to hold them all.
  const double expected = budget.nodes > 0 ? static_cast<double>(budget.nodes) : budget.milliseconds * 2000.0;
  std::size_t slots = 4096;
  while (slots < (std::size_t{1} << 21) && static_cast<double>(slots) * 16.0 < expected) slots *= 2;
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
// each group with a weight of exp(prior + the policy's weights for its colour and tap cell and for its
// colour and size); each level plays the level below a number of times, adapting its policy toward the
// best line it has after every try. The prior favours large groups and keeps the most common colour back,
// as the rollout does.
struct PlayoutPolicy {
  std::array<float, kColours * 128> cell{};
  std::array<float, kColours * 32> size{};
  static std::size_t cellCode(const Group& g) { return static_cast<std::size_t>(g.colour * 128 + lowestBit(g.cells)); }
  static std::size_t sizeCode(const Group& g) { return static_cast<std::size_t>(g.colour * 32 + std::min(g.size, 31)); }
};

namespace {

// The groups of a position with their playout weights, normalised to sum to one.
struct Options {
  std::array<Group, 52> group;
  std::array<float, 52> p;
  int count = 0;
  void fill(const Board& b, const PlayoutPolicy& policy, int keep) {
    count = 0;
    b.forEachGroup([&](const Group& g) { group[static_cast<std::size_t>(count++)] = g; });
    const int keepLeft = popcount(b.colour[static_cast<std::size_t>(keep)]);
    float most = -1e30f;
    for (int i = 0; i < count; ++i) {
      const Group& g = group[static_cast<std::size_t>(i)];
      float w = kSizeWeight * static_cast<float>(g.size) + policy.cell[PlayoutPolicy::cellCode(g)] +
                policy.size[PlayoutPolicy::sizeCode(g)];
      if (g.colour == keep && g.size != keepLeft) w -= kKeepBack;
      p[static_cast<std::size_t>(i)] = w;
      most = std::max(most, w);
    }
    float sum = 0.f;
    for (int i = 0; i < count; ++i) sum += (p[static_cast<std::size_t>(i)] = std::exp(p[static_cast<std::size_t>(i)] - most));
    for (int i = 0; i < count; ++i) p[static_cast<std::size_t>(i)] /= sum;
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
    float r = static_cast<float>(static_cast<double>(nextRandom(random_) >> 11) * 0x1p-53);
    int k = 0;
    while (k + 1 < o.count && (r -= o.p[static_cast<std::size_t>(k)]) > 0.f) ++k;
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
      policy.cell[PlayoutPolicy::cellCode(g)] -= kAdaptRate * o.p[static_cast<std::size_t>(i)];
      policy.size[PlayoutPolicy::sizeCode(g)] -= kAdaptRate * o.p[static_cast<std::size_t>(i)];
    }
    policy.cell[PlayoutPolicy::cellCode(move)] += kAdaptRate;
    policy.size[PlayoutPolicy::sizeCode(move)] += kAdaptRate;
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
  if (!root.hasMove() || (budget_.nodes <= 0 && budget_.milliseconds <= 0.0)) return;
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
