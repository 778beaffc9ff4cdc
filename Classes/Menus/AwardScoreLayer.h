#pragma once
// The bonus panel over the game screen (tag 34, a child of the screen at z-order 6): shown when a passed
// level beat its best score and while the leftovers are cleared, it shows the end-of-level bonus.
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"

namespace eng {
class Node;
class Sprite;
class TextBMFont;
}  // namespace eng

class AwardScoreLayer : public LumoBaseLayer {
 public:
  static constexpr int kTag = lumo_scene::kBonusPanelTag;
  static constexpr int kZOrder = lumo_scene::kBonusPanelZ;

  bool init() override;
  // "Score" shows the bonus in decimal.
  void SetScore(int score);

  eng::Node* getRoot() const { return root; }
  eng::TextBMFont* getScoreLabel() const { return scoreLabel; }
  eng::Node* getLight() const { return light; }
  eng::Node* getBear() const { return bear; }

 private:
  eng::Sprite* backdrop = nullptr;        // "bank.png"
  eng::Node* root = nullptr;              // "res/AwardScoreLayer.csb"
  eng::TextBMFont* scoreLabel = nullptr;  // "Score"
  eng::Node* light = nullptr;             // "light"
  eng::Node* bear = nullptr;              // "res/happy11.csb"
};
