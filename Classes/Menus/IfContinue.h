#pragma once
// Asks, when the classic mode is started while an interrupted or unfinished game is on record, whether to
// continue it, start a new game or cancel (tag 42, z-order 6, over the main menu). It is a main menu only by
// descent: it builds none of the menu's interface and hears no keys.
#include "Classes/Common/SceneTags.h"
#include "Classes/Menus/CenterLayer.h"

namespace eng {
class Button;
class Node;
class Sprite;
}  // namespace eng

class IfContinue : public CenterLayer {
 public:
  static constexpr int kTag = lumo_scene::kContinueTag;
  static constexpr int kZOrder = lumo_scene::kContinueZ;
  // The layout sits this far below the centre of the visible area.
  static constexpr float kLayoutDrop = 50.f;

  IfContinue();
  bool init() override;
  void onEnter() override;
  void SwitchControl(bool on) override;

  void SetOutLayer(CenterLayer* menu);
  // The menu that opened the dialog while it is still in the scene, else null: the dialog keeps no
  // pointer of its own that could outlive the menu.
  CenterLayer* GetMenu() const;

  void onContinueGame(eng::Node* sender = nullptr);  // "ContinueGame"
  void onStart2(eng::Node* sender = nullptr);        // "NewGame"
  void onCancle(eng::Node* sender = nullptr);        // "btn_Cancle"

  eng::Node* getDialogRoot() const { return dialogRoot; }

 private:
  eng::Sprite* backdrop = nullptr;
  eng::Node* dialogRoot = nullptr;
  eng::Button* continueButton = nullptr;
  eng::Button* newGameButton = nullptr;
  eng::Button* cancelButton = nullptr;
};
