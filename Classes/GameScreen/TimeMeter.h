#pragma once
// The time mode's countdown bar. The bar fills with the elapsed share of a level's 10 seconds, one percent
// per 0.1 s of unpaused play, and turns from green to yellow to red on the way. Whether it runs is shared
// through the stored flag "m_IsPause" (Common/LevelClock.h), read on every tick, so whoever writes the flag
// pauses or resumes every meter at once.
#include "Classes/Common/LevelClock.h"
#include "engine/core/node.h"

namespace eng {
class ProgressTimer;
class Sprite;
}  // namespace eng

class TimeMeter : public eng::Layer {
 public:
  static constexpr int kElapsedBarTag = 100;
  static constexpr const char* kPauseKey = lumo_clock::kPausedKey;

  // Reads the stored pause flag; builds nothing (init builds the pictures and starts the tick).
  TimeMeter();
  ~TimeMeter() override;
  bool init() override;

  // Remembers p and stores it under "m_IsPause" (flushed).
  void setPause(bool p);
  bool getPause() const { return paused; }
  void setIsInGame(bool on) { inGame = on; }
  bool getIsInGame() const { return inGame; }
  // (Re)starts the tick every 0.1 s.
  void ResumeTime();

  // Timer steps.
  void gameTimer(float dt);
  void setTimeBarColor(float dt);
  void setTimeIsUp(float dt);

  // Elapsed share of the time in percent (0 when there is no bar).
  float getPercentage() const;
  bool isTipDone() const { return tipDone; }
  bool isWarningDone() const { return warningDone; }

  bool paused = false;
  bool inGame = false;
  bool tipDone = false;
  bool warningDone = false;
  eng::Sprite* basePicture = nullptr;
  eng::Sprite* greenBar = nullptr;
  eng::Sprite* yellowBar = nullptr;
  eng::Sprite* redBar = nullptr;
  eng::ProgressTimer* elapsedBar = nullptr;
};
