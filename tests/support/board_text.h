#pragma once
// Boards drawn as text for tests. Rows are given top row first, as the board looks on screen, each from
// column 0; '1'..'5' are the colours and any other character ('.', '0', ' ') an empty cell; rows or
// columns not given are empty. The board and the saved game keep their 100 cells bottom row first, the
// form boardText() and checkerText() answer.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Board/BoardRules.h"

namespace lumo_test {

template <class Put>
void forEachDrawnCell(const std::vector<std::string>& rowsTopFirst, Put put) {
  const int n = static_cast<int>(rowsTopFirst.size());
  for (int i = 0; i < n; ++i) {
    const int row = n - 1 - i;
    if (row >= rules::kRows) continue;
    const std::string& line = rowsTopFirst[static_cast<std::size_t>(i)];
    for (int c = 0; c < rules::kCols && c < static_cast<int>(line.size()); ++c) {
      const char ch = line[static_cast<std::size_t>(c)];
      if (ch >= '1' && ch <= '5') put(row, c, ch - '0');
    }
  }
}

inline rules::Grid boardGrid(const std::vector<std::string>& rowsTopFirst) {
  rules::Grid g{};
  forEachDrawnCell(rowsTopFirst, [&](int row, int col, int colour) { g[row][col] = colour; });
  return g;
}

inline std::string boardText(const std::vector<std::string>& rowsTopFirst) {
  std::string text(rules::kCells, '0');
  forEachDrawnCell(rowsTopFirst, [&](int row, int col, int colour) {
    text[static_cast<std::size_t>(row * rules::kCols + col)] = static_cast<char>('0' + colour);
  });
  return text;
}

// A full board without any group: colour `even` where row + column is even, `odd` elsewhere.
inline std::string checkerText(char even = '1', char odd = '2') {
  std::string text(rules::kCells, '0');
  for (int i = 0; i < rules::kCells; ++i) {
    text[static_cast<std::size_t>(i)] = ((i / rules::kCols + i % rules::kCols) % 2) ? odd : even;
  }
  return text;
}

inline rules::Grid checkerGrid() {
  rules::Grid g{};
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) g[r][c] = ((r + c) % 2) ? 2 : 1;
  }
  return g;
}

// A board whose ten rows all read `row`.
inline std::string sameRows(const std::string& row) {
  return boardText(std::vector<std::string>(rules::kRows, row));
}

// `text` with the given (row, column) cells set to `colour`.
inline std::string withCells(std::string text, std::initializer_list<std::pair<int, int>> cells, char colour) {
  for (auto [r, c] : cells) text[static_cast<std::size_t>(r * rules::kCols + c)] = colour;
  return text;
}

}  // namespace lumo_test
