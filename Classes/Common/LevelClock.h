#pragma once
// Whether the time mode's clock stands, stored under "m_IsPause": every time meter reads the flag on each
// tick, so whoever writes it (the pause button, the pause dialog's resume, a level's start) holds or
// resumes them all without reaching a meter.
namespace lumo_clock {

inline constexpr const char* kPausedKey = "m_IsPause";

// Stores the flag and flushes it.
void SetPaused(bool paused);

}  // namespace lumo_clock
