// The three props on the board: the hammer's 3 x 3 blast, the reshuffle and the colour brush. The screen
// arms them (and pays for the reshuffle); the board runs them and charges the hammer and the brush.
#include <cstdio>
#include <cstdlib>

#include "Classes/Board/BoardHost.h"
#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Board/Star.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/platform/services.h"
#include "engine/ui/sprite.h"

namespace {

constexpr int kBrushEffectTag = 501;

}  // namespace

// --- hammer -----------------------------------------------------------------------------------------

void Lumo::useHammer() {
  if (showingSparks || !removalQueue.empty()) return;
  for (auto& row : grid) {
    for (Star* s : row) {
      if (s) s->highlighted = false;
    }
  }
  selectedList.clear();
  if (curStatus() == GameRunningState::kStatus) changeState(std::make_unique<UseHammerState>(this));
}

void Lumo::hammerTap(int row, int col, eng::Vec2 point) {
  eng::audio().playEffect("sounds/skill.mp3");
  hammerBusy = true;
  clearSelectStars();
  selectedList.clear();

  const bool blastRuns = screen && screen->PlayHammerBlast(point, [this] { DestoryCatEffectCallback(nullptr); });
  for (int r = row - 1; r <= row + 1; ++r) {
    for (int c = col - 1; c <= col + 1; ++c) {
      if (!rules::inBoard(r, c) || !grid[r][c]) continue;
      Star* s = grid[r][c];
      selectedList.push_back({s->row, s->col, s});
    }
  }
  if (!blastRuns) {
    // Without the blast animation its end never comes; the hammer lands at once instead of locking taps.
    eng::logf(eng::LogLevel::Warning, "hammer: no explosion animation from res/baozha.csb; landing at once");
    DestoryCatEffectCallback(nullptr);
  }
}

void Lumo::DestoryCatEffectCallback(eng::Node*) {
  if (levelEnded) {
    // The level ended during the blast (the time ran out): its leftovers are being cleared, so the blast
    // lands nothing and costs nothing, and the board stays in its end state.
    selectedList.clear();
    if (screen) screen->HideTip();
  } else {
    onReduce(1);
  }
  saveAgainAfterEffect();
  if (screen) screen->StopPropPulses();
  const int status = curStatus();
  if (settled && status != GamePassLevelState::kStatus && status != GameOverState::kStatus) {
    changeState(std::make_unique<GameRunningState>(this));
  }
  hammerBusy = false;
  if (screen) screen->EndHammerBlast();
}

// --- reshuffle --------------------------------------------------------------------------------------

void Lumo::useReset() {
  if (!curState || showingSparks || !removalQueue.empty()) return;
  if (curState->GetStatus() == GameRunningState::kStatus) changeState(std::make_unique<UseResetState>(this));
  if (curState->GetStatus() != UseResetState::kStatus) return;

  for (auto& row : grid) {
    for (Star* s : row) {
      if (s) s->highlighted = false;
    }
  }
  clearSelectStars();
  selectedList.clear();
  settled = false;
  undoValid = false;  // a prop's effect is never taken back

  const eng::TimeOfDay now = eng::wallClock().now();
  // Milliseconds of the time of day, in 32-bit arithmetic as it has always been computed.
  const std::uint32_t seed = static_cast<std::uint32_t>(now.seconds) * 1000u +
                             static_cast<std::uint32_t>(now.microseconds / 1000);
  srand48(static_cast<long>(static_cast<std::int32_t>(seed)));

  const auto moves = rules::reshuffleTargets(colourGrid(), [] { return lrand48(); });
  std::vector<Star*> noted;
  noted.reserve(moves.size());
  for (const rules::ShuffleMove& m : moves) {
    Star* s = grid[m.from.row][m.from.col];
    s->destPos = centre(m.to.row, m.to.col);
    s->row = m.to.row;
    s->col = m.to.col;
    noted.push_back(s);
  }
  for (auto& row : grid) row.fill(nullptr);
  for (Star* s : noted) {
    grid[s->row][s->col] = s;
    s->atRest = false;
  }
}

// --- colour brush -----------------------------------------------------------------------------------

void Lumo::OnChangeColor(eng::Vec2) { useChangeColor(); }

void Lumo::useChangeColor() {
  if (!curState || showingSparks || !removalQueue.empty()) return;
  if (curState->GetStatus() == GameRunningState::kStatus) {
    changeState(std::make_unique<UseChangeColorState>(this));
  }
}

int Lumo::GetChangeColor(eng::Vec2) const {
  if (!screen || screen->ChosenColour() < 0) return -1;
  return screen->ChosenColour();
}

void Lumo::onClick_ChangeColor(eng::Vec2 point) {
  auto* state = dynamic_cast<UseChangeColorState*>(curState.get());
  if (!state) return;
  const rules::Cell cell = rules::cellAt(point.x, point.y);
  const int c = GetChangeColor(point);
  if (c > 0) {
    if (screen) screen->ShowTip(getGameStringData()->GetData(143));
    state->colourChosen = true;
    brushColour = c;
  }
  if (!state->colourChosen || !rules::inBoard(cell.row, cell.col)) return;
  Star* star = grid[cell.row][cell.col];
  if (!star || star->colour == brushColour) return;
  if (!GenChangeColorCatEffect(cell.row, cell.col)) return;
  eng::audio().playEffect("sounds/skill.mp3");
  brushBusy = true;
  brushTargetCol = cell.col;
  brushTargetRow = cell.row;
}

eng::Node* Lumo::GenChangeColorCatEffect(int row, int col) {
  if (!screen || !rules::inBoard(row, col)) return nullptr;
  auto effect = eng::Sprite::createWithSpriteFrameName("destroy_effect_0.png");
  if (!effect) return nullptr;
  std::vector<std::shared_ptr<eng::SpriteFrame>> frames;
  eng::SpriteFrameCache& cache = eng::SpriteFrameCache::instance();
  for (int i = 0; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "destroy_effect_%d.png", i);
    if (auto f = cache.getSpriteFrameByName(name)) frames.push_back(std::move(f));
  }
  effect->setPosition(centre(row, col));
  effect->runAction(eng::act::sequence(eng::act::animate(std::move(frames), 0.1f),
                                       eng::act::callFuncN([this](eng::Node* n) { ChangeColorCatEffectCallback(n); })));
  return screen->StarLayer().add(std::move(effect), 0, kBrushEffectTag);
}

void Lumo::ChangeColorCatEffectCallback(eng::Node* effect) {
  if (effect) effect->removeFromParent();
  if (screen) screen->EndColourChoice(brushColour);

  // The level may have ended while the paint played (the time ran out): its leftovers are being cleared,
  // so the paint lands nothing and costs nothing, and the board stays in its end state.
  const bool lands = !levelEnded;
  const int r = brushTargetRow;
  const int c = brushTargetCol;
  if (lands && rules::inBoard(r, c)) {
    if (grid[r][c]) detachStar(grid[r][c]);
    grid[r][c] = nullptr;
    if (screen) {
      if (auto star = makeStar(brushColour, r, c)) {
        star->setPos(centre(r, c));
        grid[r][c] = screen->StarLayer().add(std::move(star));
      }
    }
  }

  for (auto& row : grid) {
    for (Star* s : row) {
      if (s) s->highlighted = false;
    }
  }
  if (screen) screen->StopPropPulses();
  clearSelectStars();
  selectedList.clear();
  if (screen) screen->HideTip();
  brushBusy = false;
  if (!lands) {
    savedDuringEffect = false;
    return;
  }
  undoValid = false;  // a prop's effect is never taken back

  LumoDataMgr* data = getLumoDataMgr();
  if (data->getChangeColorCount() > 0) {
    data->setChangeColorCount(data->getChangeColorCount() - 1);
    if (screen) screen->ShowPropCounts();
  } else if (data->getCurMoney() >= 5) {
    data->setCurMoney(data->getCurMoney() - 5);
    if (screen) screen->ShowCoin(data->getCurMoney());
  }

  changeState(std::make_unique<GameRunningState>(this));
  // A recolouring can leave no group, like any other change to the board.
  if (isLevelEnd()) LevelEndHandle();
  saveAgainAfterEffect();
}
