// The level-failed dialog: revive for a life item or 10 coins, close to the main menu, or let the
// seven-second countdown decide.
#include "Classes/Menus/GameFailLayer.h"

#include <string>

#include "Classes/Board/LumoState.h"
#include "Classes/Common/GameScreenRole.h"
#include "Classes/Menus/PauseLayer.h"
#include "Classes/Menus/ResultCommon.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

#include "Classes/Menus/CenterLayer.h"

namespace {

constexpr const char* kCountdownKey = "FailCountdown";
constexpr int kBearZ = -1;

// Clearing the saved board means storing an empty board text. The saved board is the classic game's: a
// time-mode level that fails leaves an interrupted classic game alone.
void clearSavedBoard() {
  if (LumoDataMgr::nowMode() != LumoDataMgr::kModeClassic) return;
  getLumoDataMgr()->saveCurStarsToFile("");
}

}  // namespace

bool GameFailLayer::init() {
  if (!LumoBaseLayer::init()) return false;
  // The crying bear sits under the layout for the dialog's whole life; the layout itself is rebuilt
  // each time the dialog enters the scene.
  lumo_results::ensureAtlas("crycry.plist");
  if (eng::NodePtr node = lumo_results::loopingLayout("res/bearcry.csb")) {
    node->setPosition(330.f, 675.f);
    bear = addChild(std::move(node), kBearZ);
  }
  return true;
}

void GameFailLayer::onEnter() {
  LumoBaseLayer::onEnter();
  InitUI();
}

void GameFailLayer::InitUI() {
  if (root) {
    root->removeFromParent();
    root = nullptr;
    buyButton = nullptr;
    closeButton = nullptr;
    countLabel = nullptr;
  }
  root = addCentredLayout("res/LoseLayer.csb", -100.f);
  if (!root) return;
  buyButton = bindButton(root, "buy", &GameFailLayer::OnRetry);
  closeButton = bindButton(root, "btn_close", &GameFailLayer::OnClose);
  countLabel = root->findAs<eng::TextBMFont>("count");
  leaving = false;
  showCount();
}

void GameFailLayer::SwitchControl(bool on) {
  enableButtons({closeButton, buyButton}, on);
}

void GameFailLayer::showCount() {
  if (countLabel) countLabel->setString(std::to_string(countdown));
  showWords();
}

void GameFailLayer::showWords() {
  if (!root) return;
  LumoDataMgr* data = getLumoDataMgr();
  const int coins = data->getCurMoney();
  const int lives = data->getLifeItemCount();
  const std::string have = std::to_string(coins);
  const std::string cost = std::to_string(kReviveCoins);
  // What the end of the count does: it pays with coins only, never with a life item.
  if (auto* words = root->findAs<eng::Text>("count_words"))
    words->setString(coins >= kReviveCoins ? "At 0: revive for " + cost + " coins" : "At 0: the game ends");
  // What the button does now; a life item is spoken of only when the player has one.
  if (auto* words = root->findAs<eng::Text>("buy_words")) {
    if (lives > 0)
      words->setString("Revive with a life item (you have " + std::to_string(lives) + ")");
    else if (coins >= kReviveCoins)
      words->setString("Revive for " + cost + " coins (you have " + have + ")");
    else
      words->setString("Reviving needs " + cost + " coins (you have " + have + ")");
  }
  if (eng::Node* coin = root->findByName("buy_coin")) coin->setVisible(lives <= 0);
}

void GameFailLayer::StartMoveTimer() {
  schedule(kCountdownKey, [this](float dt) { tick(dt); }, 1.0);
}

void GameFailLayer::stopMoveTimer() { unschedule(kCountdownKey); }

bool GameFailLayer::IsCountdownRunning() const { return isScheduled(kCountdownKey); }

void GameFailLayer::MoveToSceneCallback() { eng::audio().playEffect("sounds/e_fail_people.mp3"); }

void GameFailLayer::tick(float) {
  // The countdown holds under the pause dialog: it must not spend coins or give the game up there.
  if (IsGamePaused()) return;
  --countdown;
  showCount();
  if (countdown >= 0) return;
  stopMoveTimer();
  countdown = kCountdownStart;
  LumoDataMgr* data = getLumoDataMgr();
  // The charge and the fail's resolution are kept together: a kill between them would bring back a
  // fail already paid for.
  const eng::SettingsGroup keep(eng::settings());
  if (data->getCurMoney() >= kReviveCoins) {
    data->setCurMoney(data->getCurMoney() - kReviveCoins);
    MoveOut(this);
    // The replayed level's screen shows what is left.
    if (LumoGameScreen* screen = lumo_results::gameScreen()) screen->ShowCoin(data->getCurMoney());
  } else {
    _MoveOut(this);
  }
}

void GameFailLayer::slideOut(void (GameFailLayer::*next)(eng::Node*)) {
  // Once a way out has started, the buttons would only charge or leave twice.
  leaving = true;
  SwitchControl(false);
  const float h = lumo_results::visibleSize().height;
  stopAllActions();
  setPosition(0.f, 0.f);
  runAction(eng::act::sequence(eng::act::moveBy(0.3f, {0.f, 1.3f * h}),
                               eng::act::callFuncN([this, next](eng::Node* n) { (this->*next)(n); })));
}

void GameFailLayer::OnRetry(eng::Node*) {
  if (leaving) return;
  eng::audio().playEffect("sounds/e_click.mp3");
  lumo_results::hideAwardPanel();
  GB_ReportUsage(kReviveUsageEvent);
  LumoDataMgr* data = getLumoDataMgr();
  if (data->getLifeItemCount() > 0) {
    stopMoveTimer();
    data->setLifeItemCount(data->getLifeItemCount() - 1);
    slideOut(&GameFailLayer::MoveOut);
  } else if (data->getCurMoney() >= kReviveCoins) {
    stopMoveTimer();
    const eng::SettingsGroup keep(eng::settings());  // paid and resolved together
    data->setCurMoney(data->getCurMoney() - kReviveCoins);
    MoveOut(this);
  }
  // Otherwise the revive is refused: nothing is charged and the countdown goes on.
}

void GameFailLayer::OnClose(eng::Node*) {
  if (leaving) return;
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  stopMoveTimer();
  lumo_results::hideAwardPanel();
  slideOut(&GameFailLayer::MoveOutToCenterLayer);
  LumoDataMgr* data = getLumoDataMgr();
  const eng::SettingsGroup keep(eng::settings());  // no half-cleared record for a continue to offer
  data->clearData();
  data->setFailScore(0);
  data->setFailLv(0);
  data->setSuccessLv(0);
  data->setSuccessScore(0);
  // The game is given up here: a pause dialog opening during the slide must not record the fail again
  // (as level 1 with no score, the round just cleared) for a continue to offer.
  failHandled = true;
}

void GameFailLayer::MoveOut(eng::Node*) {
  countdown = kCountdownStart;
  leaving = true;
  // Leave the scene first: the replayed level's screen builds its own dialog under the same tag.
  removeFromParent();
  LumoGameScreen* screen = lumo_results::gameScreen();
  if (!screen) return;
  if (screen->boardInState(GameRunningState::kStatus)) {
    screen->SwitchControl(true);
    screen->gotoCurLayer();
    ResolveRevivedFailure();
  }
}

void GameFailLayer::ResolveRevivedFailure() {
  // The failure is paid for: a continue must not bring its dialog back to charge again. The replayed
  // level stays recoverable the way every level start keeps itself half a second in: the level before
  // it counts as passed with the score the replay starts from.
  LumoDataMgr* data = getLumoDataMgr();
  const eng::SettingsGroup keep(eng::settings());  // never a pass and the fail on record together
  if (data->getLevel() > 1) {
    data->setSuccessLv(data->getLevel() - 1);
    data->setSuccessScore(data->getCurScore());
  }
  data->setFailLv(0);
  data->setFailScore(0);
}

void GameFailLayer::_MoveOut(eng::Node*) {
  countdown = kCountdownStart;
  const eng::SettingsGroup keep(eng::settings());  // the fail recorded whole, with the board cleared
  if (lumo_results::gameScreen()) FailedRecord();
  clearSavedBoard();
  LumoDataMgr* data = getLumoDataMgr();
  data->setLevel(1);
  data->setCurScore(0);
  // The saved board is already stored empty above: a board of empty cells written here and replaced
  // only when the slide ends would be what an app ended in between continues into.
  Clear();
  slideOut(&GameFailLayer::MoveOutToCenterLayer);
  failHandled = true;
}

void GameFailLayer::MoveOutToCenterLayer(eng::Node*) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (scene) {
    if (eng::Node* screen = scene->getChildByTag(lumo_results::kGameScreenTag)) screen->removeFromParent();
  }
  removeFromParent();
  ShowMainMenu();
  clearSavedBoard();
  failHandled = true;
}

void GameFailLayer::FailedRecord() {
  const eng::SettingsGroup keep(eng::settings());
  clearSavedBoard();
  LumoDataMgr* data = getLumoDataMgr();
  data->setFailLv(data->getLevel());
  data->setFailScore(data->getCurScore());
}

void GameFailLayer::Clear() {
  countdown = kCountdownStart;
  leaving = false;
}
