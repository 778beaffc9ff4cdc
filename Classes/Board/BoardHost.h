#pragma once
// What the board asks of the screen that shows it. The game screen implements this; the board knows no
// more of its screen than these verbs. The board is no node of the tree: its stars and effects are drawn on
// the screen's node, and its timed steps run on the screen's timers.
#include <functional>
#include <span>
#include <string>

#include "Classes/Common/Records.h"
#include "engine/core/node.h"

class Lumo;

// Display events the board sends to its screen.
enum GUI_EVENT_TYPE {
  GUI_EVENT_SCORE = 0,       // current score
  GUI_EVENT_TARGET = 1,      // target score
  GUI_EVENT_LEVEL = 2,       // level
  GUI_EVENT_SELECT = 3,      // stars in the group (0 when none)
  GUI_EVENT_HISTORY = 4,     // best total score
  GUI_EVENT_LEVEL_BEST = 5,  // best score of this level
  GUI_EVENT_BONUS = 6,       // bonus reached while leftovers are cleared
  GUI_EVENT_LEFT = 7,        // stars left when a level is passed
};

class BoardHost {
 public:
  // A step of the board a timer of the screen runs (skipped once the board is gone).
  using BoardStep = void (Lumo::*)();

  virtual ~BoardHost() = default;

  // --- where the board draws ------------------------------------------------------------------------
  // The node the stars, sparks, praise pictures and brush effects are added to.
  virtual eng::Node& StarLayer() = 0;

  // --- head-up display ------------------------------------------------------------------------------
  virtual void onGuiEvent(GUI_EVENT_TYPE type, int value, unsigned extra) = 0;
  // The tip line under the HUD: shown with a text, or hidden and emptied.
  virtual void ShowTip(const std::string& text) = 0;
  virtual void HideTip() = 0;
  virtual void ShowCoin(int coins) = 0;
  // The prop buttons' count badges show the stored counts again.
  virtual void ShowPropCounts() = 0;
  // The player's controls (prop buttons, undo, hint, pause, taps) on or off.
  virtual void SwitchControl(bool on) = 0;
  virtual void SwitchPauseBtn(bool on) = 0;
  // The texts under the board that announce a passed level.
  virtual void ShowPassTexts(bool on) = 0;
  // The bonus panel shows (a new best for the level).
  virtual void ShowBonusPanel() = 0;
  // The level-clear marker blinks at the board's foot and slides back to its place.
  virtual void ShowStageClear() = 0;
  // A resumed board is in play: the frame driver runs and the HUD shows the resumed level and score.
  virtual void ShowResumedHead() = 0;

  // --- score flight ---------------------------------------------------------------------------------
  // One label per removed star flies from its cell (`positions` in removal order) with its points, while the
  // score text counts up to the stored score.
  virtual void MoveScore(std::span<const _tagStarPos> positions, std::span<const int> scores) = 0;
  // A passed level's leftovers are cleared: its bonus flies once no score label is left to fly.
  virtual void StartPassBonusFlight() = 0;

  // --- props ----------------------------------------------------------------------------------------
  // The hammer comes down at `at` and the blast plays there; `landed` runs when the blast ends. False when
  // the blast cannot play (its end never comes).
  virtual bool PlayHammerBlast(eng::Vec2 at, std::function<void()> landed) = 0;
  // The blast's picture hides and the hammer goes.
  virtual void EndHammerBlast() = 0;
  // The colour picked for the brush, -1 while none is.
  virtual int ChosenColour() const = 0;
  // The brush painted with `colour`: the colour choice is put away.
  virtual void EndColourChoice(int colour) = 0;
  // The hammer and brush buttons stop pulsing and settle.
  virtual void StopPropPulses() = 0;

  // --- timers and level flow ------------------------------------------------------------------------
  // The board's timed steps run on the screen's clock, each under its name; a step is skipped once the board
  // is gone. Naming a timer that already runs only changes its interval.
  virtual void RepeatStep(const char* key, BoardStep step, double interval) = 0;
  virtual void RunStepOnce(const char* key, BoardStep step, double delay) = 0;
  virtual void StopStep(const char* key) = 0;
  virtual bool IsStepRunning(const char* key) const = 0;
  // In 5 s the stars run and the controls come on, whatever the opening did.
  virtual void StartControlTimer() = 0;
  // The time mode's bar starts counting.
  virtual void StartCountdown() = 0;
  // A failed level's leftovers are cleared: 0.8 s later the fail dialog comes and the board runs again.
  virtual void ShowFailDialogSoon() = 0;
  // This screen starts its level afresh from the stored level and score.
  virtual void RestartLevel() = 0;
};
