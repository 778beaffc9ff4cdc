// The bonus panel over the game screen: a growing panel with a turning light, a happy bear and the bonus.
#include "Classes/Menus/AwardScoreLayer.h"

#include <string>

#include "Classes/Menus/ResultCommon.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

bool AwardScoreLayer::init() {
  if (!LumoBaseLayer::init()) return false;
  if (auto sprite = eng::Sprite::create("bank.png")) {
    sprite->setPosition(visibleCentre());
    backdrop = add(std::move(sprite));
  }
  lumo_results::ensureAtlas("AwardScoreLayer.plist");
  root = addCentredLayout("res/AwardScoreLayer.csb");
  if (root) {
    // Grows from nothing to full size over two seconds; the backdrop and the bear are not children
    // of root, so they keep their size.
    root->setScale(0.f);
    root->runAction(eng::act::scaleTo(2.f, 1.f));
    scoreLabel = root->findAs<eng::TextBMFont>("Score");
    light = root->findByName("light");
    // Each 6 s cycle is one full turn, so the loop repeats without a visible jump.
    if (light) light->runAction(eng::act::repeatForever(eng::act::rotateBy(6.f, 360.f)));
  }
  lumo_results::ensureAtlas("happy111.plist");
  if (eng::NodePtr node = lumo_results::loopingLayout("res/happy11.csb")) {
    node->setPosition(130.f, 590.f);
    node->setScale(0.6f);
    bear = addChild(std::move(node));
  }
  return true;
}

// Works only after init has found the label. An earlier call, or one made when the layout lacks
// "Score", is dropped and the number is not kept for later.
void AwardScoreLayer::SetScore(int score) {
  if (scoreLabel) scoreLabel->setString(std::to_string(score));
}
