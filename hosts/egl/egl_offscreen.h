#pragma once
// A GL ES 2 context without any display, for tests, benchmarks and the JVM test of the phone library:
// Mesa's surfaceless platform (EGL_MESA_platform_surfaceless, llvmpipe when there is no GPU) with a pbuffer
// of the asked size, or a framebuffer object where no pbuffer config exists. The context is current on the
// creating thread while the object lives.
#include <string>

namespace lumo {

class EglOffscreen {
 public:
  EglOffscreen(int width, int height);
  ~EglOffscreen();
  EglOffscreen(const EglOffscreen&) = delete;
  EglOffscreen& operator=(const EglOffscreen&) = delete;

  bool ok() const { return ok_; }
  // Why the context could not be made (empty when ok).
  const std::string& error() const { return error_; }
  // The GL_RENDERER string, e.g. to tell llvmpipe in logs.
  std::string rendererName() const;
  int width() const { return width_; }
  int height() const { return height_; }

  // Destroys the context with its surface and makes a new one, as a phone app's surface goes and comes
  // back: every GL object made before is gone.
  bool recreate();

 private:
  bool create();
  void destroy();
  bool fail(const std::string& why);

  int width_, height_;
  void* display_ = nullptr;
  void* config_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  unsigned fbo_ = 0, colour_ = 0;
  bool ok_ = false;
  std::string error_;
};

}  // namespace lumo
