/*
 * Opens a WebGL 1 context on a canvas and ties it to the engine's GL ES 2 renderer, whose text
 * pictures come from the browser's 2D canvas. The factory makes the context current before it
 * builds the page object, and that object owns the context from then on. Browser events for a lost
 * or restored context reach the same object through a raw pointer and set or clear the flag that
 * the frame count depends on.
 */
#include "hosts/web/web_gl.h"

#include <emscripten/html5.h>

#include "engine/platform/log.h"
#include "engine/render/gles2_renderer.h"
#include "engine/render/text_rasterizer.h"
#include "hosts/web/web_pictures.h"

namespace lumo::web {

namespace {

// Text pictures from the browser's 2D canvas.
class CanvasText : public eng::TextRasterizer {
 public:
  bool rasterize(std::string_view utf8, std::string_view font, int size, eng::TextBitmap& out) override {
    TextPicture p = drawTextPicture(utf8, font, static_cast<float>(size), true);
    out.width = p.width;
    out.height = p.height;
    out.rgba = std::move(p.rgba);
    return true;
  }
};

class PageGl : public WebGl {
 public:
  PageGl(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context, const char* canvas) : context_(context), renderer_(&text_) {
    // A lost context (the GPU process restarted, the tab was parked) is given back by the browser when the
    // default is prevented; the renderer then makes every GL object again in the new context.
    emscripten_set_webglcontextlost_callback(canvas, this, EM_TRUE, onLost);
    emscripten_set_webglcontextrestored_callback(canvas, this, EM_TRUE, onRestored);
  }
  ~PageGl() override {
    // The GL objects must be released in their own context, so it is made current first and
    // destroyed last.
    makeCurrent();
    renderer_.releaseGl();
    emscripten_webgl_destroy_context(context_);
  }
  void makeCurrent() override { emscripten_webgl_make_context_current(context_); }
  void resize(int width, int height) override { renderer_.setSurfaceSize(width, height); }
  eng::Renderer* renderer() override { return &renderer_; }
  // Reads 0 from the loss until the restore event, whatever the renderer has counted.
  std::uint64_t framesDrawn() const override { return lost_ ? 0 : renderer_.framesDrawn(); }

 private:
  static EM_BOOL onLost(int, const void*, void* self) {
    auto* gl = static_cast<PageGl*>(self);
    gl->lost_ = true;
    gl->renderer_.contextLost();
    eng::logf(eng::LogLevel::Warning, "the WebGL context was lost; drawing resumes when it is restored");
    // Returning true is what prevents the event's default action.
    return EM_TRUE;
  }
  static EM_BOOL onRestored(int, const void*, void* self) {
    auto* gl = static_cast<PageGl*>(self);
    gl->lost_ = false;
    gl->makeCurrent();
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
  // Must stay declared before the renderer, which is given its address: members are built in this
  // order and destroyed in reverse.
  CanvasText text_;
  eng::Gles2Renderer renderer_;
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<WebGl> WebGl::create(const char* canvasSelector) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvasSelector, &attrs);
  // A valid handle is positive; zero or a negative value is an error code.
  if (context <= 0) {
    eng::logf(eng::LogLevel::Error, "no WebGL in this browser (error %d): nothing can be drawn",
              static_cast<int>(context));
    return nullptr;
  }
  emscripten_webgl_make_context_current(context);
  return std::make_unique<PageGl>(context, canvasSelector);
}

}  // namespace lumo::web
