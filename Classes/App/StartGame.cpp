#include "Classes/App/StartGame.h"

#include "Classes/Menus/CenterLayer.h"
#include "engine/actions/actions.h"
#include "engine/core/director.h"
#include "engine/ui/sprite.h"

void StartGame::onEnter() {
  eng::Layer::onEnter();
  // Without the picture a bare node keeps the timing, so the menu still comes.
  std::unique_ptr<eng::Node> logo = eng::Sprite::create(kLogoPicture);
  if (!logo) logo = std::make_unique<eng::Node>();
  logo->setOpacity(0);
  logo->setAnchorPoint({0.f, 0.f});
  logo->setPosition(0.f, 0.f);
  eng::Node* shown = addChild(std::move(logo));
  shown->runAction(eng::act::sequence(eng::act::fadeIn(kFadeIn), eng::act::delay(kStay),
                                      eng::act::fadeOut(kFadeOut),
                                      eng::act::callFunc([this] { OnLogoEnd(); })));
}

void StartGame::OnLogoEnd() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  // Removing detaches at once and destroys at the end of the frame, so this callback may finish.
  removeFromParent();
  if (auto menu = eng::make<CenterLayer>()) scene->add(std::move(menu), 0, CenterLayer::kTag);
}
