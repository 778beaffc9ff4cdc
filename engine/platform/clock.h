#pragma once
// The wall clock. Nothing reads the system time directly: the desktop uses the real clock, the runner a
// simulated one that can be set and then advances with simulated time.
#include <cstdint>

namespace eng {

struct TimeOfDay {
  std::int64_t seconds = 0;       // since the epoch
  std::int64_t microseconds = 0;  // 0..999999
};

// Local calendar time.
struct CalendarTime {
  int year = 1970;  // e.g. 2026
  int month = 1;    // 1..12
  int mday = 1;     // day of the month, 1..31
  int yday = 0;     // day of the year, 0 = 1 January
  int wday = 4;     // 0 = Sunday
  int hour = 0, minute = 0, second = 0;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual TimeOfDay now() const = 0;
  std::int64_t epochSeconds() const { return now().seconds; }
  // Local calendar time of now() (through the C library's local time zone).
  CalendarTime localTime() const;
};

class SystemClock : public WallClock {
 public:
  TimeOfDay now() const override;
};

class SimulatedClock : public WallClock {
 public:
  explicit SimulatedClock(TimeOfDay start = {}) : base_(start) {}
  TimeOfDay now() const override;
  void set(TimeOfDay t);
  void advance(double seconds);

 private:
  TimeOfDay base_;
  double elapsed_ = 0.0;
};

CalendarTime toLocalCalendar(std::int64_t epochSeconds);

}  // namespace eng
