#pragma once
// The free-coin gift (tag 60, z-order 10 over the main menu): once a day, 10 coins behind one button.
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"

namespace eng {
class Button;
class Node;
}  // namespace eng

class DailyAwardLayer : public LumoBaseLayer {
 public:
  bool init() override;
  void onEnter() override;
  // Enables or disables "get".
  void SwitchControl(bool on) override;
  // "get": takes the gift; the coin flies to the menu's balance and the dialog goes at once.
  void OnGetAward(eng::Node* sender);

  static constexpr int kTag = lumo_scene::kGiftTag;
  static constexpr int kZOrder = lumo_scene::kGiftZ;
  static constexpr int kCoinGift = 10;

 private:
  eng::Node* root = nullptr;           // "res/DailyAward.csb"
  eng::Button* getButton = nullptr;    // "get"
};
