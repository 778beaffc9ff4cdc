#pragma once
// The layer that stays in the scene for the whole run (tag 10, z 0): it keeps the sprite-frame cache at
// hand, sends the recorded usage events every 30 s, removes tip messages, and turns pause and back
// requests into the pause dialog or the exit dialog.
#include "Classes/Common/SceneRoles.h"
#include "Classes/Common/SceneTags.h"
#include "engine/core/node.h"

namespace eng {
class SpriteFrameCache;
}

class TimerLayer : public eng::Layer, public LumoPauseDispatcher, public LumoTipOwner {
 public:
  static constexpr int kTag = lumo_scene::kTimerLayerTag;
  // Seconds between two checks of the usage-event send flag.
  static constexpr double kSendInterval = 30.0;
  // Pause requests within this delay are merged into one.
  static constexpr double kPauseDelay = 0.1;

  void onEnter() override;

  eng::SpriteFrameCache* GetFrameCache() const;
  // Removes a tip message from the running scene (the end callback of its show-and-fade action).
  void CloseTipMsg(eng::Node* node) override;
  // Requests the pause dispatcher: the pause dialog in a game, the exit dialog over the main menu.
  void StartPauseBtn() override;

 private:
  void SendUsageData();
  void DispatchPause();

  eng::Node* keyNav = nullptr;  // keyboard focus over buttons (KeyNav)
};
