#pragma once
// The help page (tag 39, z-order 5 over the main menu): one layout that explains the game, and "close".
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"

namespace eng {
class Button;
class Node;
}  // namespace eng

class HelpLayer : public LumoBaseLayer {
 public:
  static constexpr int kTag = lumo_scene::kHelpTag;
  static constexpr int kZOrder = lumo_scene::kHelpZ;

  bool init() override;
  void SwitchControl(bool on) override;
  void OnClose(eng::Node* sender);

 protected:
  // The page's layout file; About reuses the page with its own.
  bool initWithLayout(const char* file);

  eng::Node* root = nullptr;
  eng::Button* closeButton = nullptr;
};
