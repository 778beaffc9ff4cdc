// The pause dialog: secures the game the moment it opens, then resumes it or quits to the main menu.
#include "Classes/Menus/PauseLayer.h"

#include "Classes/Common/GameScreenRole.h"
#include "Classes/Common/LevelClock.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

bool PauseLayer::init() {
  if (!LumoBaseLayer::init()) return false;
  root = addCentredLayout("res/Pause.csb");
  if (!root) return true;
  quitButton = bindButton(root, "queding", &PauseLayer::OnOk);
  resumeButton = bindButton(root, "next", &PauseLayer::OnCancel);
  words = root->findAs<eng::Text>("Text_1");
  return true;
}

void PauseLayer::onEnter() {
  LumoBaseLayer::onEnter();
  // The dialog is modal over the whole scene: it claims and swallows every touch its buttons leave.
  if (swallowListener == 0) {
    eng::TouchListener touch;
    touch.swallow = true;
    touch.onBegan = [](const eng::Touch&) { return true; };
    swallowListener = eng::Director::instance().input().addTouchListener(this, std::move(touch));
  }
  RecordOnEnter();
}

void PauseLayer::onExit() {
  if (swallowListener != 0) {
    eng::Director::instance().input().removeListener(swallowListener);
    swallowListener = 0;
  }
  LumoBaseLayer::onExit();
  // Nothing of the dialog outlives it in the scene.
  root = nullptr;
  quitButton = nullptr;
  resumeButton = nullptr;
  words = nullptr;
  removeAllChildren();
}

void PauseLayer::RecordOnEnter() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  auto* screen = dynamic_cast<LumoGameScreen*>(scene->getChildByTag(lumo_scene::kGameScreenTag));
  if (!screen) return;
  // During play the classic board is written out so the menu can offer to continue it.
  if (screen->SaveSnapshotIfInPlay()) return;
  // The level has ended: the result waiting on screen is recorded again, so a quit keeps it.
  if (auto* fail = dynamic_cast<GameFailLayer*>(scene->getChildByTag(GameFailLayer::kTag))) {
    if (!fail->IsFailHandled()) {
      fail->FailedRecord();
      return;
    }
  }
  if (auto* win = dynamic_cast<GameWin*>(scene->getChildByTag(GameWin::kTag))) {
    if (win->IsWinPending()) {
      win->SuccessRecord();
      return;
    }
  }
  // The level has not come into play yet (its start or its opening): once it does under the dialog, it has
  // stopped counting the level before as passed, so the board is saved then, as it would be at the opening
  // of the dialog. Quitting then continues this level instead of losing it.
  schedule(kSaveWhenInPlay, [this](float) { SaveOnceInPlay(); }, 0.0);
}

void PauseLayer::SaveOnceInPlay() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* screen = scene ? dynamic_cast<LumoGameScreen*>(scene->getChildByTag(lumo_scene::kGameScreenTag)) : nullptr;
  if (!screen || screen->SaveSnapshotIfInPlay()) unschedule(kSaveWhenInPlay);
}

bool IsGamePaused() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  eng::Node* dialog = scene ? scene->getChildByTag(PauseLayer::kTag) : nullptr;
  return dialog && !dialog->isDoomed() && dynamic_cast<PauseLayer*>(dialog);
}

void PauseLayer::SwitchControl(bool on) {
  enableButtons({quitButton, resumeButton}, on);
}

void PauseLayer::ShowWords(int kind) {
  if (!words) return;
  int id = 0;
  if (kind == 0) {
    id = kTextPlaying;
  } else if (kind == 1) {
    id = kTextOverMenu;
  } else {
    return;
  }
  words->setString(getGameStringData()->GetData(id));
}

void PauseLayer::OnOk(eng::Node*) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  if (eng::Node* screen = scene->getChildByTag(lumo_scene::kGameScreenTag)) {
    screen->removeFromParent();
    ShowMainMenu();
  }
  if (eng::Node* self = scene->getChildByTag(kTag)) self->removeFromParent();
}

void PauseLayer::OnCancel(eng::Node*) {
  if (LumoDataMgr::nowMode() == LumoDataMgr::kModeTime) {
    // The on-screen meter reads the stored flag on every tick, so clearing it resumes that meter.
    lumo_clock::SetPaused(false);
  }
  removeFromParent();
}
