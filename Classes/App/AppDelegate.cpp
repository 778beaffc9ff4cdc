#include "Classes/App/AppDelegate.h"

#include "Classes/App/GameLoading.h"
#include "Classes/App/StartGame.h"
#include "Classes/App/TimerLayer.h"
#include "Classes/Common/GameScreenRole.h"
#include "Classes/Common/SceneTags.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Interface/Base/LoadConf.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"

namespace {

constexpr float kDesignWidth = 720.f, kDesignHeight = 1280.f;
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr int kMainMenuTag = lumo_scene::kMainMenuTag;

}  // namespace

void RegisterScreenMakers() {
  lumo_screens::setMakers([]() -> std::unique_ptr<LumoGameScreen> { return eng::make<LumoLayer>(); },
                          []() -> std::unique_ptr<eng::Node> { return eng::make<GameLoading>(); },
                          {&LumoLayer::ReadAhead, &LumoLayer::ReserveAhead});
}

bool AppDelegate::applicationDidFinishLaunching() {
  RegisterScreenMakers();
  getGameStringData()->LoadConf();
  // Both register themselves as their singleton and live until the process ends.
  (new LoadConf())->Init();
  new GB_SDK_Interface();
  GB_InstallPlatformHandlers();

  eng::Director& director = eng::Director::instance();
  director.setDesignResolution({kDesignWidth, kDesignHeight}, eng::ResolutionPolicy::ExactFit);
  director.setAnimationInterval(kFrameInterval);
  director.runWithScene(eng::make<eng::Scene>());

  eng::Scene* scene = director.getRunningScene();
  scene->addChild(eng::make<TimerLayer>(), 0, TimerLayer::kTag);
  scene->addChild(eng::make<StartGame>());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  eng::Director& director = eng::Director::instance();
  // A phone may end a backgrounded app at any time: a classic game in play is saved as the pause
  // dialog saves it, so the menu can offer to continue it.
  if (eng::Scene* scene = director.getRunningScene()) {
    if (auto* screen = dynamic_cast<LumoGameScreen*>(scene->getChildByTag(lumo_scene::kGameScreenTag))) {
      screen->SaveSnapshotIfInPlay();
    }
  }
  director.stopAnimation();
  eng::audio().pauseMusic();
  director.pause();
  // A phone may end a backgrounded app, or lose power, at any time: every stored value reaches the disk now.
  eng::settings().sync();
}

void AppDelegate::applicationWillEnterForeground() {
  eng::Director& director = eng::Director::instance();
  director.startAnimation();
  eng::audio().resumeMusic();
  director.resume();
}

void ClearStartScreens() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  // Copy: removing changes the child list.
  const std::vector<eng::Node*> children = scene->getChildren();
  for (eng::Node* child : children) {
    if (dynamic_cast<StartGame*>(child) || child->getTag() == kMainMenuTag) child->removeFromParent();
  }
}

LumoLayer* PlayStraightAway(int mode) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return nullptr;
  // One game at a time: a second board under the first would go on playing, and writing its records.
  if (LumoLayer* old = LumoLayer::inRunningScene(); old && !old->isDoomed()) {
    old->removeFromParent();
    if (eng::Node* pause = scene->getChildByTag(lumo_scene::kPauseTag)) pause->removeFromParent();
  }
  ClearStartScreens();
  return ShowGameScreen(mode);
}
