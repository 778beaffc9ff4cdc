#pragma once
// The main menu (tag 12 in the running scene): classic and time starts, continuing an interrupted game,
// the daily sequence, the settings fan with sound, help and more games, and the intro bear.
#include <string>

#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"
#include "engine/input/input.h"

namespace eng {
class Button;
class Node;
class Text;
class TextBMFont;
}  // namespace eng

class CenterLayer : public LumoBaseLayer, public LumoUserIdView {
 public:
  CenterLayer();
  ~CenterLayer() override;
  bool init() override;
  void onEnter() override;
  void onExit() override;
  void SwitchControl(bool on) override;

  // --- starting and continuing games --------------------------------------------------------------
  void OnStartGame(eng::Node* sender);
  void OnTimeGame(eng::Node* sender);
  void sureStartGame();
  bool CheckCanResume();
  void OnContinue();
  void ShowFailedWnd();
  void ShowSuccessWnd();

  // --- coins, best total and the user id line -----------------------------------------------------
  void Update();
  void ShowCoin();
  void SetMoney(int coins);
  void RefreshHighScore();
  void SetUserId(std::string text) override;
  void ClearUserInfo();

  // --- daily sequence -----------------------------------------------------------------------------
  void PopGiftHandle(float dt = 0.f);
  void showSignLayer(float dt = 0.f);
  // The free-coin gift's 10 coins, granted (and shown) the moment the gift is taken.
  void GrantFreeCoins();
  // The gift's coin has landed on the balance: it goes, and the calendar follows if not signed in today.
  void AddFreeCoinCallback(eng::Node* coin);

  // --- dialogs over the menu ----------------------------------------------------------------------
  // A dialog over the menu is closing: the menu's buttons come back unless another of its dialogs is
  // still open (closing one of two must not make the other one's menu live beneath it).
  void ReleaseControl(const eng::Node* closing) override;
  // A dialog of the menu (help, statistics, continue, gift, exit, calendar or wheel) other than `except` is
  // open.
  bool HasOpenDialog(const eng::Node* except = nullptr) const;
  // Help, statistics, continue, gift and exit: the dialogs that leave with the menu.
  static bool onlyOverTheMenu(int tag);

  // --- bear intro and button handlers -------------------------------------------------------------
  void hideButton();
  void removeBear(eng::Node* sender);
  void OnSet(eng::Node* sender);
  void OnMusic(eng::Node* sender);
  void OnHelp(eng::Node* sender);
  // The statistics page (tag 45) over the menu.
  void OnStats(eng::Node* sender);
  // The reduced-motion switch in the settings fan: flips the stored bool "reduced_motion".
  void OnMotion(eng::Node* sender);
  void MoreCallback(eng::Node* sender);
  void select_award(eng::Node* sender);
  void select_rotate(eng::Node* sender);
  void onKeyReleased(eng::KeyCode key);

  void InitUI();
  void loadUI();

  bool isSettingsOpen() const { return settingsOpen; }
  eng::Node* getRoot() const { return root; }

  static constexpr int kTag = lumo_scene::kMainMenuTag;
  static constexpr int kTimerLayerTag = lumo_scene::kTimerLayerTag;
  static constexpr int kGameScreenTag = lumo_scene::kGameScreenTag;
  static constexpr int kGameScreenZ = lumo_scene::kGameScreenZ;
  static constexpr int kHelpTag = lumo_scene::kHelpTag;
  static constexpr int kStatsTag = lumo_scene::kStatsTag;
  static constexpr int kHelpZ = lumo_scene::kHelpZ;
  static constexpr int kContinueTag = lumo_scene::kContinueTag;
  static constexpr int kContinueZ = lumo_scene::kContinueZ;
  static constexpr int kLoadingTag = lumo_scene::kLoadingTag;
  static constexpr int kLoadingZ = lumo_scene::kLoadingZ;
  static constexpr int kDailyTag = lumo_scene::kGiftTag;
  static constexpr int kDailyZ = lumo_scene::kGiftZ;
  static constexpr int kExitTag = lumo_scene::kExitTag;
  static constexpr int kPauseTag = lumo_scene::kPauseTag;
  static constexpr int kExitZ = lumo_scene::kExitZ;
  static constexpr int kAwardTag = lumo_scene::kDailyTag;
  static constexpr int kAwardZ = lumo_scene::kDailyZ;      // from the calendar and wheel buttons
  static constexpr int kSignInZ = lumo_scene::kDailySequenceZ;    // from the daily sequence

 protected:
  // A subclass that is only a dialog over the menu (the continue dialog) builds none of the menu's
  // interface and registers no key listener: pass buildMenu = false.
  explicit CenterLayer(bool buildMenu);

  bool buildMenu_ = true;

  eng::Node* root = nullptr;  // the loaded layout
  eng::Button* classicButton = nullptr;   // "jingdianmoshi"
  eng::Button* timeButton = nullptr;      // "shijianmoshi"
  eng::Button* awardButton = nullptr;     // "tool_item_4"
  eng::Button* rotateButton = nullptr;    // "tool_item_3"
  eng::Button* setButton = nullptr;       // "set"
  eng::Button* helpButton = nullptr;      // "btn_help1"
  eng::Button* soundOnButton = nullptr;   // "btn_help2"
  eng::Button* soundOffButton = nullptr;  // "btn_help3"
  eng::Button* moreButton = nullptr;      // "more"
  eng::Button* aboutButton = nullptr;     // "about"
  eng::Button* statsButton = nullptr;     // "stats"
  eng::Button* motionButton = nullptr;    // "motion", in the settings fan
  eng::Button* bear = nullptr;            // "center_bear"
  eng::Node* bearStar = nullptr;          // "star" under the bear
  eng::Node* startTitle = nullptr;        // "start_title"
  eng::TextBMFont* coinText = nullptr;    // "shuzhi"
  eng::TextBMFont* bestText = nullptr;    // "zuigaofen"
  eng::Text* bestCaption = nullptr;       // "best_caption": names the mode of the best total
  eng::Node* moreCaption = nullptr;       // "more_caption": shown while the settings fan is open
  eng::Node* balloons[2] = {};            // "qiqiu_1", "qiqiu_2"
  eng::Node* bubbles[2] = {};             // "paopao_1", "paopao_2"
  eng::Node* vine = nullptr;              // "tengwan"
  eng::Node* smallBears[2] = {};          // "xiaoxiong1", "xiaoxiong2"
  eng::Node* glows[2] = {};               // "xingguang_1", "xingguang_2"
  eng::Text* userIdText = nullptr;        // "UserId"
  eng::Node* servers[2] = {};             // "Server1", "Server2"
  bool settingsOpen = false;

 private:
  void startWobbles();
  void scheduleSignIn();
  bool signedInToday() const;
  void startGameScreenNow(int mode);
};

// Rebuilds the main menu the way start-up and the dialogs do: adds a fresh CenterLayer to the running
// scene at z-order 0 with tag 12. Answers it (null without a running scene).
CenterLayer* ShowMainMenu();
