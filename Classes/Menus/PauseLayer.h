#pragma once
// The pause dialog of a running game (tag 40, z-order 100): keeps the game recoverable the moment it
// opens, and offers to resume or to quit to the main menu. Nothing under it can be touched while it is open.
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"
#include "engine/input/input.h"

namespace eng {
class Button;
class Node;
class Text;
}  // namespace eng

class PauseLayer : public LumoBaseLayer {
 public:
  static constexpr int kTag = lumo_scene::kPauseTag;
  static constexpr int kZOrder = lumo_scene::kPauseZ;
  static constexpr int kTextPlaying = 145;  // words shown during a game
  static constexpr int kTextOverMenu = 146; // words shown when the main menu is also in the scene

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void SwitchControl(bool on) override;

  // Kind 0 shows configuration text 145 in "Text_1", kind 1 text 146; other kinds change nothing.
  void ShowWords(int kind);
  void OnOk(eng::Node* sender = nullptr);      // "queding": quit to the main menu
  void OnCancel(eng::Node* sender = nullptr);  // "next": resume the game

  eng::Node* getRoot() const { return root; }

 private:
  // What the dialog secures when it opens: the board snapshot during play, else the pending result.
  void RecordOnEnter();
  // Each frame until the level comes into play (or the game screen goes): the snapshot, once.
  void SaveOnceInPlay();
  static constexpr const char* kSaveWhenInPlay = "SaveWhenInPlay";

  eng::Node* root = nullptr;
  eng::Button* quitButton = nullptr;    // "queding"
  eng::Button* resumeButton = nullptr;  // "next"
  eng::Text* words = nullptr;           // "Text_1"
  eng::ListenerId swallowListener = 0;  // the touch listener that swallows every touch
};

// The pause dialog is open in the running scene. What runs against the clock of a level (the time meter,
// the fail dialog's countdown) holds while it is: the dialog says the game is paused.
bool IsGamePaused();
