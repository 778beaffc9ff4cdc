/*
 * Makes a GL ES 2 context with no window and keeps it current for the caller to draw into. The
 * constructor opens and initialises a display, binds the GL ES API and hands over to create(),
 * which picks a config, makes the context and gives it a pbuffer or, failing that, a framebuffer
 * object. Each handle is stored as soon as it exists, so destroy() can release a half-built
 * attempt. recreate() runs destroy() and create() again on the same display.
 */
#include "hosts/egl/egl_offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

namespace lumo {

namespace {

// Matches whole words in a space-separated list, since a plain strstr would also accept a longer
// name that merely begins with the wanted one. A null list, which eglQueryString gives when client
// extensions are unsupported, counts as empty.
bool hasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

EGLDisplay openDisplay() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasExtension(client, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
      EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (d != EGL_NO_DISPLAY) return d;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

EglOffscreen::EglOffscreen(int width, int height) : width_(width), height_(height) {
  EGLDisplay d = openDisplay();
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || eglInitialize(d, &major, &minor) != EGL_TRUE) {
    fail("no EGL display (eglInitialize failed)");
    return;
  }
  // Stored only after eglInitialize succeeds, so a null display_ tells destroy() and recreate()
  // that there is nothing to work on.
  display_ = d;
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    fail("EGL cannot bind the GL ES API");
    return;
  }
  ok_ = create();
}

// The display stays initialised: terminating it unloads Mesa's driver, whose few lasting allocations the
// leak checker could then no longer name (and a later context in the process would load it all again).
EglOffscreen::~EglOffscreen() { destroy(); }

// Returns false so that create() can record the reason and leave in one statement.
bool EglOffscreen::fail(const std::string& why) {
  error_ = why;
  ok_ = false;
  return false;
}

bool EglOffscreen::create() {
  EGLDisplay d = static_cast<EGLDisplay>(display_);
  const EGLint pbufferAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                   EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                   EGL_NONE};
  const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // From here pbuffer records which drawing target is in use; it drops to false if the surface
  // itself cannot be made.
  bool pbuffer = eglChooseConfig(d, pbufferAttribs, &config, 1, &count) == EGL_TRUE && count > 0;
  if (!pbuffer && (eglChooseConfig(d, anyAttribs, &config, 1, &count) != EGL_TRUE || count == 0)) {
    return fail("no EGL config for GL ES 2");
  }
  config_ = config;
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, contextAttribs);
  if (c == EGL_NO_CONTEXT) return fail("no GL ES 2 context (eglCreateContext failed)");
  context_ = c;
  EGLSurface s = EGL_NO_SURFACE;
  if (pbuffer) {
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
    s = eglCreatePbufferSurface(d, config, surfaceAttribs);
    if (s == EGL_NO_SURFACE) pbuffer = false;
  }
  surface_ = s;
  // Without a pbuffer, s is EGL_NO_SURFACE, which needs a driver that accepts a context with no
  // surface. The GL calls below need the context current.
  if (eglMakeCurrent(d, s, s, c) != EGL_TRUE) return fail("eglMakeCurrent failed");
  if (!pbuffer) {
    // Surfaceless: draw into a texture instead (RGBA8 textures are core GL ES 2; renderbuffers are not).
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo_);
    // Left bound on return, because a context without a surface has no default framebuffer to draw
    // into.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      return fail("the off-screen framebuffer is not complete");
    }
  }
  return true;
}

void EglOffscreen::destroy() {
  EGLDisplay d = static_cast<EGLDisplay>(display_);
  if (d == nullptr) return;
  // The GL names belong to the context, so they are deleted while it still exists and before it is
  // released below.
  if (context_ != nullptr && fbo_ != 0) {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &colour_);
  }
  fbo_ = colour_ = 0;
  // EGL puts off destroying a context or surface that is still current, so both are released
  // first.
  eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_ != nullptr) eglDestroySurface(d, static_cast<EGLSurface>(surface_));
  if (context_ != nullptr) eglDestroyContext(d, static_cast<EGLContext>(context_));
  surface_ = context_ = nullptr;
}

bool EglOffscreen::recreate() {
  if (display_ == nullptr) return false;
  destroy();
  ok_ = create();
  return ok_;
}

std::string EglOffscreen::rendererName() const {
  if (!ok_) return {};
  // glGetString may return null, from which a std::string must not be built.
  const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return s != nullptr ? s : "";
}

}  // namespace lumo
