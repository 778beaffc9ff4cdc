#pragma once
// The quit confirmation over the main menu (tag 62, z-order 999).
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"

namespace eng {
class Button;
class Node;
}  // namespace eng

class ExitLayer : public LumoBaseLayer {
 public:
  bool init() override;
  void SwitchControl(bool on) override;
  void OnExit(eng::Node* sender);   // "exit": leaves the app through the platform
  void OnClose(eng::Node* sender);  // "close": back to the menu

  static constexpr int kTag = lumo_scene::kExitTag;
  static constexpr int kZOrder = lumo_scene::kExitZ;

 private:
  eng::Node* root = nullptr;
  eng::Button* exitButton = nullptr;
  eng::Button* closeButton = nullptr;
};

// Opens the exit dialog over `outer` (the menu) unless one is already in the running scene; answers the
// dialog, or null when none was added.
ExitLayer* ShowExitDialog(LumoBaseLayer* outer);
