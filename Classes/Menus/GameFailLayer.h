#pragma once
// The level-failed dialog (tag 25 in the running scene, z-order 20): a revive for a life item or 10 coins,
// a close button back to the main menu, and a seven-second countdown that revives by itself for 10 coins
// or gives the game up, keeping the fail record so the menu can offer to continue into it.
#include "Classes/Board/ResultDialogs.h"
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"

namespace eng {
class Button;
class Node;
class TextBMFont;
}  // namespace eng

class GameFailLayer : public LumoBaseLayer, public LumoFailDialog {
 public:
  static constexpr int kTag = lumo_scene::kFailDialogTag;
  static constexpr int kZOrder = lumo_scene::kFailDialogZ;
  static constexpr int kCountdownStart = 7;
  static constexpr int kReviveCoins = 10;
  static constexpr int kReviveUsageEvent = 33;

  bool init() override;
  void onEnter() override;
  void SwitchControl(bool on) override;

  // LumoFailDialog: the board clears the flag when the level fails, so the pause dialog records it.
  void SetFailRecorded(bool recorded) override { failHandled = recorded; }

  void InitUI();           // builds the layout; runs each time the dialog enters the running scene
  void StartMoveTimer();   // the repeating 1 s countdown
  void MoveToSceneCallback();
  void OnRetry(eng::Node* sender = nullptr);  // "buy"
  void OnClose(eng::Node* sender = nullptr);  // "btn_close"
  void MoveOut(eng::Node* node);               // revive: replay the failed level
  void _MoveOut(eng::Node* node);              // give up, keeping the fail record
  void MoveOutToCenterLayer(eng::Node* node);
  void FailedRecord();
  void Clear();

  bool IsFailHandled() const { return failHandled; }
  bool IsCountdownRunning() const;
  int getCountdown() const { return countdown; }
  eng::Node* getRoot() const { return root; }
  eng::Button* getBuyButton() const { return buyButton; }
  eng::Button* getCloseButton() const { return closeButton; }
  eng::TextBMFont* getCountLabel() const { return countLabel; }
  eng::Node* getBear() const { return bear; }

  int countdown = kCountdownStart;
  // False from the level's failure until the dialog leaves; while false the pause dialog records the fail.
  bool failHandled = true;

 private:
  void tick(float dt);
  // After a revive has replayed the level: clears the fail record, keeping the replay recoverable.
  void ResolveRevivedFailure();
  void showCount();
  void showWords();  // what the count's end and the revive button will do, for the coins at hand
  void stopMoveTimer();
  // Slides the dialog up and off from (0, 0), then calls next.
  void slideOut(void (GameFailLayer::*next)(eng::Node*));

  eng::Node* root = nullptr;             // "res/LoseLayer.csb"
  eng::Button* buyButton = nullptr;      // "buy"
  eng::Button* closeButton = nullptr;    // "btn_close"
  eng::TextBMFont* countLabel = nullptr; // "count"
  eng::Node* bear = nullptr;             // "res/bearcry.csb"
  bool leaving = false;                  // a revive or a close has started its slide out
};
