#pragma once
// A compact board for search: one mask per colour, column-major (bit col * 11 + row), so a column is ten
// adjacent bits with an empty one above, a fall is a shift inside a column and a closed column is a shift
// of everything to its right. The empty bit keeps columns apart: a shift up or down never lands on the
// next column, and a carry that runs up a column stops there. Moves are whole groups; the board is always at rest (stars fallen, columns closed), exactly
// as the game's board stands when it accepts the next tap.
#include <array>
#include <bit>
#include <cstdint>

#include "Classes/Board/BoardRules.h"

namespace solver {

using Bits = unsigned __int128;

inline constexpr int kColours = 5;

constexpr Bits bit(int index) { return Bits{1} << index; }
inline constexpr int kStride = rules::kRows + 1;  // bits a column takes
constexpr int bitIndex(int row, int col) { return col * kStride + row; }

// Both halves counted at once, in line: without a count instruction in the target, std::popcount is a
// library call per word, and counting is much of the search's time.
inline int popcount(Bits b) {
#if defined(__POPCNT__) || !(defined(__x86_64__) || defined(__i386__))
  return std::popcount(static_cast<std::uint64_t>(b)) + std::popcount(static_cast<std::uint64_t>(b >> 64));
#else
  constexpr std::uint64_t k1 = 0x5555555555555555ull, k2 = 0x3333333333333333ull, k4 = 0x0f0f0f0f0f0f0f0full;
  std::uint64_t lo = static_cast<std::uint64_t>(b), hi = static_cast<std::uint64_t>(b >> 64);
  lo -= (lo >> 1) & k1;
  hi -= (hi >> 1) & k1;
  lo = (lo & k2) + ((lo >> 2) & k2);
  hi = (hi & k2) + ((hi >> 2) & k2);
  const std::uint64_t sum = ((lo + (lo >> 4)) & k4) + ((hi + (hi >> 4)) & k4);  // bytes of at most 16
  return static_cast<int>((sum * 0x0101010101010101ull) >> 56);
#endif
}
inline int lowestBit(Bits b) {
  const auto lo = static_cast<std::uint64_t>(b);
  return lo ? std::countr_zero(lo) : 64 + std::countr_zero(static_cast<std::uint64_t>(b >> 64));
}

// Masks built once at compile time.
struct Masks {
  Bits all = 0;  // the 100 cells
  std::array<Bits, rules::kCols> column{};
  std::array<Bits, rules::kCols + 1> below{};  // the columns left of c
  constexpr Masks() {
    for (int c = 0; c < rules::kCols; ++c) {
      for (int r = 0; r < rules::kRows; ++r) {
        const Bits b = bit(bitIndex(r, c));
        all |= b;
        column[static_cast<std::size_t>(c)] |= b;
      }
      below[static_cast<std::size_t>(c + 1)] = below[static_cast<std::size_t>(c)] | column[static_cast<std::size_t>(c)];
    }
  }
};
inline constexpr Masks kMasks{};

// One legal move: a group of two or more stars of one colour.
struct Group {
  Bits cells = 0;
  int colour = 0;  // 0..4 (the game's colour minus one)
  int size = 0;
  // The cell the player taps: the group's lowest cell in its leftmost column.
  rules::Cell tap() const {
    const int i = lowestBit(cells);
    return {i % kStride, i / kStride};
  }
};

struct Board {
  std::array<Bits, kColours> colour{};

  static Board fromGrid(const rules::Grid& g) {
    Board b;
    for (int r = 0; r < rules::kRows; ++r) {
      for (int c = 0; c < rules::kCols; ++c) {
        const int v = g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (v >= 1 && v <= kColours) b.colour[static_cast<std::size_t>(v - 1)] |= bit(bitIndex(r, c));
      }
    }
    return b;
  }
  rules::Grid toGrid() const {
    rules::Grid g{};
    for (int k = 0; k < kColours; ++k) {
      for (Bits m = colour[static_cast<std::size_t>(k)]; m; m &= m - 1) {
        const int i = lowestBit(m);
        g[static_cast<std::size_t>(i % kStride)][static_cast<std::size_t>(i / kStride)] = k + 1;
      }
    }
    return g;
  }

  Bits occupied() const {
    Bits u = 0;
    for (const Bits m : colour) u |= m;
    return u;
  }
  int stars() const { return popcount(occupied()); }
  bool operator==(const Board&) const = default;

  // The group of `seed` (cells of `same`) within the cells of `same`. Each round spreads one step down
  // and sideways and all the way up: adding the group to its colour carries through every run of the
  // colour above a cell of the group, and the bits the carry cleared are the run.
  static Bits flood(Bits seed, Bits same) {
    Bits g = seed;
    for (;;) {
      Bits n = g | (((g >> 1) | (g << kStride) | (g >> kStride)) & same);
      n |= same & ~(same + n);
      if (n == g) return g;
      g = n;
    }
  }

  // True while some star has a neighbour of its colour (the classic end test).
  bool hasMove() const {
    for (const Bits m : colour) {
      if (m & ((m << 1) | (m << kStride))) return true;
    }
    return false;
  }

  // The stars of `same` with a neighbour in `same`: the only ones that can start a group.
  static Bits paired(Bits same) {
    return same & ((same << 1) | (same >> 1) | (same << kStride) | (same >> kStride));
  }

  // Calls `fn(const Group&)` for every group of two or more, colour by colour, lowest cell first.
  template <class Fn>
  void forEachGroup(Fn&& fn) const {
    for (int k = 0; k < kColours; ++k) {
      const Bits same = colour[static_cast<std::size_t>(k)];
      for (Bits left = paired(same); left;) {
        const Bits g = flood(left & (~left + 1), same);
        left &= ~g;
        fn(Group{g, k, popcount(g)});
      }
    }
  }

  // Removes `cells`, lets the stars above fall and closes empty columns to the left.
  void remove(Bits cells) {
    // Highest cell first, so the indices still to come are unchanged by each shift.
    while (cells) {
      const int i = 127 - (static_cast<std::uint64_t>(cells >> 64) ? std::countl_zero(static_cast<std::uint64_t>(cells >> 64))
                                                                     : 64 + std::countl_zero(static_cast<std::uint64_t>(cells)));
      cells &= ~bit(i);
      const Bits col = kMasks.column[static_cast<std::size_t>(i / kStride)];
      const Bits lower = bit(i) - 1;
      const Bits keep = ~col | (col & lower);
      const Bits above = col & ~lower & ~bit(i);
      for (Bits& m : colour) m = (m & keep) | ((m & above) >> 1);
    }
    const Bits occ = occupied();
    for (int c = rules::kCols - 2; c >= 0; --c) {
      if (occ & kMasks.column[static_cast<std::size_t>(c)]) continue;
      const Bits left = kMasks.below[static_cast<std::size_t>(c)];
      for (Bits& m : colour) m = (m & left) | ((m >> kStride) & ~left);
    }
  }
};

}  // namespace solver
