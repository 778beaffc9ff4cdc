#pragma once
// The desktop window and what draws into it: the GL ES 2 renderer on an SDL GL ES 2 context by default, or
// the SDL 2D renderer (`--software`, and the fallback when no GL ES 2 context can be made).
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/renderer.h"

namespace lumo {

class WindowDisplay {
 public:
  virtual ~WindowDisplay() = default;
  SDL_Window* window() const { return window_; }
  virtual eng::Renderer& renderer() = 0;
  // Frames drawn so far (the host presents only after a frame was drawn).
  virtual std::uint64_t framesDrawn() const = 0;
  virtual void present() = 0;
  // Writes what has been drawn (before present) as PNG.
  virtual bool saveShot(const std::string& path) = 0;
  // The window's drawable may have changed size.
  virtual void syncDrawableSize() {}
  // "GL ES 2" or "SDL", for the log.
  virtual const char* name() const = 0;

 protected:
  SDL_Window* window_ = nullptr;
};

// Opens a resizable window of `width` x `height` (SDL video must be initialised). Null, with the reason in
// the log, when not even the SDL renderer can start.
std::unique_ptr<WindowDisplay> openWindowDisplay(const char* title, int width, int height, bool software);

}  // namespace lumo
