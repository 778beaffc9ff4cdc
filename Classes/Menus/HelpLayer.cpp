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
  const eng::Director& director = eng::Director::instance();
  const eng::Size vis = director.getVisibleSize();
  const eng::Vec2 origin = director.getVisibleOrigin();
  if (eng::NodePtr layout = eng::loadLayout(file)) {
    layout->setPosition(origin.x + vis.width / 2.f, origin.y + vis.height / 2.f);
    root = addChild(std::move(layout));
  }
  if (root) {
    closeButton = root->findAs<eng::Button>("close");
    if (closeButton) closeButton->addClickEventListener([this](eng::Button* b) { OnClose(b); });
  }
  return true;
}

void HelpLayer::SwitchControl(bool on) {
  if (closeButton) closeButton->setEnabled(on);
}

void HelpLayer::OnClose(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  if (!eng::Director::instance().getRunningScene()) return;
  if (LumoBaseLayer* outer = outLayer_) {
    outLayer_ = nullptr;
    outer->ReleaseControl(this);
  }
  removeFromParent();
}

bool About::init() { return initWithLayout("res/About.csb"); }
