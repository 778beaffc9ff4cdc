/*
 * Copies both texts into null-ended strings for SDL and blocks until the box is closed, or logs
 * them when SDL reports failure.
 */
#include "hosts/desktop/sdl_alert.h"

#include <SDL.h>

#include <string>

#include "engine/platform/log.h"

namespace lumo {

void SdlAlert::show(std::string_view title, std::string_view message) {
  std::string t(title), m(message);
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, t.c_str(), m.c_str(), parent_) != 0) {
    eng::logf(eng::LogLevel::Warning, "alert \"%s\": %s (not shown: %s)", t.c_str(), m.c_str(), SDL_GetError());
  }
}

}  // namespace lumo
