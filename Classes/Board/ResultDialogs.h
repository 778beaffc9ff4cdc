#pragma once
// What the board tells the level result dialogs when a level ends. The win dialog (scene tag 24) and the
// fail dialog (scene tag 25) implement these; the board finds them by tag and skips a child that is
// missing or does not implement them.
class LumoWinDialog {
 public:
  virtual ~LumoWinDialog() = default;
  // Set when the level is passed, so that pausing before the dialog shows still records the success.
  virtual void SetSuccessPending(bool pending) = 0;
  virtual void SetMission(int level) = 0;
  virtual void SetScore(int score) = 0;
};

class LumoFailDialog {
 public:
  virtual ~LumoFailDialog() = default;
  // Cleared when the level is failed, so that pausing before the dialog shows records the failure.
  virtual void SetFailRecorded(bool recorded) = 0;
};
