// The game screen's level start, the opening-pattern timers, pause, resume and the waits before the result
// dialogs.
#include <cstdio>
#include <cstring>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Common/HudText.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace {

void setNumber(eng::Label* label, int value) { SetLabelNumber(label, value); }

// Usage events reported when a level starts.
struct LevelEvent {
  int level;
  int code;
};
// Only an exact match reports: level 8 sends code 38, while level 2 sends nothing.
constexpr LevelEvent kLevelEvents[] = {{1, 34}, {3, 35}, {5, 36}, {7, 37},
                                       {8, 38}, {9, 39}, {11, 40}, {15, 41}};

// A picture of the ready-and-go overlay; without the picture a bare node keeps the timings.
std::unique_ptr<eng::Node> overlayPicture(const char* file) {
  std::unique_ptr<eng::Node> node = eng::Sprite::create(file);
  if (!node) node = std::make_unique<eng::Node>();
  return node;
}

}  // namespace

// --- level start -------------------------------------------------------------------------------------

void LumoLayer::StartGame() {
  // Starts a chain of one-shot timers: OnStart after 0.5 seconds, OnStart_Delay 1.5 seconds later
  // and OnShowStars after one more. The board is therefore set up about 3 seconds after this call.
  LumoDataMgr* data = getLumoDataMgr();
  data->setLastScore(data->getCurScore());  // a retry starts again from here
  ShowCoin(data->getCurMoney());
  // The board enables the pause button once its opening has come to rest.
  SwitchPauseBtn(false);
  scheduleOnce("OnStart", [this](float dt) { OnStart(dt); }, 0.5);
}

void LumoLayer::StartTimeGame() {
  LumoDataMgr* data = getLumoDataMgr();
  data->setLastScore(data->getCurScore());
  // The overlay runs beside the timer chain, not as part of it. Its backdrop begins to fade at 2.5
  // seconds and is gone at 3.5, so the stars arrive at about 3 seconds, during the fade.
  readyToStart();
  ShowCoin(data->getCurMoney());
  SwitchPauseBtn(false);
  scheduleOnce("OnStart", [this](float dt) { OnStart(dt); }, 0.5);
}

void LumoLayer::OnStart(float) {
  LumoDataMgr* data = getLumoDataMgr();
  const int level = data->getLevel();
  if (level > 1) {
    // Reaching this level means the one before counts as passed.
    const eng::SettingsGroup keep(eng::settings());
    // Entering level 4 stores level 3 as passed with the score held now. OnResumeSuccess reads
    // both values back. Level 1 has no level before it and stores nothing.
    data->setSuccessLv(level - 1);
    data->setSuccessScore(data->getCurScore());
  }
  if (missionIcon) {
    missionIcon->runAction(eng::act::sequence(eng::act::scaleTo(0.1f, 2.f), eng::act::scaleTo(0.3f, 1.f)));
  }
  if (levelText) levelText->runAction(eng::act::blink(1.f, 3));
  eng::audio().playEffect("sounds/e_pop.mp3");
  for (const LevelEvent& e : kLevelEvents) {
    if (e.level == level) GB_ReportUsage(e.code);
  }
  scheduleOnce("OnStart_Delay", [this](float dt) { OnStart_Delay(dt); }, 1.5);
}

void LumoLayer::OnStart_Delay(float) {
  eng::audio().playEffect("sounds/e_pop.mp3");
  if (targetText) targetText->runAction(eng::act::blink(1.f, 3));
  scheduleOnce("OnShowStars", [this](float dt) { OnShowStars(dt); }, 1.0);
}

void LumoLayer::OnShowStars(float) {
  LumoDataMgr* data = getLumoDataMgr();
  data->setTimeIsOver(false);
  if (board) board->init();
  // Frame updates begin only here, after the board has been initialised.
  scheduleUpdate();
  shownScore = data->getCurScore();
  // shownScore already equals the total, so this call does not count: it stops a count-up still
  // scheduled and writes the number to the score text.
  RefreshScore(0.f);
}

// Builds the overlay as one backdrop with the two words as its children, so that removing the
// backdrop removes them too. Each picture carries its own delays, and nothing else has to drive
// them.
void LumoLayer::readyToStart() {
  eng::Director& d = eng::Director::instance();
  const eng::Size vis = d.getVisibleSize();

  auto backdrop = overlayPicture("ui_cat/ReadyBg.png");
  backdrop->setPosition(vis.width / 2.f, vis.height / 2.f);
  backdrop->runAction(eng::act::sequence(
      eng::act::delay(2.5f), eng::act::fadeOut(1.f),
      eng::act::callFuncN([this](eng::Node* n) { RemoveReady(n); })));

  // Both words are placed in the backdrop's own coordinates.
  auto ready = overlayPicture("ui_cat/ReadyToStart.png");
  // The first word waits below the screen, springs in after one second and then fades for two, so
  // it is still fading when the second word comes in at 2.5 seconds.
  ready->setPosition(vis.width / 2.f, -100.f);
  ready->runAction(eng::act::sequence(
      eng::act::delay(1.f),
      eng::act::easeElasticOut(eng::act::moveTo(0.2f, {vis.width / 2.f, vis.height / 2.f + 200.f})),
      eng::act::fadeOut(2.f)));
  backdrop->addChild(std::move(ready));

  auto go = overlayPicture("ui_cat/GoToStart.png");
  go->setPosition(vis.width / 2.f, vis.height + 200.f);
  go->setOpacity(0);
  go->setScale(6.f);
  std::vector<eng::ActionPtr> shake;
  // Eight steps of 0.01 seconds make a shake of 0.08 seconds. The last step is 1, so the word ends
  // at its normal size.
  for (float s : {1.3f, 1.f, 0.7f, 1.f, 1.3f, 1.f, 0.7f, 1.f}) shake.push_back(eng::act::scaleTo(0.01f, s));
  go->runAction(eng::act::sequence(
      eng::act::delay(2.5f),
      eng::act::spawn(eng::act::fadeIn(0.2f),
                      eng::act::moveTo(0.1f, {vis.width / 2.f, vis.height / 2.f + 200.f}),
                      eng::act::scaleTo(0.1f, 1.f)),
      eng::act::sequence(std::move(shake))));
  backdrop->addChild(std::move(go));

  readyBackdrop = addChild(std::move(backdrop));
}

void LumoLayer::RemoveReady(eng::Node* node) {
  // The pointer is cleared before the node goes, and only if it still refers to this node, so a
  // newer overlay keeps its pointer.
  if (node == readyBackdrop) readyBackdrop = nullptr;
  if (node) node->removeFromParent();
}

// --- the board's timers ------------------------------------------------------------------------------

std::size_t LumoLayer::slotFor(const char* key, BoardStep step) {
  for (std::size_t i = 0; i < stepSlots.size(); ++i) {
    StepSlot& slot = stepSlots[i];
    if (!slot.key) {
      // The slot keeps the key's pointer, so the text must stay valid as long as the slots are
      // used. String literals do.
      slot = {key, step};
      return i;
    }
    // Keys are compared by their text, since equal keys may have different addresses. The same key
    // with another step gets a slot of its own.
    if (slot.step == step && std::strcmp(slot.key, key) == 0) return i;
  }
  return stepSlots.size();
}

void LumoLayer::scheduleStep(const char* key, BoardStep step, double interval, unsigned repeat, double delay) {
  const std::size_t slot = slotFor(key, step);
  if (slot < stepSlots.size()) {
    // The callback holds just the layer and a slot index, and looks the step up when it fires.
    // With a full table the step itself is captured instead, so the caller sees no difference.
    // Both forms skip the call if the board is gone.
    schedule(key, [this, slot](float) { if (board) (board.get()->*stepSlots[slot].step)(); }, interval, repeat,
             delay);
  } else {
    schedule(key, [this, step](float) { if (board) (board.get()->*step)(); }, interval, repeat, delay);
  }
}

void LumoLayer::RepeatStep(const char* key, BoardStep step, double interval) {
  scheduleStep(key, step, interval, eng::kRepeatForever, 0.0);
}

void LumoLayer::RunStepOnce(const char* key, BoardStep step, double delay) {
  // A repeat count of 0 means a single run, and the wait comes from the delay, not the interval.
  scheduleStep(key, step, 0.0, 0, delay);
}

// The timer stops but its slot stays taken, so scheduling the same key and step again finds it and
// uses up no further slot.
void LumoLayer::StopStep(const char* key) { unschedule(key); }

bool LumoLayer::IsStepRunning(const char* key) const { return isScheduled(key); }

// --- timed steps of the level's end -------------------------------------------------------------------

void LumoLayer::StartWaitPassLv() {
  scheduleOnce("StartWaitPassLv",
               [this](float) {
                 if (!board) return;
                 // The state is looked up when the 0.8 seconds are over, because the board may
                 // have left the passed state in the meantime. In that case nothing happens.
                 if (auto* passed = dynamic_cast<GamePassLevelState*>(board->GetCurState())) passed->exit();
               },
               0.8);
}

void LumoLayer::ShowFailDialogSoon() {
  scheduleOnce("StartWaitFailedPassLv",
               [this](float) {
                 showFailDialog();
                 if (board) board->changeState(std::make_unique<GameRunningState>(board.get()));
               },
               0.8);
}

// Shows a dialog that is already in the scene and does not create one. Without it the call does
// nothing, and the controls stay as they are.
void LumoLayer::showFailDialog() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* fail = scene ? dynamic_cast<GameFailLayer*>(scene->getChildByTag(GameFailLayer::kTag)) : nullptr;
  if (!fail) return;
  const float h = eng::Director::instance().getVisibleSize().height;
  fail->setPosition(0.f, h);
  fail->setVisible(true);
  eng::audio().playEffect("sounds/task_fail.mp3");
  // The drop below is a relative move from y = h down to 0. A move left over from an earlier
  // showing would add to it and put the dialog in the wrong place.
  fail->stopAllActions();
  fail->runAction(eng::act::sequence(eng::act::easeElasticOut(eng::act::moveBy(1.5f, {0.f, -h}), 0.5f),
                                     eng::act::callFunc([fail] { fail->MoveToSceneCallback(); })));
  fail->StartMoveTimer();
  SwitchControl(false);
}

void LumoLayer::RestartLevel() {
  StartGame();
  SwitchControl(false);
  refreshHead();
}

void LumoLayer::gotoNextLevel() {
  if (!board) return;
  LumoDataMgr* data = getLumoDataMgr();
  // The level is raised before the new screen is made, because that screen's start reads it from
  // the data manager.
  data->setLevel(data->getLevel() + 1);
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  if (auto* old = dynamic_cast<LumoLayer*>(scene->getChildByTag(kTag))) {
    // The board forgets its stars before the screen's children go, so nothing points at them later.
    if (old->board) old->board->releaseStars();
    old->removeAllChildren();
    old->removeFromParent();
  }
  // The screen just removed may be this one, so from here on only the local scene pointer and
  // constants are used, no members.
  auto screen = eng::make<LumoLayer>();
  if (!screen) return;
  scene->add(std::move(screen), kZOrder, kTag)->RestartLevel();
}

void LumoLayer::gotoCurLayer() {
  if (!board) return;
  LumoDataMgr* data = getLumoDataMgr();
  const int score = data->getLastScore();
  const int level = data->getFailLv();
  // The score goes back to what StartGame saved: a level begun with 3000 points and failed at 3900
  // restarts at 3000. This must precede RestartLevel, which saves the current score as the new
  // starting point.
  data->setCurScore(score);
  data->setLevel(level);
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  if (getParent() == scene) {
    board->releaseStars();
    removeFromParent();  // destroys this screen and its board at the end of the frame
  }
  // If the scene still has a game screen under this tag, no second one is added.
  if (scene->getChildByTag(kTag)) return;
  auto screen = eng::make<LumoLayer>();
  if (!screen) return;
  scene->add(std::move(screen), lumo_scene::kGameScreenRetryZ, kTag)->RestartLevel();
}

// --- pause and resume --------------------------------------------------------------------------------

void LumoLayer::OnPause(eng::Node*) {
  eng::audio().playEffect("sounds/click.mp3");
  if (board) {
    const int mode = LumoDataMgr::nowMode();
    if (mode == LumoDataMgr::kModeClassic) {
      // Only a level in play is written out: under a waiting result (a continued fail) the board is empty,
      // and the result is what the pause dialog records.
      SaveSnapshotIfInPlay();
    } else if (mode == LumoDataMgr::kModeTime && timeMeter) {
      timeMeter->setPause(true);
      timeMeter->setIsInGame(true);
    }
  }
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  // The pause itself is handed to the dispatcher in the scene, after the snapshot or the time
  // meter has been dealt with. This happens in every mode.
  if (auto* timer = dynamic_cast<LumoPauseDispatcher*>(scene->getChildByTag(kTimerLayerTag))) {
    timer->StartPauseBtn();
  }
}

void LumoLayer::OnResume() {
  if (board) board->OnResume();
}

// Rebuilds the passed-level view from stored values: the board gets the passed state, level and
// score return to the data manager, and the head-up display is written directly without counting
// up.
void LumoLayer::OnResumeSuccess() {
  if (board) board->setState(std::make_unique<GamePassLevelState>(board.get()));
  LumoDataMgr* data = getLumoDataMgr();
  const int level = data->getSuccessLv();
  data->setLevel(level);
  data->setCurScore(data->getSuccessScore());
  setNumber(levelText, level);
  setNumber(targetText, data->getTargetScoreByLevel(level));
  setNumber(scoreText, data->getSuccessScore());
  setNumber(coinText, data->getCurMoney());
  for (eng::Label* t : passTexts) {
    if (t) t->setVisible(false);
  }
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* win = scene ? dynamic_cast<GameWin*>(scene->getChildByTag(GameWin::kTag)) : nullptr;
  if (!win) return;
  // The dialog shows the level and score it shows when the level is passed in play.
  win->SetMission(level);
  win->SetScore(data->getSuccessScore());
  const float w = eng::Director::instance().getVisibleSize().width;
  // The dialog starts one screen width to the right and slides left by the same width, ending at x
  // = 0.
  win->setPosition(w, 200.f);
  win->setVisible(true);
  eng::audio().playEffect("sounds/task_successful.mp3");
  eng::audio().playEffect("sounds/cheer.mp3");
  win->runAction(eng::act::easeElasticOut(eng::act::moveBy(1.5f, {-w, 0.f}), 0.5f));
  SwitchControl(false);
}

void LumoLayer::OnResumeFailed() {
  if (board) board->setState(std::make_unique<GameRunningState>(board.get()));
  // Without a running scene the dialog is skipped and the stored level and score are not restored.
  if (!eng::Director::instance().getRunningScene()) return;
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* fail = dynamic_cast<GameFailLayer*>(scene->getChildByTag(GameFailLayer::kTag));
  // Unlike showFailDialog, this creates the dialog when the scene has none. It gets the usual tag,
  // so later lookups find it, and the scene owns it while failDialog only points to it.
  if (!fail) {
    if (auto made = eng::make<GameFailLayer>()) {
      fail = static_cast<GameFailLayer*>(
          scene->addChild(std::move(made), GameFailLayer::kZOrder, GameFailLayer::kTag));
      failDialog = fail;
    }
  }
  LumoDataMgr* data = getLumoDataMgr();
  if (fail) {
    // The dialog is put straight in its final place, without the drop used when a level fails in
    // play.
    fail->setPosition(0.f, 0.f);
    fail->setVisible(true);
    fail->StartMoveTimer();
  }
  const int level = data->getFailLv();
  // This is the score reached at the failure, for display under the dialog. A retry through
  // gotoCurLayer replaces it with the score the level began with.
  data->setCurScore(data->getFailScore());
  data->setLevel(level);
  setNumber(levelText, level);
  setNumber(scoreText, data->getFailScore());
  setNumber(targetText, data->getTargetScoreByLevel(level));
  setNumber(coinText, data->getCurMoney());
}
