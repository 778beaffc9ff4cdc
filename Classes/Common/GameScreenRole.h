#pragma once
// The game screen (scene tag 17) as the main menu, the dialogs over it and the start-up see it. The screen
// builds its own result dialogs and bonus panel; they, the pause dialog and the menu reach it back only
// through this, so the menus do not depend on the screen's folder. The menu makes a screen (and the
// loading screen before it) through the makers the start-up registers.
#include <memory>

#include "Classes/Common/LumoBaseLayer.h"

class LumoGameScreen : public LumoBaseLayer {
 public:
  // Starts a classic level, a time-mode level, or the saved classic board.
  virtual void StartGame() = 0;
  virtual void StartTimeGame() = 0;
  virtual void OnResume() = 0;
  // Brings back the level result that was waiting when the app went: the win dialog or the fail dialog.
  virtual void OnResumeSuccess() = 0;
  virtual void OnResumeFailed() = 0;
  // Replaces the screen with the next level's (after the win dialog) or with the failed level replayed
  // (after a revive).
  virtual void gotoNextLevel() = 0;
  virtual void gotoCurLayer() = 0;
  // The board's state machine is in the state with this status (LumoState's kStatus values).
  virtual bool boardInState(int status) const = 0;
  // In the classic mode during play, writes the board's snapshot; answers whether the level is in play.
  virtual bool SaveSnapshotIfInPlay() = 0;
  // The head-up display's coins and prop counts.
  virtual void ShowCoin(int coins) = 0;
  virtual void ShowPropCounts() = 0;
};

namespace lumo_screens {

using GameScreenMaker = std::unique_ptr<LumoGameScreen> (*)();
using LoadingScreenMaker = std::unique_ptr<eng::Node> (*)();

// What building the game screen needs, done ahead while the loading screen shows, so that the frame that
// builds it does less: `read` asks for the files it reads to be read on the loader's worker (as the
// loading screen enters); `reserve` makes the memory its play keeps for good (in a frame of its own).
struct GameScreenAhead {
  void (*read)() = nullptr;
  void (*reserve)() = nullptr;
};

// Registered once at start-up; without a maker nothing is made and the caller goes on as when a screen
// fails to build.
void setMakers(GameScreenMaker game, LoadingScreenMaker loading, GameScreenAhead gameAhead = {});
std::unique_ptr<LumoGameScreen> makeGameScreen();
std::unique_ptr<eng::Node> makeLoadingScreen();
void readGameScreenAhead();
void reserveGameScreenAhead();

}  // namespace lumo_screens
