#pragma once
// Timers of nodes. Cadence rules:
// - A timer accumulates dt (as double) from the frame after it was scheduled; it fires when the
//   accumulated time reaches its interval (with a 1e-9 s tolerance, so 0.05 s at 60 fps is exactly three
//   frames) and keeps the remainder, so its average period is its interval.
// - It fires at most once per frame; an interval shorter than a frame fires once per frame.
// - An initial delay is waited first, by the same rule, and the first firing happens when it has passed.
// - A timer of a node that is not running, or is paused, or while the engine is paused, does not advance.
// - Unscheduling, also from inside the timer's own callback, takes effect at once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class Scheduler {
 public:
  Scheduler();
  void schedule(Node* target, std::string_view key, TimerFn fn, double interval, unsigned repeat,
                double delay);
  void unschedule(Node* target, std::string_view key);
  bool isScheduled(const Node* target, std::string_view key) const;
  void unscheduleAll(Node* target);
  void scheduleUpdate(Node* target);
  void unscheduleUpdate(Node* target);

  // Frame phases, run by the Director in this order.
  void runUpdates(float dt, std::uint64_t frame);
  void runTimers(float dt, std::uint64_t frame);

  void clear();
  std::size_t timerCount() const;
  // The frame whose phases run now (or the last one, between frames); set by the Director. Timers and
  // updates created during frame k start counting on frame k + 1.
  void setFrame(std::uint64_t frame) { currentFrame_ = frame; }

 private:
  // A timer's key. Keys as short as the game's are held in place, so that scheduling takes no heap memory.
  class Key {
   public:
    void assign(std::string_view k);
    std::string_view view() const {
      return spilled_ ? std::string_view(spill_) : std::string_view(text_.data(), size_);
    }

   private:
    std::array<char, 40> text_{};
    std::size_t size_ = 0;
    bool spilled_ = false;
    std::string spill_;  // a longer key
  };
  struct Timer {
    Node* target = nullptr;
    Key key;
    TimerFn fn;
    double interval = 0.0;
    double delay = 0.0;
    double elapsed = 0.0;
    unsigned repeat = 0;      // further firings after the first; kRepeatForever = endless
    unsigned fired = 0;
    bool delayPassed = false;
    bool dead = false;
    std::uint64_t createdFrame = 0;
  };
  struct UpdateEntry {
    Node* target = nullptr;
    bool dead = false;
    std::uint64_t createdFrame = 0;
  };
  Timer* find(const Node* target, std::string_view key);
  const Timer* find(const Node* target, std::string_view key) const;
  void compact();

  std::vector<Timer> timers_;
  std::vector<Timer> added_;  // scheduled while the timers were being walked
  std::vector<UpdateEntry> updates_;
  bool walkingTimers_ = false;
  bool walkingUpdates_ = false;
  std::uint64_t currentFrame_ = 0;
};

}  // namespace eng
