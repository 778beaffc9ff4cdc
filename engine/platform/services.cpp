/*
 * Keeps one table of pointers to the services in use, which the accessors dereference without a
 * check. That works because the table starts out filled with defaults and an install given null
 * puts the default back. Installed objects are not owned here, so a host must replace or reset a
 * service before destroying it.
 */
#include "engine/platform/services.h"

namespace eng {

namespace {

// Function-local statics: usable from any static initialiser, built on first use.
struct Defaults {
  std::unique_ptr<SettingsStore> settings = makeMemorySettingsStore();
  NullAudio audio;
  SystemClock clock;
  StderrLog log;
  NullAlert alert;
  NullBridge bridge;
};

Defaults& defaults() {
  static Defaults d;
  return d;
}

Services& current() {
  static Services s{defaults().settings.get(), &defaults().audio, &defaults().clock,
                    &defaults().log,           &defaults().alert, &defaults().bridge};
  return s;
}

}  // namespace

void installSettings(SettingsStore* s) { current().settings = s ? s : defaults().settings.get(); }
void installAudio(Audio* a) { current().audio = a ? a : &defaults().audio; }
void installClock(WallClock* c) { current().clock = c ? c : &defaults().clock; }
void installLog(Log* l) { current().log = l ? l : &defaults().log; }
void installAlert(Alert* a) { current().alert = a ? a : &defaults().alert; }
void installBridge(PlatformBridge* b) { current().bridge = b ? b : &defaults().bridge; }

// The defaults are not rebuilt: values set earlier in the default memory store are still there
// after a reset.
void resetServices() {
  installSettings(nullptr);
  installAudio(nullptr);
  installClock(nullptr);
  installLog(nullptr);
  installAlert(nullptr);
  installBridge(nullptr);
}

SettingsStore& settings() { return *current().settings; }
Audio& audio() { return *current().audio; }
WallClock& wallClock() { return *current().clock; }
Log& log() { return *current().log; }
Alert& alert() { return *current().alert; }
PlatformBridge& bridge() { return *current().bridge; }

}  // namespace eng
