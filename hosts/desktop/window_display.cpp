#include "hosts/desktop/window_display.h"

#include <cstring>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/platform/log.h"
#ifndef LUMO_NO_GLES2
#include <GLES2/gl2.h>

#include "engine/render/gles2_renderer.h"
#endif
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/desktop/ttf_text.h"

namespace lumo {

namespace {

class SdlDisplay : public WindowDisplay {
 public:
  SdlDisplay(SDL_Window* window, SDL_Renderer* renderer)
      : sdl_(renderer), drawer_(std::make_unique<SdlRenderer>(renderer)) {
    window_ = window;
  }
  ~SdlDisplay() override {
    drawer_.reset();  // its textures belong to sdl_
    SDL_DestroyRenderer(sdl_);
    SDL_DestroyWindow(window_);
  }
  eng::Renderer& renderer() override { return *drawer_; }
  std::uint64_t framesDrawn() const override { return drawer_->framesDrawn(); }
  void present() override { SDL_RenderPresent(sdl_); }
  // Reads what the renderer has drawn so far (before it is presented).
  bool saveShot(const std::string& path) override {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) return false;
    bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
              savePngAtomically(s, path);
    if (!ok) eng::logf(eng::LogLevel::Error, "screenshot %s failed: %s", path.c_str(), SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
  }
  const char* name() const override { return "SDL"; }

 private:
  SDL_Renderer* sdl_;
  std::unique_ptr<SdlRenderer> drawer_;
};

#ifndef LUMO_NO_GLES2
constexpr int kAtlasSide = 1024;

class GlDisplay : public WindowDisplay {
 public:
  // A GL ES driver without a GPU (Mesa's, on most desktops without one) holds each atlas page whole in
  // main memory as soon as it is made, however little is on it: pages of 4 MB (not 16) let the memory
  // follow what is drawn, with room for as many pictures as the default.
  GlDisplay(SDL_Window* window, SDL_GLContext context)
      : context_(context), gl_(&text_, {720.f, 1280.f}, kAtlasSide, 4 * (2048 / kAtlasSide) * (2048 / kAtlasSide)) {
    window_ = window;
    syncDrawableSize();
  }
  ~GlDisplay() override {
    gl_.releaseGl();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
  }
  eng::Renderer& renderer() override { return gl_; }
  std::uint64_t framesDrawn() const override { return gl_.framesDrawn(); }
  void present() override { SDL_GL_SwapWindow(window_); }
  bool saveShot(const std::string& path) override {
    std::vector<std::uint8_t> px;
    bool ok = gl_.readPixels(px) &&
              eng::writePngFile(path, gl_.surfaceWidth(), gl_.surfaceHeight(), px.data());
    if (!ok) eng::logf(eng::LogLevel::Error, "screenshot %s failed", path.c_str());
    return ok;
  }
  void syncDrawableSize() override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    gl_.setSurfaceSize(w, h);
  }
  const char* name() const override { return "GL ES 2"; }

 private:
  SDL_GLContext context_;
  SdlTextRasterizer text_;
  eng::Gles2Renderer gl_;
};

// A GL ES 2 context on a new window, or null (the window is gone again then) with the reason logged.
std::unique_ptr<WindowDisplay> openGl(const char* title, int width, int height) {
  // EGL gives GL ES on X11 as on Wayland, and it is what the GL ES library dispatches through.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
  if (window == nullptr) {
    eng::logf(eng::LogLevel::Warning, "no GL ES window (%s): drawing with the SDL renderer", SDL_GetError());
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
    eng::logf(eng::LogLevel::Warning, "no GL ES 2 context (%s): drawing with the SDL renderer", SDL_GetError());
    if (context != nullptr) SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return nullptr;
  }
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version == nullptr || std::strncmp(version, "OpenGL ES", 9) != 0) {
    eng::logf(eng::LogLevel::Warning, "the GL context is not GL ES (%s): drawing with the SDL renderer",
              version != nullptr ? version : "no version");
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_GL_SetSwapInterval(1);
  return std::make_unique<GlDisplay>(window, context);
}
#else
std::unique_ptr<WindowDisplay> openGl(const char*, int, int) {
  eng::logf(eng::LogLevel::Warning, "built without GL ES 2: drawing with the SDL renderer");
  return nullptr;
}
#endif

}  // namespace

std::unique_ptr<WindowDisplay> openWindowDisplay(const char* title, int width, int height, bool software) {
  if (!software) {
    if (auto gl = openGl(title, width, height)) return gl;
  }
  // The software renderer draws into the window's own pixels; shown through the window system's image
  // calls rather than through a GL texture, which would load a GL driver (on a machine without a GPU, a
  // whole compiler, its start-up and its memory) for nothing. The picture is the same.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    eng::logf(eng::LogLevel::Error, "cannot open a window: %s", SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* renderer =
      software ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    eng::logf(eng::LogLevel::Error, "cannot make a renderer: %s", SDL_GetError());
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::make_unique<SdlDisplay>(window, renderer);
}

}  // namespace lumo
