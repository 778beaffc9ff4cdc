#pragma once
// The statistics page over the main menu: the player's figures per mode (Classes/User/LumoStats.h) and
// "close". It works like the help page: the opener's disabled buttons make it modal.
#include "Classes/Common/SceneTags.h"
#include "Classes/Menus/HelpLayer.h"

class StatsLayer : public HelpLayer {
 public:
  static constexpr int kTag = lumo_scene::kStatsTag;
  static constexpr int kZOrder = lumo_scene::kStatsZ;

  bool init() override;
  // Writes the stored figures into the page's texts.
  void Refresh();
};
