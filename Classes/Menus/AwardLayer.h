#pragma once
// The seven-day sign-in calendar (tag 9999): one chest for today's reward on a ladder of consecutive days,
// stamps on the days already collected.
#include "Classes/Common/SceneTags.h"
#include "engine/core/node.h"

namespace eng {
class MenuItemImage;
class Node;
}  // namespace eng

class AwardLayer : public eng::Layer {
 public:
  bool init() override;
  // The chest: records today's sign-in, grants the reward and closes 1.0 s later.
  void onChestClicked(eng::Node* item);
  // The close button (and the end of the chest's delay): re-enables the menu and goes.
  void CloseUI(eng::Node* sender);
  // Refreshes the coin displays of the menu and of a game screen underneath.
  void freshLayer();

  // Coins of each step of the ladder, by ladder index.
  static constexpr int kLadder[7] = {10, 15, 25, 40, 60, 85, 150};
  static constexpr int kTag = lumo_scene::kDailyTag;
  static constexpr double kCloseDelay = 1.0;

  int getStreakIndex() const { return streakIndex; }
  int getSignDay() const { return signDay; }
  // The chest button, null when today is already signed (or once it has been removed).
  eng::MenuItemImage* getChest() const { return chest; }
  eng::Node* getPanel() const { return panel; }

 private:
  eng::Node* inner = nullptr;           // the inner layer: backdrop and panel
  eng::Node* panel = nullptr;           // "ui_cat/ui_gamebdddg.png"
  eng::MenuItemImage* chest = nullptr;  // "ui_cat/sd.png"
  int streakIndex = 0;  // ladder index of today's reward
  int signDay = 0;      // today's day of the year, stored when the chest opens
  bool canSign = true;  // today's chest may still be opened (while building)
};
