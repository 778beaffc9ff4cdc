#include "Classes/App/StartGame.h"

#include "Classes/Menus/CenterLayer.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/ui/sprite.h"

namespace {

// Every layout the menus, their dialogs and the game screen build.
const char* const kLayouts[] = {
    "res/ttxzm.csb",     "res/DailyAward.csb", "res/Help.csb",       "res/About.csb",      "res/Exit.csb",
    "res/Stats.csb",     "res/NewOrCon.csb",   "res/diaopai.csb",    "res/bearhappy.csb",  "res/GameLayer.csb",
    "res/moon.csb",      "res/huxi.csb",       "res/xiaoxiong2.csb", "res/huxi2.csb",      "res/baozha.csb",
    "res/change.csb",    "res/GameWin.csb",    "res/LoseLayer.csb",  "res/bearcry.csb",    "res/AwardScoreLayer.csb",
    "res/happy11.csb",   "res/Pause.csb"};

}  // namespace

void StartGame::onEnter() {
  eng::Layer::onEnter();
  // While the logo shows, the loader's worker reads and parses the layouts and opens the fonts of their
  // texts, so that a frame building a screen or a dialog only makes its nodes.
  for (const char* name : kLayouts) eng::parseLayoutInBackground(name);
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
