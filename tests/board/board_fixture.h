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
#include "tests/support/board_text.h"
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

using lumo_test::boardText;
using lumo_test::checkerText;
using lumo_test::withCells;
