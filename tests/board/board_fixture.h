#pragma once
// The shared game set-up (without a bridge, the clock a quarter second past a fixed instant) and a real
// game screen whose board the tests drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Board/Star.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "tests/support/game_fixture.h"

class BoardTest : public GameFixture {
 protected:
  BoardTest() : GameFixture({.start = {1798000000, 250000}, .bridge = false}) {}

  // A game screen in `mode` at `level` with its frame driver running but no level started.
  LumoLayer* makeScreen(int mode = LumoDataMgr::kModeClassic, int level = 1) {
    eng::settings().setInt("nowMode", mode);
    data()->setLevel(level);
    screen = scene()->add(eng::make<LumoLayer>(), LumoLayer::kZOrder, LumoLayer::kTag);
    screen->scheduleUpdate();
    board = screen->getBoard();
    return screen;
  }

  // A screen whose board holds `text` (bottom row first) at rest and in play.
  Lumo* boardWith(const std::string& text, int mode = LumoDataMgr::kModeClassic) {
    makeScreen(mode);
    EXPECT_TRUE(board->placeStarsFromText(text));
    return board;
  }

  // Until no removal runs and every star rests.
  bool settle(int limit = 600) {
    return runUntil([&] { return board->pendingCount() == 0 && !board->CheckIsShowSparkList() &&
                                 board->movingCount() == 0 && board->isSettled(); },
                    limit);
  }

  // Straight to the board's click handler at the centre of a cell (this hides the fixture's node tap).
  void tap(int row, int col) {
    const rules::Point p = rules::cellCentre(row, col);
    board->onClick({p.x, p.y});
  }
  int status() const { return board->GetCurState() ? board->GetCurState()->GetStatus() : -1; }

  std::vector<std::string> effects() {
    std::vector<std::string> out;
    for (const std::string& l : audio.take()) {
      if (l.rfind("effect ", 0) == 0) out.push_back(l.substr(7));
    }
    return out;
  }

  LumoLayer* screen = nullptr;
  Lumo* board = nullptr;
};

// Board texts are bottom row first; these build them from rows given top row first, as seen on screen.
inline std::string boardText(std::vector<std::string> rowsTopFirst) {
  std::string text(100, '0');
  const int n = static_cast<int>(rowsTopFirst.size());
  for (int i = 0; i < n; ++i) {
    const int row = n - 1 - i;
    const std::string& line = rowsTopFirst[static_cast<std::size_t>(i)];
    for (int c = 0; c < 10 && c < static_cast<int>(line.size()); ++c) {
      const char ch = line[static_cast<std::size_t>(c)];
      text[static_cast<std::size_t>(row * 10 + c)] = (ch >= '1' && ch <= '5') ? ch : '0';
    }
  }
  return text;
}

// A full board without any group: a checkerboard of colours 1 and 2.
inline std::string checkerText() {
  std::string text(100, '0');
  for (int i = 0; i < 100; ++i) text[static_cast<std::size_t>(i)] = ((i / 10 + i % 10) % 2) ? '2' : '1';
  return text;
}

inline std::string withCells(std::string text, std::initializer_list<std::pair<int, int>> cells, char colour) {
  for (auto [r, c] : cells) text[static_cast<std::size_t>(r * 10 + c)] = colour;
  return text;
}
