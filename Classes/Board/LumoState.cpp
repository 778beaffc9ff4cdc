#include "Classes/Board/LumoState.h"

#include <memory>
#include <string>

#include "Classes/Board/BoardHost.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/ResultDialogs.h"
#include "Classes/Common/SceneTags.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"

namespace {

constexpr float kClearStep = 0.3f;  // one leftover star per step
constexpr int kWinDialogTag = lumo_scene::kWinDialogTag;
constexpr int kFailDialogTag = lumo_scene::kFailDialogTag;

eng::Node* sceneChild(int tag) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  return scene ? scene->getChildByTag(tag) : nullptr;
}

}  // namespace

void LumoState::reserveMemory() {
  // A state being replaced is freed only at the next frame, so a few may be alive at once.
  for (std::size_t bytes : {sizeof(GameInitState), sizeof(GameRunningState), sizeof(GamePassLevelState),
                            sizeof(GameOverState), sizeof(UseHammerState), sizeof(UseResetState),
                            sizeof(UseChangeColorState)}) {
    eng::block_pool::reserve(bytes, 4);
  }
}

void GameInitState::execute(float) {
  if (board && board->isInitFinish()) board->changeState(std::make_unique<GameRunningState>(board));
}

// --- level passed -----------------------------------------------------------------------------------

void GamePassLevelState::enter() {
  LumoDataMgr* data = getLumoDataMgr();
  data->setSuccessLv(data->getLevel());
  data->setSuccessScore(data->getCurScore());
  // A pass settles a failure still on record (a revived level): a later continue must not bring it back.
  if (data->getFailLv() != 0 || data->getFailScore() != 0) {
    data->setFailLv(0);
    data->setFailScore(0);
  }
  if (auto* win = dynamic_cast<LumoWinDialog*>(sceneChild(kWinDialogTag))) win->SetSuccessPending(true);
  BoardHost* screen = board ? board->getScreen() : nullptr;
  if (screen) screen->ShowPassTexts(true);
  leftAtEntry = board ? board->getLeftStarNum() : 0;
  if (screen) {
    screen->onGuiEvent(GUI_EVENT_LEFT, leftAtEntry, 0);
    screen->SwitchPauseBtn(false);
  }
}

void GamePassLevelState::execute(float dt) {
  if (!board || finished) return;
  elapsed += dt;
  if (elapsed < kClearStep) return;
  elapsed -= kClearStep;

  board->clearStarsOneByOne();
  const int left = board->getLeftStarNum();
  // The shown bonus counts down with every burst; with ten gone it is 0 and the rest go together.
  const int shown = getLumoDataMgr()->getScoreByLeftNum(leftAtEntry - left);
  if (shown > 0) {
    eng::audio().playEffect("sounds/e_over.mp3");
  } else {
    board->clearStars();
  }
  BoardHost* screen = board->getScreen();
  if (screen) screen->onGuiEvent(GUI_EVENT_BONUS, shown, 0);
  // `left` is the count before the rest burst together, so that step still ends here.
  if (left > 0) return;

  scoreAnimationDue = true;
  finished = true;
  if (screen) screen->StartPassBonusFlight();
}

void GamePassLevelState::exit() {
  BoardHost* screen = board ? board->getScreen() : nullptr;
  if (screen) screen->ShowPassTexts(false);
  eng::Node* node = sceneChild(kWinDialogTag);
  if (auto* win = dynamic_cast<LumoWinDialog*>(node)) {
    const float w = eng::Director::instance().getVisibleSize().width;
    LumoDataMgr* data = getLumoDataMgr();
    node->setPosition(w, -530.f);
    node->setVisible(true);
    win->SetMission(data->getLevel());
    win->SetScore(data->getCurScore());
    eng::audio().playEffect("sounds/task_successful.mp3");
    eng::audio().playEffect("sounds/cheer.mp3");
    node->runAction(eng::act::easeElasticOut(eng::act::moveBy(1.5f, {-w, 0.f}), 0.5f));
  }
  if (screen) screen->SwitchControl(false);
}

// --- level failed -----------------------------------------------------------------------------------

GameOverState::GameOverState(Lumo* b) : LumoState(b, kStatus) {
  if (board && board->getScreen()) board->getScreen()->SwitchPauseBtn(false);
}

void GameOverState::enter() {
  if (auto* fail = dynamic_cast<LumoFailDialog*>(sceneChild(kFailDialogTag))) fail->SetFailRecorded(false);
  LumoDataMgr* data = getLumoDataMgr();
  data->setFailLv(data->getLevel());
  data->setFailScore(data->getCurScore());
  // A classic board saved earlier in this level (a pause that was resumed) is older than the fail: the
  // menu's continue prefers a saved board, so left in place it would bring back the board before the
  // fail instead of the fail.
  std::string saved;
  data->getCurStars(saved);
  if (!saved.empty() && LumoDataMgr::nowMode() == LumoDataMgr::kModeClassic) {
    data->saveCurStarsToFile("");
  }
}

void GameOverState::execute(float dt) {
  if (!board) return;
  elapsed += dt;
  if (elapsed < kClearStep) return;
  elapsed -= kClearStep;
  board->clearStarsOneByOne();
  ++clearedSteps;
  if (clearedSteps < 10) {
    eng::audio().playEffect("sounds/e_over.mp3");
  } else {
    board->clearStars();
  }
  if (board->getLeftStarNum() == 0 && board->getScreen()) board->getScreen()->ShowFailDialogSoon();
}
