#pragma once
// The platform bridge of the desktop build: there is no phone app behind it, so usage events, the
// more-games page and the user id are missing; ending the game closes the window's main loop.
#include <SDL.h>

#include "engine/platform/bridge.h"

namespace lumo {

// Asks the window's main loop to end, as closing the window does.
inline bool requestQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  return SDL_PushEvent(&quit) == 1;
}

class DesktopBridge : public eng::NullBridge {
 public:
  bool FinishGame() override { return requestQuit(); }
};

}  // namespace lumo
