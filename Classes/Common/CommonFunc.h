#pragma once
// Small shared helpers: the current local calendar time and number-to-text.
#include <ctime>
#include <string>

#include "engine/platform/clock.h"

// Current local calendar time, read from the engine's wall clock (never the system clock directly).
void GenCurTimer(eng::CalendarTime& out);
// The same in the C library's layout: tm_year since 1900, tm_mon 0..11, tm_mday 1..31, tm_yday 0..365.
void GenCurTimer(std::tm& out);

// Decimal text of an integer ("-12", "0", "2147483647").
std::string ConvertToStr(int value);
