#include "Classes/Solver/Solver.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace solver {

int groupPoints(int n) { return n >= 2 ? 5 * n * n : 0; }

int endBonus(int left) {
  if (left == 0) return 2500;
  if (left >= 1 && left <= 9) return 2000 - 20 * left * left;
  return 0;
}

namespace {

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
  if (budget_.nodes > 0 && nodes_ >= budget_.nodes) stopped_ = true;
  // The clock is read every 64 moves or so: cheap, and well inside a 10 ms budget's tolerance.
  if (budget_.milliseconds > 0.0 && nodes_ >= nextClockRead_) {
    nextClockRead_ = nodes_ + 64;
    if (clock_() - start_ >= budget_.milliseconds) stopped_ = true;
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
  std::uint64_t random = seed_;

  const Board root = Board::fromGrid(grid);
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

  Result r = finish(grid, best_);
  r.nodes = nodes_;
  r.milliseconds = clock_() - start_;
  return r;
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
