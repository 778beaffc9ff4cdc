#pragma once
// The help page (tag 39, z-order 5 over the main menu): one layout that explains the game, and "close".
#include "Classes/App/LumoBaseLayer.h"

namespace eng {
class Button;
class Node;
}  // namespace eng

class HelpLayer : public LumoBaseLayer {
 public:
  static constexpr int kTag = 39;
  static constexpr int kZOrder = 5;

  bool init() override;
  void SwitchControl(bool on) override;
  void OnClose(eng::Node* sender);

 protected:
  // The page's layout file; About reuses the page with its own.
  bool initWithLayout(const char* file);

  eng::Node* root = nullptr;
  eng::Button* closeButton = nullptr;
};
