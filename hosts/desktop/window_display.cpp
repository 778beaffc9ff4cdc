#include "hosts/desktop/window_display.h"

#include <cstring>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/platform/log.h"
#ifndef LUMO_NO_GLES2
#include <GLES2/gl2.h>
#if LUMO_HAVE_X11_EGL
#include <EGL/egl.h>
#include <SDL_syswm.h>
#endif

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
    drawer_->setDrawThreads(Canvas::threadsForThisMachine());
    // Pictures loaded in the background arrive in the form this renderer draws from.
    eng::installPicturePreparer(SdlRenderer::picturePreparer());
  }
  ~SdlDisplay() override {
    eng::installPicturePreparer(nullptr);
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

// The window's GL ES 2 context: current on the main thread from its creation; deleted with this.
class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual void swap() = 0;
  virtual void drawableSize(int& width, int& height) = 0;
};

class SdlGlContext : public GlContext {
 public:
  SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlGlContext() override { SDL_GL_DeleteContext(context_); }
  void swap() override { SDL_GL_SwapWindow(window_); }
  void drawableSize(int& width, int& height) override { SDL_GL_GetDrawableSize(window_, &width, &height); }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

class GlDisplay : public WindowDisplay {
 public:
  // A GL ES driver without a GPU (Mesa's, on most desktops without one) holds each atlas page whole in
  // main memory as soon as it is made, however little is on it: pages of 4 MB (not 16) let the memory
  // follow what is drawn; the renderer keeps as many more of them as hold the pictures of its default.
  GlDisplay(SDL_Window* window, std::unique_ptr<GlContext> context)
      : context_(std::move(context)), gl_(&text_, {720.f, 1280.f}, kAtlasSide) {
    window_ = window;
    syncDrawableSize();
  }
  ~GlDisplay() override {
    gl_.releaseGl();
    context_.reset();
    SDL_DestroyWindow(window_);
  }
  eng::Renderer& renderer() override { return gl_; }
  std::uint64_t framesDrawn() const override { return gl_.framesDrawn(); }
  void present() override { context_->swap(); }
  bool saveShot(const std::string& path) override {
    std::vector<std::uint8_t> px;
    bool ok = gl_.readPixels(px) &&
              eng::writePngFile(path, gl_.surfaceWidth(), gl_.surfaceHeight(), px.data());
    if (!ok) eng::logf(eng::LogLevel::Error, "screenshot %s failed", path.c_str());
    return ok;
  }
  void syncDrawableSize() override {
    int w = 0, h = 0;
    context_->drawableSize(w, h);
    gl_.setSurfaceSize(w, h);
  }
  const char* name() const override { return "GL ES 2"; }

 private:
  std::unique_ptr<GlContext> context_;
  SdlTextRasterizer text_;
  eng::Gles2Renderer gl_;
};

// Whether the current context is GL ES (a desktop GL context would not run the renderer's shaders).
bool currentContextIsGlEs() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version != nullptr && std::strncmp(version, "OpenGL ES", 9) == 0) return true;
  eng::logf(eng::LogLevel::Warning, "the GL context is not GL ES (%s): drawing with the SDL renderer",
            version != nullptr ? version : "no version");
  return false;
}

#if LUMO_HAVE_X11_EGL && defined(SDL_VIDEO_DRIVER_X11)
// On X11, EGL straight on the window. SDL's own GL set-up there first opens a GLX context to read its
// extensions even when EGL is asked for, which makes the driver start a second screen of its own that
// lives as long as the window (with Mesa's software driver about 10 MB and tens of milliseconds).
class X11EglContext : public GlContext {
 public:
  // On a window of SDL's x11 driver; null, with the reason logged, when EGL cannot draw in it.
  static std::unique_ptr<GlContext> make(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return nullptr;
    Display* x = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
      eng::logf(eng::LogLevel::Info, "no EGL on the X display (error 0x%x)", eglGetError());
      return nullptr;
    }
    auto made = std::unique_ptr<X11EglContext>(new X11EglContext(window, display));
    if (!made->open(x, xwindow)) {
      eng::logf(eng::LogLevel::Info, "no EGL GL ES 2 context on the window (error 0x%x)", eglGetError());
      return nullptr;
    }
    return made;
  }
  ~X11EglContext() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    eglTerminate(display_);
    eglReleaseThread();
  }
  void swap() override { eglSwapBuffers(display_, surface_); }
  // X11 windows have no separate pixel size.
  void drawableSize(int& width, int& height) override { SDL_GetWindowSize(window_, &width, &height); }

 private:
  X11EglContext(SDL_Window* window, EGLDisplay display) : window_(window), display_(display) {}

  // A configuration of the window's own visual, so the surface fits the window as it was made.
  bool open(Display* x, Window xwindow) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, xwindow, &attributes) == 0 || eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return false;
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                             EGL_RED_SIZE,     8,              EGL_GREEN_SIZE,      8,
                             EGL_BLUE_SIZE,    8,              EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (eglChooseConfig(display_, wanted, configs, 64, &count) != EGL_TRUE) return false;
    const EGLint visual = static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
    const EGLConfig* config = nullptr;
    for (EGLint i = 0; i < count && config == nullptr; ++i) {
      EGLint id = 0;
      if (eglGetConfigAttrib(display_, configs[i], EGL_NATIVE_VISUAL_ID, &id) == EGL_TRUE && id == visual) {
        config = &configs[i];
      }
    }
    if (config == nullptr) return false;
    surface_ = eglCreateWindowSurface(display_, *config, static_cast<EGLNativeWindowType>(xwindow), nullptr);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    if (surface_ != EGL_NO_SURFACE) context_ = eglCreateContext(display_, *config, EGL_NO_CONTEXT, version);
    if (context_ == EGL_NO_CONTEXT || eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
      return false;
    }
    eglSwapInterval(display_, 1);
    return true;
  }

  SDL_Window* window_;
  EGLDisplay display_;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// A GL ES 2 context through EGL on a new X11 window, or null (the window is gone again then).
std::unique_ptr<WindowDisplay> openX11Egl(const char* title, int width, int height) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return nullptr;
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return nullptr;
  std::unique_ptr<GlContext> context = X11EglContext::make(window);
  if (context == nullptr || !currentContextIsGlEs()) {
    context.reset();
    SDL_DestroyWindow(window);
    return nullptr;
  }
  return std::make_unique<GlDisplay>(window, std::move(context));
}
#else
std::unique_ptr<WindowDisplay> openX11Egl(const char*, int, int) { return nullptr; }
#endif

// A GL ES 2 context on a new window, or null (the window is gone again then) with the reason logged.
std::unique_ptr<WindowDisplay> openGl(const char* title, int width, int height) {
  if (auto egl = openX11Egl(title, width, height)) return egl;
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
  const bool current = context != nullptr && SDL_GL_MakeCurrent(window, context) == 0;
  if (!current) {
    eng::logf(eng::LogLevel::Warning, "no GL ES 2 context (%s): drawing with the SDL renderer", SDL_GetError());
  }
  if (!current || !currentContextIsGlEs()) {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_GL_SetSwapInterval(1);
  return std::make_unique<GlDisplay>(window, std::make_unique<SdlGlContext>(window, context));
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
