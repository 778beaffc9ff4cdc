// Helpers of the level result dialogs.
#include "Classes/Menus/ResultCommon.h"

#include "Classes/Common/GameScreenRole.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/layout.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/platform/services.h"

namespace lumo_results {

// Gives null both when no scene is running and when the child under the tag is not a
// LumoGameScreen, so callers need one null check. Unlike liveSceneChild, it does not test
// isDoomed.
LumoGameScreen* gameScreen() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return nullptr;
  return dynamic_cast<LumoGameScreen*>(scene->getChildByTag(kGameScreenTag));
}

void hideAwardPanel() {
  LumoGameScreen* screen = gameScreen();
  if (!screen) return;
  if (eng::Node* panel = screen->getChildByTag(kAwardPanelTag)) panel->setVisible(false);
}

void ensureAtlas(const char* plist) {
  eng::SpriteFrameCache& cache = eng::SpriteFrameCache::instance();
  if (!cache.isPlistLoaded(plist)) cache.addSpriteFramesWithFile(plist);
}

eng::NodePtr loopingLayout(const char* file) {
  eng::NodePtr node = eng::loadLayout(file);
  if (!node) return nullptr;
  // The timeline is optional: a layout whose timeline does not load is still returned and simply
  // stands still.
  if (std::unique_ptr<eng::Timeline> timeline = eng::loadTimeline(file)) {
    timeline->gotoFrameAndPlay(0, true);
    node->runAction(std::move(timeline));
  }
  return node;
}

eng::Node* liveSceneChild(int tag) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return nullptr;
  eng::Node* n = scene->getChildByTag(tag);
  // A node already on its way out can still be found by its tag, so it is filtered here.
  return n && !n->isDoomed() ? n : nullptr;
}

// The cast turns a null child into null, so one test covers an absent, a leaving and a differently
// typed node.
CenterLayer* liveMainMenu() { return dynamic_cast<CenterLayer*>(liveSceneChild(CenterLayer::kTag)); }

}  // namespace lumo_results
