/*
 * Reads the stored flag through a cached reader and writes it through the settings store, both
 * under one key, flushing after each write.
 */
#include "Classes/Common/Motion.h"

#include "engine/platform/cached_setting.h"
#include "engine/platform/services.h"

namespace {
constexpr const char* kKey = "reduced_motion";
bool readReducedMotion(const eng::SettingsStore& s) { return s.getBool(kKey, false); }
}  // namespace

// Asked for every star that moves, changed rarely.
bool ReducedMotion() {
  static eng::CachedSetting<bool, readReducedMotion> on;
  return on.get();
}

void SetReducedMotion(bool on) {
  eng::settings().setBool(kKey, on);
  eng::settings().flush();
}
