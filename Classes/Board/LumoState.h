#pragma once
// The board's states. The current state decides what a tap means and, at the end of a level, clears the
// leftover stars step by step. Status numbers are read by the game screen and the runner.
class Lumo;

class LumoState {
 public:
  LumoState(Lumo* board, int status) : board(board), status(status) {}
  virtual ~LumoState() = default;
  virtual void enter() = 0;
  virtual void execute(float dt) = 0;
  virtual void exit() = 0;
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
  void enter() override {}
  // Running as soon as the opening's last cell has landed.
  void execute(float dt) override;
  void exit() override {}
};

class GameRunningState : public LumoState {
 public:
  static constexpr int kStatus = 1;
  explicit GameRunningState(Lumo* board) : LumoState(board, kStatus) {}
  void enter() override {}
  void execute(float) override {}
  void exit() override {}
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
  void exit() override {}

  int clearedSteps = 0;
};

class UseHammerState : public LumoState {
 public:
  static constexpr int kStatus = 4;
  explicit UseHammerState(Lumo* board) : LumoState(board, kStatus) {}
  void enter() override {}
  void execute(float) override {}
  void exit() override {}
};

class UseResetState : public LumoState {
 public:
  static constexpr int kStatus = 5;
  explicit UseResetState(Lumo* board) : LumoState(board, kStatus) {}
  void enter() override {}
  void execute(float) override {}
  void exit() override {}
};

class UseChangeColorState : public LumoState {
 public:
  static constexpr int kStatus = 6;
  explicit UseChangeColorState(Lumo* board) : LumoState(board, kStatus) {}
  void enter() override {}
  void execute(float) override {}
  void exit() override {}

  bool colourChosen = false;  // a colour was picked on the screen since the brush was armed
};
