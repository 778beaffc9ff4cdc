/*
 * Works out board moves, orders and end tests from the grid passed in, keeping no state between
 * calls. A turn runs through findGroup, then fall, then closeColumns, since column closing judges
 * a column by its bottom cell alone. The pattern steps keep their place in counters the caller
 * owns and passes back each time. The text functions turn a grid into characters and back, and
 * snapshotDigest ties that text to level and score.
 */
#include "Classes/Board/BoardRules.h"

#include <cstdio>

#include "Classes/Common/Md5.h"

namespace rules {

// The point (100, 400) gives row 220 / 72 = 3 and column 1. Truncation also puts y = 150, just
// under the board, in row 0.
Cell cellAt(float x, float y) {
  return {static_cast<int>((y - static_cast<float>(kBoardBottom)) / static_cast<float>(kCellSize)),
          static_cast<int>(x / static_cast<float>(kCellSize))};
}

std::vector<Cell> findGroup(const Grid& g, int row, int col) {
  std::vector<Cell> group;
  findGroup(g, row, col, group);
  return group;
}

void findGroup(const Grid& g, int row, int col, std::vector<Cell>& group) {
  group.clear();
  if (!inBoard(row, col)) return;
  const int colour = g[row][col];
  if (colour <= 0) return;

  // The work set as a membership table over keys row * 10 + col (in the same order as row * 100 + col);
  // scanning it in ascending key order is one pass. `taken` plays the star's highlight flag.
  constexpr int kKeys = kRows * kCols;
  std::array<bool, kKeys> inSet{};
  std::array<std::array<bool, kCols>, kRows> taken{};
  int pending = 1;
  inSet[static_cast<std::size_t>(row * kCols + col)] = true;

  // Counts a cell only when its slot was free, so pending stays equal to the number of set slots
  // and the loop below can end.
  auto offer = [&](int r, int k) {
    if (g[r][k] != colour || taken[r][k]) return;
    bool& slot = inSet[static_cast<std::size_t>(r * kCols + k)];
    if (!slot) {
      slot = true;
      ++pending;
    }
  };

  // From (0,1) with its colour also at (0,0) and (1,1), key 1 adds 11 and 0; this pass goes on to
  // 11, the next takes 0.
  while (pending > 0) {
    for (int key = 0; key < kKeys; ++key) {
      if (!inSet[static_cast<std::size_t>(key)]) continue;
      const int r = key / kCols;
      const int k = key % kCols;
      if (r <= 8) offer(r + 1, k);
      if (r > 0) offer(r - 1, k);
      if (k > 0) offer(r, k - 1);
      if (k <= 8) offer(r, k + 1);
      inSet[static_cast<std::size_t>(key)] = false;
      --pending;
      if (g[r][k] == colour && !taken[r][k]) {
        taken[r][k] = true;
        group.push_back({r, k});
      }
    }
  }
}

// Stars at rows 2 and 5 of a column land on rows 0 and 1, in that order.
std::vector<FallMove> fall(Grid& g) {
  std::vector<FallMove> moves;
  applyFall(g, [&](int, const FallMove& m) { moves.push_back(m); });
  return moves;
}

// Needs a fallen grid: a star above an empty bottom cell could be overwritten. A star crossing two
// empty columns is reported twice, once per step.
std::vector<ColumnMove> closeColumns(Grid& g) {
  std::vector<ColumnMove> moves;
  applyCloseColumns(g, [&](int, const ColumnMove& m) { moves.push_back(m); });
  return moves;
}

std::vector<Cell> refillCells(const Grid& g) {
  std::vector<Cell> cells;
  for (int j = 0; j < kCols; ++j) {
    // A column seven high yields rows 7, 8 and 9; a full one yields none.
    for (int k = getCheckEndRow(g, j); k < kRows; ++k) cells.push_back({k, j});
  }
  return cells;
}

bool noGroupLeft(const Grid& g) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const int v = g[r][c];
      if (v == 0) continue;
      // Looking up and right is enough, as each touching pair is met from its lower or left cell.
      if (r + 1 < kRows && g[r + 1][c] == v) return false;
      if (c + 1 < kCols && g[r][c + 1] == v) return false;
    }
  }
  return true;
}

bool isLevelEnd(const Grid& g, Mode mode, bool timeOver) {
  if (mode == Mode::Classic) return noGroupLeft(g);
  if (mode == Mode::Time) return timeOver;
  return true;
}

std::vector<Cell> leftoverOrder(const Grid& g) {
  std::vector<Cell> cells;
  for (int r = kRows - 1; r >= 0; --r) {
    for (int c = kCols - 1; c >= 0; --c) {
      if (g[r][c] != 0) cells.push_back({r, c});
    }
  }
  return cells;
}

Grid applyShuffle(const Grid& g, const std::vector<ShuffleMove>& moves) {
  // A separate grid keeps a star from being overwritten before its own move is read.
  Grid out{};
  for (const ShuffleMove& m : moves) out[m.to.row][m.to.col] = g[m.from.row][m.from.col];
  return out;
}

int topRightStep(int& b, int& c, Cell out[2]) {
  // Tested before the wrap, so the corner (9,9) is still placed after b becomes 9. Cells on the
  // diagonal come alone, others with their mirror: (0,1) with (1,0).
  if (b > 8) return -1;
  if (c > 9) {
    b = b + 1;
    c = b;
  }
  int n = 0;
  out[n++] = {b, c};
  if (b != c) out[n++] = {c, b};
  c = c + 1;
  return n;
}

int topLeftStep(int& b, int& c, Cell out[2]) {
  if (b > 8) return -1;
  if (c < 0) {
    c = 8 - b;
    b = b + 1;
  }
  // Cells with b + c = 9 are their own mirror and come alone; (0,8) comes with (1,9).
  int n = 0;
  out[n++] = {b, c};
  if (b + c != 9) out[n++] = {9 - c, 9 - b};
  c = c - 1;
  return n;
}

int boundPairStep(int& row, int& k, Cell out[2]) {
  if (row > 8 && k > 4) return -1;
  if (k > 4) {
    row = row + 1;
    k = 0;
  }
  out[0] = {row, k};
  out[1] = {row, 9 - k};
  k = k + 1;
  return 2;
}

bool isCompleteSequence(std::span<const SeqCell> seq) {
  // With exactly 100 entries, all on the board and none repeated, no cell can be left out.
  if (seq.size() != static_cast<std::size_t>(kCells)) return false;
  std::array<bool, kCells> seen{};
  for (const SeqCell& s : seq) {
    if (!inBoard(s.row, s.col)) return false;
    bool& slot = seen[static_cast<std::size_t>(s.row * kCols + s.col)];
    if (slot) return false;
    slot = true;
  }
  return true;
}

std::string encodeGrid(const Grid& g) {
  std::string text;
  encodeGrid(g, text);
  return text;
}

void encodeGrid(const Grid& g, std::string& text) {
  text.clear();
  text.reserve(kCells);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const int v = g[r][c];
      if (v >= 1 && v <= 9) {
        text.push_back(static_cast<char>('0' + v));
      } else if (v != 0) {
        // Other values are written in full, so -3 takes two characters and later cells shift
        // along.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", v);
        text += buf;
      } else {
        text.push_back('0');
      }
    }
  }
}

Grid decodeGrid(std::string_view text) {
  Grid g{};
  std::size_t at = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (at >= text.size()) return g;
      const char ch = text[at++];
      const int v = (ch >= '0' && ch <= '9') ? ch - '0' : 0;
      g[r][c] = (v >= 1 && v <= 5) ? v : 0;
    }
  }
  return g;
}

bool isBoardText(std::string_view text) {
  if (text.size() != static_cast<std::size_t>(kCells)) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '5') return false;
  }
  return true;
}

std::string snapshotDigest(std::string_view boardText, int level, int score, std::string_view listRec) {
  // Order and decimal form are part of the digest; changing either would stop stored digests from
  // matching.
  std::string all(boardText);
  all += std::to_string(level);
  all += std::to_string(score);
  all += listRec;
  return md5Hex(all);
}

}  // namespace rules
