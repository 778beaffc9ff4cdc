#pragma once
// The level-won dialog (tag 24 in the running scene, z-order 10): built hidden by each game screen when it
// enters, slid in when the passed level's leftovers are cleared, and its OK button moves on to the next
// level. It keeps the success record for the pause dialog while it waits.
#include <cstddef>

#include "Classes/Board/ResultDialogs.h"
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"

namespace eng {
class Button;
class Node;
class Text;
}  // namespace eng

class GameWin : public LumoBaseLayer, public LumoWinDialog {
 public:
  static constexpr int kTag = lumo_scene::kWinDialogTag;
  static constexpr int kZOrder = lumo_scene::kWinDialogZ;
  static constexpr int kMissionTextId = 16;  // configuration text formatted with the level
  static constexpr std::size_t kMissionMax = 31;  // characters the mission line may hold

  bool init() override;
  void SwitchControl(bool on) override;

  // LumoWinDialog: the board marks the pass and hands over the level and score when the dialog shows.
  void SetSuccessPending(bool pending) override { winPending = pending; }
  void SetMission(int level) override;
  void SetScore(int score) override;

  void OnNext(eng::Node* sender = nullptr);  // "btn_ok"
  void OnNextCallback();
  void MoveOut(eng::Node* node);
  // Stores the success record again and clears the fail record (the pause dialog, while a win waits).
  void SuccessRecord();

  bool IsWinPending() const { return winPending; }
  eng::Node* getRoot() const { return root; }
  eng::Button* getOkButton() const { return okButton; }
  eng::Text* getMissionText() const { return missionText; }
  eng::Text* getScoreText() const { return scoreText; }

  // A pass has been recorded and its dialog is (about to be) on screen.
  bool winPending = false;

 private:
  eng::Node* root = nullptr;          // "res/GameWin.csb"
  eng::Button* okButton = nullptr;    // "btn_ok"
  eng::Text* missionText = nullptr;   // "MissionText"
  eng::Text* scoreText = nullptr;     // "ScoreText"
};
