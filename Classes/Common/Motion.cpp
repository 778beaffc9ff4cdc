#include "Classes/Common/Motion.h"

#include "engine/platform/services.h"

namespace {
constexpr const char* kKey = "reduced_motion";
}

bool ReducedMotion() { return eng::settings().getBool(kKey, false); }

void SetReducedMotion(bool on) {
  eng::settings().setBool(kKey, on);
  eng::settings().flush();
}
