#pragma once
// The statistics page over the main menu: the player's figures per mode (Classes/User/LumoStats.h) and
// "close". It works like the help page: the opener's disabled buttons make it modal.
#include "Classes/Menus/HelpLayer.h"

class StatsLayer : public HelpLayer {
 public:
  static constexpr int kTag = 45;
  static constexpr int kZOrder = 5;

  bool init() override;
  // Writes the stored figures into the page's texts.
  void Refresh();
};
