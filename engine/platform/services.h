#pragma once
// The platform services the engine and the game call. A host installs its implementations at start; until
// then every service is a harmless default (memory store, null audio, system clock, stderr log, null
// alert, null bridge), so nothing ever calls through a null pointer.
#include "engine/platform/alert.h"
#include "engine/platform/audio.h"
#include "engine/platform/bridge.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/settings_store.h"

namespace eng {

class FileUtils;

struct Services {
  SettingsStore* settings;
  Audio* audio;
  WallClock* clock;
  Log* log;
  Alert* alert;
  PlatformBridge* bridge;
};

// Install a service (null restores the default). The caller keeps ownership.
void installSettings(SettingsStore* s);
void installAudio(Audio* a);
void installClock(WallClock* c);
void installLog(Log* l);
void installAlert(Alert* a);
void installBridge(PlatformBridge* b);
void resetServices();

SettingsStore& settings();
Audio& audio();
WallClock& wallClock();
Log& log();
Alert& alert();
PlatformBridge& bridge();

}  // namespace eng
