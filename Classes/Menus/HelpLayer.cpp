// The help page and the about page: a layout centred on the visible area with a close button. The page
// lets touches through; the opener's disabled buttons make it modal.
#include "Classes/Menus/HelpLayer.h"

#include "Classes/Menus/About.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"

bool HelpLayer::init() { return initWithLayout("res/Help.csb"); }

bool HelpLayer::initWithLayout(const char* file) {
  if (!LumoBaseLayer::init()) return false;
  root = addCentredLayout(file);
  if (root) closeButton = bindButton(root, "close", &HelpLayer::OnClose);
  return true;
}

void HelpLayer::SwitchControl(bool on) {
  enableButtons({closeButton}, on);
}

void HelpLayer::OnClose(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  if (!eng::Director::instance().getRunningScene()) return;
  GiveControlBack();
  removeFromParent();
}

bool About::init() { return initWithLayout("res/About.csb"); }
