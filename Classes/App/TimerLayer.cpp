#include "Classes/App/TimerLayer.h"

#include "Classes/App/StartupAtlases.h"
#include "Classes/Common/KeyNav.h"
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"
#include "Classes/Menus/ExitLayer.h"
#include "Classes/Menus/PauseLayer.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/core/director.h"

namespace {

constexpr int kMainMenuTag = lumo_scene::kMainMenuTag;
constexpr int kGameScreenTag = lumo_scene::kGameScreenTag;
constexpr int kLoadingTag = lumo_scene::kLoadingTag;
const char* const kSendTimer = "TimerLayer.sendData";
const char* const kPauseTimer = "TimerLayer.pause";

}  // namespace

void TimerLayer::onEnter() {
  eng::Layer::onEnter();
  LoadStartupAtlases();
  if (!keyNav) {
    if (auto nav = eng::make<KeyNav>()) keyNav = addChild(std::move(nav));
  }
  schedule(kSendTimer, [this](float) { SendUsageData(); }, kSendInterval);
}

eng::SpriteFrameCache* TimerLayer::GetFrameCache() const { return &eng::SpriteFrameCache::instance(); }

void TimerLayer::SendUsageData() {
  LumoDataMgr* data = getLumoDataMgr();
  if (!data->getIsSendData()) return;
  if (GB_SDK_Interface* sdk = GB_SDK_Interface::Instance()) sdk->SendData();
  data->setIsSendData(false);
}

void TimerLayer::CloseTipMsg(eng::Node* node) {
  if (!node || !eng::Director::instance().getRunningScene()) return;
  node->removeFromParent();
}

void TimerLayer::StartPauseBtn() {
  // The back key and the pause button can both fire within a few frames: one dialog answers them all.
  if (isScheduled(kPauseTimer)) return;
  scheduleOnce(kPauseTimer, [this](float) { DispatchPause(); }, kPauseDelay);
}

void TimerLayer::DispatchPause() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  eng::Node* menuNode = scene->getChildByTag(kMainMenuTag);
  if (auto* pause = dynamic_cast<PauseLayer*>(scene->getChildByTag(PauseLayer::kTag))) {
    pause->ShowWords(menuNode ? 1 : 0);
    return;
  }
  if (!menuNode) {
    // Only a game screen is paused: over the start logo (or between two screens) there is no game, and
    // a pause dialog there would later sit over the main menu.
    if (!scene->getChildByTag(kGameScreenTag)) return;
    auto dialog = eng::make<PauseLayer>();
    if (!dialog) return;
    scene->add(std::move(dialog), PauseLayer::kZOrder, PauseLayer::kTag)->ShowWords(0);
    return;
  }
  // The exit dialog belongs to the menu; while the loading screen runs the menu is on its way out and the
  // game screen would start under the dialog.
  if (scene->getChildByTag(kLoadingTag)) return;
  if (scene->getChildByTag(ExitLayer::kTag)) return;
  auto dialog = eng::make<ExitLayer>();
  if (!dialog) return;
  auto* menu = dynamic_cast<LumoBaseLayer*>(menuNode);
  ExitLayer* exit = scene->add(std::move(dialog), ExitLayer::kZOrder, ExitLayer::kTag);
  exit->SetOutLayer(menu);
  if (menu) menu->SwitchControl(false);
}
