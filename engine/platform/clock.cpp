/*
 * Gives the time as whole seconds plus microseconds, from the system or from a simulated base and
 * the seconds advanced since. localTime() turns the seconds of now() into local calendar fields.
 */
#include "engine/platform/clock.h"

#include <cmath>
#include <ctime>

namespace eng {

namespace {
constexpr std::int64_t kMicro = 1000000;
}

CalendarTime toLocalCalendar(std::int64_t epochSeconds) {
  std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm tm{};
  CalendarTime out;
  if (localtime_r(&t, &tm) == nullptr) return out;
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.mday = tm.tm_mday;
  out.yday = tm.tm_yday;
  out.wday = tm.tm_wday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  return out;
}

CalendarTime WallClock::localTime() const { return toLocalCalendar(now().seconds); }

TimeOfDay SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return TimeOfDay{static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int64_t>(ts.tv_nsec / 1000)};
}

TimeOfDay SimulatedClock::now() const {
  // Rounded, not truncated: 180 frames of 1/60 s sum to a hair under 3 s in binary.
  std::int64_t total = base_.seconds * kMicro + base_.microseconds + std::llround(elapsed_ * 1e6);
  std::int64_t seconds = total / kMicro;
  std::int64_t micros = total % kMicro;
  // Division truncates toward zero: a total of -1 gives 0 s and -1 us, corrected here to -1 s and
  // 999999 us.
  if (micros < 0) {
    micros += kMicro;
    seconds -= 1;
  }
  return TimeOfDay{seconds, micros};
}

void SimulatedClock::set(TimeOfDay t) {
  base_ = t;
  // Without this, now() would add the earlier advances to the new base.
  elapsed_ = 0.0;
}

void SimulatedClock::advance(double seconds) { elapsed_ += seconds; }

}  // namespace eng
