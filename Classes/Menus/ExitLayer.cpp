// The quit confirmation: "exit" ends the app through the platform, "close" goes back to the menu.
#include "Classes/Menus/ExitLayer.h"

#include "Classes/SDK/GB_SDK_Interface.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"

// Asks for confirmation before the app ends. ShowExitDialog puts the dialog into the running scene
// and switches the outer layer's controls off; both button handlers play a click and call
// GiveControlBack, then either ask the platform to finish or remove the dialog.
bool ExitLayer::init() {
  if (!LumoBaseLayer::init()) return false;
  root = addCentredLayout("res/Exit.csb", 100.f);
  if (root) {
    exitButton = bindButton(root, "exit", &ExitLayer::OnExit);
    closeButton = bindButton(root, "close", &ExitLayer::OnClose);
  }
  return true;
}

void ExitLayer::SwitchControl(bool on) {
  enableButtons({exitButton, closeButton}, on);
}

void ExitLayer::OnExit(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  GiveControlBack();
  if (GB_SDK_Interface* sdk = GB_SDK_Interface::Instance()) {
    sdk->FinishGame();
  } else {
    eng::bridge().FinishGame();
  }
}

void ExitLayer::OnClose(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  GiveControlBack();
  // Comes last: the scene holds the dialog, so removing it can destroy this object.
  removeFromParent();
}

ExitLayer* ShowExitDialog(LumoBaseLayer* outer) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  // A second request while the dialog is up ends here, before the outer layer's controls are
  // touched.
  if (!scene || scene->getChildByTag(ExitLayer::kTag)) return nullptr;
  auto dialog = eng::make<ExitLayer>();
  if (!dialog) return nullptr;
  ExitLayer* shown = scene->add(std::move(dialog), ExitLayer::kZOrder, ExitLayer::kTag);
  shown->SetOutLayer(outer);
  if (outer) outer->SwitchControl(false);
  return shown;
}
