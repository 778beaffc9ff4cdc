// The game in a web page: WebGL through the GL ES 2 renderer, the HTML5 event API for input and the page's
// life, Web Audio for sound, the profile in IndexedDB. The loop runs at the display's rate (one browser
// animation frame per call) and steps the engine by exact 1/60 s steps, as the desktop window does.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Classes/App/AppDelegate.h"
#include "engine/assets/file_utils.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "hosts/web/web_audio.h"
#include "hosts/web/web_glue.h"
#include "hosts/web/web_gl.h"
#include "hosts/web/web_pictures.h"
#include "hosts/web/web_store.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxStepsPerFrame = 4;  // beyond this the loop drops time instead of spiralling
constexpr char kCanvas[] = "#canvas";
constexpr char kResourceRoot[] = "/res";
constexpr char kProfilePath[] = "/profile/profile.db";

// The browser console is the page's log.
class ConsoleLog : public eng::Log {
 public:
  void write(eng::LogLevel level, std::string_view message) override {
    std::string line(message);
    if (level == eng::LogLevel::Error || level == eng::LogLevel::Warning) {
      emscripten_log(EM_LOG_CONSOLE | EM_LOG_WARN, "%s", line.c_str());
    } else {
      emscripten_log(EM_LOG_CONSOLE, "%s", line.c_str());
    }
  }
};

class PageAlert : public eng::Alert {
 public:
  void show(std::string_view title, std::string_view message) override {
    lumo_web_alert(std::string(title).c_str(), std::string(message).c_str());
  }
};

// Leaving the game: a page cannot close itself, so the loop stops and the page says so.
class PageBridge : public eng::NullBridge {
 public:
  bool FinishGame() override {
    emscripten_cancel_main_loop();
    lumo_web_finish();
    return true;
  }
};

struct Host {
  ConsoleLog log;
  PageAlert alert;
  PageBridge bridge;
  eng::SystemClock clock;
  lumo::web::WebAudio audio;
  std::unique_ptr<eng::SettingsStore> store;
  std::unique_ptr<lumo::web::WebGl> gl;
  AppDelegate app;
  double last = 0.0;
  double pending = 0.0;
  long long frames = 0;  // engine steps so far
  bool touching = false;
  int touchId = -1;      // the finger that is the single touch
  bool background = false;
  bool firstFrameReported = false;
};

Host* g_host = nullptr;

// The canvas fills the window; its drawing buffer has the window's device pixels. The engine's frame is
// the canvas's CSS size, the space the input events report.
void syncCanvasSize() {
  double cssW = 0.0, cssH = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  if (cssW <= 0.0 || cssH <= 0.0) return;
  double ratio = emscripten_get_device_pixel_ratio();
  int w = static_cast<int>(cssW * ratio + 0.5), h = static_cast<int>(cssH * ratio + 0.5);
  emscripten_set_canvas_element_size(kCanvas, w, h);
  eng::Director::instance().setFrameSize({static_cast<float>(cssW), static_cast<float>(cssH)});
  if (g_host->gl) g_host->gl->resize(w, h);
}

void queueTouch(eng::TouchPhase phase, double x, double y) {
  eng::Director& d = eng::Director::instance();
  d.input().queueTouch(phase, d.windowToDesign({static_cast<float>(x), static_cast<float>(y)}));
}

void cancelTouch() {
  if (!g_host->touching) return;
  g_host->touching = false;
  g_host->touchId = -1;
  eng::Director::instance().input().queueTouch(eng::TouchPhase::Cancelled, {0.f, 0.f});
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  Host& h = *g_host;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (e->button != 0 || h.touchId >= 0) return EM_FALSE;
      h.touching = true;
      queueTouch(eng::TouchPhase::Began, e->clientX, e->clientY);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (!h.touching || h.touchId >= 0) return EM_FALSE;
      queueTouch(eng::TouchPhase::Moved, e->clientX, e->clientY);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (e->button != 0 || !h.touching || h.touchId >= 0) return EM_FALSE;
      h.touching = false;
      queueTouch(eng::TouchPhase::Ended, e->clientX, e->clientY);
      return EM_TRUE;
    default:
      return EM_FALSE;
  }
}

// The first finger down is the touch; other fingers are ignored until it lifts.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  Host& h = *g_host;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (h.touching) continue;
      h.touching = true;
      h.touchId = static_cast<int>(t.identifier);
      queueTouch(eng::TouchPhase::Began, t.clientX, t.clientY);
    } else if (static_cast<int>(t.identifier) == h.touchId) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        queueTouch(eng::TouchPhase::Moved, t.clientX, t.clientY);
      } else if (type == EMSCRIPTEN_EVENT_TOUCHEND) {
        h.touching = false;
        h.touchId = -1;
        queueTouch(eng::TouchPhase::Ended, t.clientX, t.clientY);
      } else {
        cancelTouch();
      }
    }
  }
  return EM_TRUE;  // no emulated mouse events after a touch
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  std::string key = e->key;
  if (key != "Escape" && key != "Backspace" && key != "GoBack" && key != "BrowserBack") return EM_FALSE;
  if (!e->repeat) eng::Director::instance().input().queueKey(eng::KeyCode::Back, type == EMSCRIPTEN_EVENT_KEYDOWN);
  return EM_TRUE;
}

void enterBackground() {
  Host& h = *g_host;
  if (h.background) return;
  h.background = true;
  cancelTouch();
  h.app.applicationDidEnterBackground();
  lumo_web_persist();
}

void enterForeground() {
  Host& h = *g_host;
  if (!h.background) return;
  h.background = false;
  h.last = emscripten_get_now();  // the hidden time is not played
  h.pending = 0.0;
  h.app.applicationWillEnterForeground();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (e->hidden) enterBackground(); else enterForeground();
  return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
  syncCanvasSize();
  return EM_FALSE;
}

void frame() {
  Host& h = *g_host;
  double now = emscripten_get_now();
  h.pending += (now - h.last) / 1000.0;
  h.last = now;
  if (h.background) {
    h.pending = 0.0;
    return;
  }
  int steps = 0;
  while (h.pending >= kStep - 1e-4 && steps < kMaxStepsPerFrame) {
    h.pending -= kStep;
    ++steps;
  }
  if (steps == kMaxStepsPerFrame) h.pending = 0.0;
  if (h.gl) h.gl->makeCurrent();
  for (int i = 0; i < steps; ++i) {
    eng::Director::instance().step(kStep);
    ++h.frames;
  }
  if (steps > 0 && h.gl && h.gl->framesDrawn() > 0 && !h.firstFrameReported) {
    h.firstFrameReported = true;
    lumo_web_first_frame();
  }
}

}  // namespace

// --- what the page calls --------------------------------------------------------------------------

extern "C" {

// The browser's back gesture (the page turns its history step into this).
EMSCRIPTEN_KEEPALIVE void lumo_web_back() { eng::Director::instance().input().queueKeyPress(eng::KeyCode::Back); }

// Engine steps run so far.
EMSCRIPTEN_KEEPALIVE double lumo_web_frames() { return g_host ? static_cast<double>(g_host->frames) : 0.0; }

}  // extern "C"

int main() {
  static Host host;
  g_host = &host;
  eng::installLog(&host.log);

  eng::FileUtils::instance().setResourceRoot(kResourceRoot);
  // One thread in the page: asynchronous picture loads are decoded inside the next frame step, and the
  // browser has already decoded every picture while the page loaded.
  eng::TextureCache::instance().setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  eng::installPictureDecoder(lumo::web::decodePreloadedPicture);

  host.store = std::make_unique<lumo::web::PersistingStore>(eng::openSqliteSettingsStore(kProfilePath, &host.log),
                                                            lumo_web_persist);
  lumo_web_persist();  // a damaged profile moved aside at open is kept in storage too
  eng::installSettings(host.store.get());
  eng::installClock(&host.clock);
  eng::installAudio(&host.audio);
  eng::installAlert(&host.alert);
  eng::installBridge(&host.bridge);

  // The game's start-up sets its design size and frame rate; the canvas gives the frame size.
  eng::Director& director = eng::Director::instance();
  host.gl = lumo::web::WebGl::create(kCanvas);
  if (host.gl) director.setRenderer(host.gl->renderer());
  syncCanvasSize();

  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onMouse);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onResize);

  host.app.applicationDidFinishLaunching();
  host.last = emscripten_get_now();
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}
