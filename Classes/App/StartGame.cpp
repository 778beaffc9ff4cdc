#include "Classes/App/StartGame.h"

#include "Classes/Menus/CenterLayer.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/ui/sprite.h"

namespace {

// Every layout the menus, their dialogs and the game screen build, and whether the fonts of its texts are
// opened ahead too: not for the dialogs only a tap opens (a font held for them costs memory all session).
const struct {
  const char* name;
  bool fonts;
} kLayouts[] = {
    {"res/ttxzm.csb", true},      {"res/DailyAward.csb", true}, {"res/diaopai.csb", true},
    {"res/bearhappy.csb", true},  {"res/GameLayer.csb", true},  {"res/moon.csb", true},
    {"res/huxi.csb", true},       {"res/xiaoxiong2.csb", true}, {"res/huxi2.csb", true},
    {"res/baozha.csb", true},     {"res/change.csb", true},     {"res/GameWin.csb", true},
    {"res/LoseLayer.csb", true},  {"res/bearcry.csb", true},    {"res/AwardScoreLayer.csb", true},
    {"res/happy11.csb", true},    {"res/Help.csb", false},      {"res/About.csb", false},
    {"res/Exit.csb", false},      {"res/Stats.csb", false},     {"res/NewOrCon.csb", false},
    {"res/Pause.csb", false}};

}  // namespace

void StartGame::onEnter() {
  eng::Layer::onEnter();
  // While the logo shows, the loader's worker reads and parses the layouts and opens the fonts of their
  // texts, so that a frame building a screen or a dialog only makes its nodes.
  for (const auto& layout : kLayouts) eng::parseLayoutInBackground(layout.name, layout.fonts);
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
