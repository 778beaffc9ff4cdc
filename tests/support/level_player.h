#pragma once
// Plays a level as a player who always takes the largest group: whenever the board would take a tap, one
// is queued on a star of the largest group (the tap reaches the game in the next frame).
#include <cstddef>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "engine/core/director.h"
#include "engine/input/input.h"

namespace level_player {

// A cell of the largest group of `g` (the first met in row order among equals); {-1, -1} when no group has
// two stars.
inline rules::Cell largestGroup(const rules::Grid& g) {
  rules::Cell best{-1, -1};
  std::size_t bestSize = 1;
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      if (g[r][c] == 0) continue;
      const std::size_t n = rules::findGroup(g, r, c).size();
      if (n > bestSize) {
        bestSize = n;
        best = {r, c};
      }
    }
  }
  return best;
}

// Queues a tap on the largest group when the board is at rest in play and takes taps; answers whether it
// did.
inline bool tapLargestGroup(const Lumo& board) {
  const LumoState* state = board.GetCurState();
  if (!state || state->GetStatus() != GameRunningState::kStatus || !board.CheckCanClick() || !board.isSettled()) {
    return false;
  }
  const rules::Cell target = largestGroup(rules::decodeGrid(board.gridText()));
  if (target.row < 0) return false;
  const rules::Point p = rules::cellCentre(target.row, target.col);
  eng::Director::instance().input().queueTap({p.x, p.y});
  return true;
}

}  // namespace level_player
