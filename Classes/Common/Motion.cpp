#include "Classes/Common/Motion.h"

#include "engine/platform/services.h"

namespace {
constexpr const char* kKey = "reduced_motion";
}

// Asked on many frames, changed rarely: read again only when the store or one of its values has changed.
bool ReducedMotion() {
  static const eng::SettingsStore* store = nullptr;
  static std::uint64_t seen = 0;
  static bool on = false;
  const eng::SettingsStore& now = eng::settings();
  if (&now != store || now.revision() != seen) {
    store = &now;
    seen = now.revision();
    on = now.getBool(kKey, false);
  }
  return on;
}

void SetReducedMotion(bool on) {
  eng::settings().setBool(kKey, on);
  eng::settings().flush();
}
