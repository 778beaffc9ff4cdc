/*
 * Holds or releases the time mode's clock through one stored setting.
 */
#include "Classes/Common/LevelClock.h"

#include "engine/platform/services.h"

namespace lumo_clock {

void SetPaused(bool paused) {
  eng::settings().setBool(kPausedKey, paused);
  eng::settings().flush();
}

}  // namespace lumo_clock
