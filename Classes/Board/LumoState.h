#pragma once
// The board's states. The current state decides what a tap means and, at the end of a level, clears the
// leftover stars step by step. Status numbers are read by the game screen and the runner.
#include "engine/core/block_pool.h"

class Lumo;

// States change during play (the opening's end, a prop, the level's end): their memory comes from the
// block pool.
class LumoState : public eng::Pooled {
 public:
  // Blocks for a few states of every kind, so that changing state takes no memory.
  static void reserveMemory();

  LumoState(Lumo* board, int status) : board(board), status(status) {}
  virtual ~LumoState() = default;
  // What the state does on entry, each frame and on exit: nothing by default (the prop states only mark
  // a phase; the board reads their status).
  virtual void enter() {}
  virtual void execute(float /*dt*/) {}
  virtual void exit() {}
  int GetStatus() const { return status; }
  Lumo* getBoard() const { return board; }

  Lumo* board = nullptr;  // not owned
  const int status;
  float elapsed = 0.f;  // step timer of the two end-of-level states
};

class GameInitState : public LumoState {
 public:
  static constexpr int kStatus = 0;
  explicit GameInitState(Lumo* board) : LumoState(board, kStatus) {}
  // Running as soon as the opening's last cell has landed.
  void execute(float dt) override;
};

class GameRunningState : public LumoState {
 public:
  static constexpr int kStatus = 1;
  explicit GameRunningState(Lumo* board) : LumoState(board, kStatus) {}
};

class GamePassLevelState : public LumoState {
 public:
  static constexpr int kStatus = 2;
  explicit GamePassLevelState(Lumo* board) : LumoState(board, kStatus) {}
  void enter() override;
  // One leftover every 0.3 s while the shown bonus counts down.
  void execute(float dt) override;
  // Slides the win dialog in and switches the screen's controls off.
  void exit() override;

  int leftAtEntry = 0;
  bool scoreAnimationDue = false;  // the screen plays the pass-level score animation once the flight idles
  bool finished = false;
};

class GameOverState : public LumoState {
 public:
  static constexpr int kStatus = 3;
  // Also disables the screen's pause button.
  explicit GameOverState(Lumo* board);
  void enter() override;
  // One leftover every 0.3 s; the tenth step bursts the rest together.
  void execute(float dt) override;

  int clearedSteps = 0;
};

class UseHammerState : public LumoState {
 public:
  static constexpr int kStatus = 4;
  explicit UseHammerState(Lumo* board) : LumoState(board, kStatus) {}
};

class UseResetState : public LumoState {
 public:
  static constexpr int kStatus = 5;
  explicit UseResetState(Lumo* board) : LumoState(board, kStatus) {}
};

class UseChangeColorState : public LumoState {
 public:
  static constexpr int kStatus = 6;
  explicit UseChangeColorState(Lumo* board) : LumoState(board, kStatus) {}

  bool colourChosen = false;  // a colour was picked on the screen since the brush was armed
};
