#include "Classes/SDK/GB_SDK_Interface.h"

#include "Classes/Common/SceneRoles.h"
#include "Classes/Common/SceneTags.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"

namespace {

constexpr int kTimerLayerTag = lumo_scene::kTimerLayerTag;
constexpr int kMainMenuTag = lumo_scene::kMainMenuTag;
constexpr int kUserIdLabelText = 170;  // "ID: " in the string table

}  // namespace

void GB_SDK_Interface::AddData(int code) { GB_ReportUsage(code); }

void GB_SDK_Interface::SendData() { eng::bridge().SendData(); }

bool GB_SDK_Interface::More() { return eng::bridge().More(); }

void GB_SDK_Interface::FinishGame() { eng::bridge().FinishGame(); }

bool GB_SDK_Interface::isYLF() {
  if (std::optional<bool> answer = eng::bridge().isYLF()) ylfFlag = *answer;
  return ylfFlag;
}

// AddData keeps no state of its own, so the event goes the same way with or without the object. The
// platform answers whether it had the method only once the call is made; the flag is set as soon as that
// is known, before anything else can look at it.
bool GB_ReportUsage(int code) {
  if (!eng::bridge().AddData(code)) return false;
  getLumoDataMgr()->setIsSendData(true);
  return true;
}

void GB_StartPauseBtn() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  if (auto* timer = dynamic_cast<LumoPauseDispatcher*>(scene->getChildByTag(kTimerLayerTag))) {
    timer->StartPauseBtn();
  }
}

void GB_returnUserId(const std::string& id) {
  LumoDataMgr* data = getLumoDataMgr();
  data->setUserId(id);
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  eng::Node* node = scene->getChildByTag(kMainMenuTag);
  auto* menu = dynamic_cast<LumoUserIdView*>(node);
  if (!menu || node->isDoomed()) return;
  menu->SetUserId(getGameStringData()->GetData(kUserIdLabelText) + id);
  data->setUserId(id);
}

void GB_InstallPlatformHandlers() {
  eng::PlatformRequests& requests = eng::PlatformRequests::instance();
  requests.setPauseHandler([] { GB_StartPauseBtn(); });
  requests.setUserIdHandler([](const std::string& id) { GB_returnUserId(id); });
}
