// The continue dialog over the main menu: continue the game on record, start a new one, or cancel.
#include "Classes/Menus/IfContinue.h"

#include "Classes/Menus/ResultCommon.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/sprite.h"

namespace {

const char* const kClickSound = "sounds/e_clickpop.mp3";

}  // namespace

// The dialog is a menu only by descent: none of the menu's interface, listeners or daily sequence.
IfContinue::IfContinue() : CenterLayer(false) {}

bool IfContinue::init() {
  // Deliberately skips CenterLayer::init: the dialog builds only its own pictures and buttons.
  if (!LumoBaseLayer::init()) return false;
  if (auto back = eng::Sprite::create("bank.png")) {
    back->setPosition(visibleCentre());
    backdrop = add(std::move(back), -1);
  }
  dialogRoot = addCentredLayout("res/NewOrCon.csb", -kLayoutDrop);
  if (!dialogRoot) return true;
  continueButton = bindButton(dialogRoot, "ContinueGame", &IfContinue::onContinueGame);
  newGameButton = bindButton(dialogRoot, "NewGame", &IfContinue::onStart2);
  cancelButton = bindButton(dialogRoot, "btn_Cancle", &IfContinue::onCancle);
  return true;
}

void IfContinue::onEnter() {
  // The menu's entry would start its intro and daily sequence; the dialog has neither.
  LumoBaseLayer::onEnter();
}

void IfContinue::SwitchControl(bool on) {
  enableButtons({continueButton, newGameButton, cancelButton}, on);
}

void IfContinue::SetOutLayer(CenterLayer* outer) { LumoBaseLayer::SetOutLayer(outer); }

CenterLayer* IfContinue::GetMenu() const {
  // The menu clears its dialogs' outer layer when it leaves; the look-up by tag makes sure it is the menu
  // that is up now.
  CenterLayer* menu = lumo_results::liveMainMenu();
  return menu && outLayer_ == menu ? menu : nullptr;
}

void IfContinue::onContinueGame(eng::Node*) {
  eng::audio().playEffect(kClickSound);
  CenterLayer* menu = GetMenu();
  if (!eng::Director::instance().getRunningScene() || !menu) return;
  menu->OnContinue();
  removeFromParent();
}

void IfContinue::onStart2(eng::Node*) {
  eng::audio().playEffect(kClickSound);
  CenterLayer* menu = GetMenu();
  if (!eng::Director::instance().getRunningScene() || !menu) return;
  getLumoDataMgr()->clearData();
  menu->sureStartGame();
  removeFromParent();
}

void IfContinue::onCancle(eng::Node*) {
  CenterLayer* menu = GetMenu();
  if (!eng::Director::instance().getRunningScene() || !menu) return;
  menu->ReleaseControl(this);
  removeFromParent();
}
