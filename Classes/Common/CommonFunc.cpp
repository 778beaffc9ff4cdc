/*
 * Reads the engine's local time, converts it to the C library's layout, and formats integers.
 */
#include "Classes/Common/CommonFunc.h"

#include "engine/platform/services.h"

void GenCurTimer(eng::CalendarTime& out) { out = eng::wallClock().localTime(); }

void GenCurTimer(std::tm& out) {
  eng::CalendarTime t;
  GenCurTimer(t);
  out = std::tm{};
  // March 2024 becomes tm_year 124 and tm_mon 2.
  out.tm_year = t.year - 1900;
  out.tm_mon = t.month - 1;
  out.tm_mday = t.mday;
  out.tm_yday = t.yday;
  out.tm_wday = t.wday;
  out.tm_hour = t.hour;
  out.tm_min = t.minute;
  out.tm_sec = t.second;
  // A negative value means it is unknown whether daylight saving applies.
  out.tm_isdst = -1;
}

std::string ConvertToStr(int value) { return std::to_string(value); }
