#pragma once
// The rules of play as plain functions over a 10 x 10 grid, with no display code: the group search, the
// fall with its hop, column closing, the time mode's refill cells, the end tests, the order in which
// leftovers burst, the reshuffle, the opening patterns' fill orders and the saved board text.
//
// Grids are indexed [row][col], row 0 at the bottom, column 0 at the left. The colour grid holds 0 for an
// empty cell and 1..5 for a star. The settling rules are templates over the cell type so that the board
// runs exactly the same code over its grid of star pointers (an empty cell is T{}), while tests and the
// fuzzer use colour grids.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

inline constexpr int kRows = 10;
inline constexpr int kCols = 10;
inline constexpr int kCells = kRows * kCols;
inline constexpr int kCellSize = 72;
inline constexpr int kBoardBottom = 180;  // y of the board's lower edge on the game screen
inline constexpr int kHopHeight = 160;    // a falling star first rises this far above its old cell
// The mode a level is played in, as far as the rules care.
enum class Mode { Classic, Time, Other };

template <class T>
using GridOf = std::array<std::array<T, kCols>, kRows>;
using Grid = GridOf<int>;

struct Cell {
  int row = 0;
  int col = 0;
  bool operator==(const Cell&) const = default;
};

struct Point {
  float x = 0.f;
  float y = 0.f;
  bool operator==(const Point&) const = default;
};

inline constexpr bool inBoard(int row, int col) { return row >= 0 && row < kRows && col >= 0 && col < kCols; }
inline constexpr Point cellCentre(int row, int col) {
  return {static_cast<float>(col * kCellSize + 36), static_cast<float>(row * kCellSize + 216)};
}
// The lower-left corner of a cell.
inline constexpr Point cellOrigin(int row, int col) {
  return {static_cast<float>(col * kCellSize), static_cast<float>(row * kCellSize + kBoardBottom)};
}
// Where a star that falls from `row` first rises to: 160 above the centre of its old cell.
inline constexpr Point hopPoint(int row, int col) {
  return {static_cast<float>(col * kCellSize + 36), static_cast<float>(row * kCellSize + 376)};
}
// The cell under a screen point, truncated toward zero (may lie outside the board).
Cell cellAt(float x, float y);

// --- group search -----------------------------------------------------------------------------------
// The orthogonally connected group of the star at (row, col), in the order the board visits it: an
// ordered work set of keys row * 100 + col is walked in ascending passes; keys added above the current
// one are visited later in the same pass, smaller ones in the next pass. Neighbours are examined above,
// below, left, right. Cells holding a colour <= 0 never match (the board marks stars that are already
// selected that way). Empty result for an empty or out-of-board cell.
std::vector<Cell> findGroup(const Grid& g, int row, int col);
// The same into `group` (emptied first; its room is kept, so a caller that keeps it takes no memory).
void findGroup(const Grid& g, int row, int col, std::vector<Cell>& group);

// --- settling ---------------------------------------------------------------------------------------
// One star moved by the fall: from (fromRow, col) to (toRow, col), hopping up to `hop` first.
struct FallMove {
  int fromRow = 0;
  int toRow = 0;
  int col = 0;
  Point hop;
  bool operator==(const FallMove&) const = default;
};

// One star moved one column left by column closing.
struct ColumnMove {
  int row = 0;
  int fromCol = 0;
  int toCol = 0;
  bool operator==(const ColumnMove&) const = default;
};

template <class T>
bool isNeedHoriAdjust(const GridOf<T>& g) {
  bool emptySeen = false;
  for (int c = 0; c < kCols; ++c) {
    if (g[0][c] == T{}) {
      emptySeen = true;
    } else if (emptySeen) {
      return true;
    }
  }
  return false;
}

// The largest column whose bottom cell holds a star; -1 when row 0 is empty.
template <class T>
int getCheckEndCol(const GridOf<T>& g) {
  for (int c = kCols - 1; c >= 0; --c) {
    if (g[0][c] != T{}) return c;
  }
  return -1;
}

// The number of stars stacked from the bottom of a column without a gap.
template <class T>
int getCheckEndRow(const GridOf<T>& g, int col) {
  int h = 0;
  for (int i = 0; i < kRows; ++i) {
    if (h < kRows && g[h][col] != T{}) ++h;
  }
  return h;
}

template <class T>
int countStars(const GridOf<T>& g) {
  int n = 0;
  for (const auto& row : g) {
    for (const T& v : row) n += (v != T{}) ? 1 : 0;
  }
  return n;
}

// Every empty cell, visited row by row from the bottom, takes the lowest star above it in its column.
// `onMove(value, move)` is called for each star moved, after the grid holds it in its new cell.
template <class T, class OnMove>
void applyFall(GridOf<T>& g, OnMove&& onMove) {
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < kCols; ++j) {
      if (g[i][j] != T{}) continue;
      for (int k = i + 1; k < kRows; ++k) {
        if (g[k][j] == T{}) continue;
        g[i][j] = g[k][j];
        g[k][j] = T{};
        onMove(g[i][j], FallMove{k, i, j, hopPoint(k, j)});
        break;
      }
    }
  }
}

// While an empty bottom cell has a star to its right: shift every column right of the leftmost empty one
// one column left (empty cells move too) and empty the last occupied column. `onMove(value, move)` for
// each star moved, in the order of the passes.
template <class T, class OnMove>
void applyCloseColumns(GridOf<T>& g, OnMove&& onMove) {
  while (isNeedHoriAdjust(g)) {
    const int e = getCheckEndCol(g);
    int l = 0;
    while (l <= e && g[0][l] != T{}) ++l;
    for (int m = l; m < e; ++m) {
      for (int c = 0; c < kRows; ++c) {
        g[c][m] = g[c][m + 1];
        if (g[c][m] != T{}) onMove(g[c][m], ColumnMove{c, m + 1, m});
      }
    }
    for (int c = 0; c < kRows; ++c) g[c][e] = T{};
  }
}

std::vector<FallMove> fall(Grid& g);
std::vector<ColumnMove> closeColumns(Grid& g);

// The cells the time mode refills: per column 0..9, rows getCheckEndRow(col)..9.
std::vector<Cell> refillCells(const Grid& g);

// --- end of a level ---------------------------------------------------------------------------------
// Classic mode: true when no star has a star of its colour directly above it or to its right.
bool noGroupLeft(const Grid& g);
// The level-end test of a mode: classic as above; time mode exactly when the time is over; any other
// mode always.
bool isLevelEnd(const Grid& g, Mode mode, bool timeOver);

// Leftovers burst from the top-right corner: rows 9..0, within a row columns 9..0.
std::vector<Cell> leftoverOrder(const Grid& g);

// --- reshuffle --------------------------------------------------------------------------------------
// One star's new cell.
struct ShuffleMove {
  Cell from;
  Cell to;
  bool operator==(const ShuffleMove&) const = default;
};
// For each occupied cell in row order, r = next() mod (keys left) picks the r-th smallest of the occupied
// cells not yet given out. The moves are in the order the cells were visited.
template <class Next>
std::vector<ShuffleMove> reshuffleTargets(const Grid& g, Next&& next) {
  std::vector<int> keys;  // ascending: row-major order equals key order
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (g[r][c] != 0) keys.push_back(r * 100 + c);
    }
  }
  std::vector<ShuffleMove> moves;
  moves.reserve(keys.size());
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (g[r][c] == 0) continue;
      const long v = next();
      const std::size_t pick = static_cast<std::size_t>(v % static_cast<long>(keys.size()));
      const int key = keys[pick];
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(pick));
      moves.push_back({{r, c}, {key / 100, key % 100}});
    }
  }
  return moves;
}
// Applies reshuffle moves to a colour grid (tests; the board moves its stars itself).
Grid applyShuffle(const Grid& g, const std::vector<ShuffleMove>& moves);

// --- opening patterns -------------------------------------------------------------------------------
// The counter-driven fill orders. Each step writes the cells to place into `out` and answers how many
// (0, 1 or 2), or -1 when the pattern is finished and its timer should stop.
// Pattern 2: L-shapes from the lower left; b and c start at 0.
int topRightStep(int& b, int& c, Cell out[2]);
// Pattern 3: anti-diagonal L-shapes from the lower right; b starts at 0, c at 9.
int topLeftStep(int& b, int& c, Cell out[2]);
// Pattern 4: rows from the bottom, outer pairs first; row and k start at 0.
int boundPairStep(int& row, int& k, Cell out[2]);
// The configured cell sequence of patterns 5 and 6 is usable only if it names every cell exactly once.
struct SeqCell {
  int row;
  int col;
};
bool isCompleteSequence(std::span<const SeqCell> seq);

// --- saved board text -------------------------------------------------------------------------------
// 100 characters, bottom row first and left to right: '0' empty, '1'..'5' the colour.
std::string encodeGrid(const Grid& g);
// The same into `text` (its room is kept).
void encodeGrid(const Grid& g, std::string& text);
// Fills cells in the same order while text remains: a decimal digit reads as its value (1..5 a colour,
// anything else an empty cell), any other character as 0. Short text leaves the remaining cells empty;
// characters beyond the hundredth are ignored.
Grid decodeGrid(std::string_view text);
// True for exactly 100 characters, each '0'..'5'.
bool isBoardText(std::string_view text);
// The saved board's check value: MD5 of board text, level, score and the pending-removal text.
std::string snapshotDigest(std::string_view boardText, int level, int score, std::string_view listRec);

}  // namespace rules
