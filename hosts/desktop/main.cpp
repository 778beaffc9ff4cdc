// The game in a desktop window: SDL2 video, input and audio wired into the engine, a fixed 1/60 s step.
//
//   lumo [--profile FILE] [--resources DIR] [--frames N] [--screenshot FILE] [--play classic|time] [--size WxH]
//        [--software] [--record FILE | --replay FILE] [--dump FILE]
//
// The game starts as on the phone: the start logo, then the main menu. --play opens straight into a
// level of that mode (for developers and the end-to-end test).
// --frames N runs exactly N frame steps (one per presented frame) and quits; --screenshot FILE then saves
// the window's last frame as PNG. With LUMO_E2E_DIR set, SIGUSR1 saves the window into that folder as
// shot-N.png and prints "shot PATH"; "board ready" / "board busy" lines tell when the board takes taps;
// "first frame" follows the first presented frame, and "first whole frame" the first that left out no
// picture still decoding.
// The window draws through GL ES 2; --software (or a machine without GL ES 2) uses the SDL renderer.
// --record FILE keeps the game as played as a scenario-runner script that lumo-sim replays; --replay FILE
// plays such a script in the window (on a fresh profile unless --profile is given), then goes on live
// (with --frames 0 it closes at the script's end); --dump FILE writes the runner's dump of the final
// state at exit. These three play through the runner's services: see script_session.h.
#include <SDL.h>
#include <malloc.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/core/worker_cores.h"
#include "engine/input/input.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/render/text_rasterizer.h"
#include "hosts/desktop/desktop_bridge.h"
#include "hosts/desktop/sdl_alert.h"
#include "hosts/desktop/sdl_audio.h"
#include "hosts/desktop/script_session.h"
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/desktop/ttf_text.h"
#include "hosts/desktop/window_display.h"

#include "Classes/App/AppDelegate.h"
#include "Classes/App/StartGame.h"
#include "Classes/Board/Lumo.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxStepsPerLoop = 4;  // beyond this the loop drops time instead of spiralling
constexpr int kWindowWidth = 360, kWindowHeight = 640;  // the first window, before a size is chosen
constexpr int kMinWindowSide = 120, kMaxWindowSide = 8192;

volatile sig_atomic_t g_shotRequested = 0;
void onShotSignal(int) { g_shotRequested = 1; }

struct Options {
  std::string profile;
  std::string resources = LUMO_RESOURCE_DIR;
  std::string screenshot;
  long frames = -1;
  std::string play;  // "classic" or "time": skip the logo and the menu
  bool software = false;  // the SDL renderer instead of GL ES 2
  int width = 0, height = 0;  // --size; 0 when not given
  std::string record, replay, dump;
  bool scripted() const { return !record.empty() || !replay.empty() || !dump.empty(); }
};

bool sideInRange(long side) { return side >= kMinWindowSide && side <= kMaxWindowSide; }

// "WxH" with both sides in range.
bool parseSize(const std::string& v, int& w, int& h) {
  char* end = nullptr;
  const long lw = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || (*end != 'x' && *end != 'X')) return false;
  const char* hs = end + 1;
  const long lh = std::strtol(hs, &end, 10);
  if (end == hs || *end != '\0') return false;
  if (!sideInRange(lw) || !sideInRange(lh)) return false;
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

// The last window size is kept beside the profile in a one-line text file "W H", so that a player who made
// the window larger to read it finds it so again.
std::string windowSizeFile(const std::string& profile) { return profile.empty() ? std::string() : profile + ".window"; }

bool readWindowSize(const std::string& file, int& w, int& h) {
  if (file.empty()) return false;
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return false;
  int rw = 0, rh = 0;
  const bool ok = std::fscanf(in, "%d %d", &rw, &rh) == 2 && sideInRange(rw) && sideInRange(rh);
  std::fclose(in);
  if (ok) {
    w = rw;
    h = rh;
  }
  return ok;
}

void writeWindowSize(const std::string& file, int w, int h) {
  if (file.empty() || w < kMinWindowSide || h < kMinWindowSide) return;
  const std::string tmp = file + ".tmp";
  std::FILE* out = std::fopen(tmp.c_str(), "w");
  if (!out) return;
  const bool ok = std::fprintf(out, "%d %d\n", w, h) > 0;
  if (std::fclose(out) == 0 && ok) std::rename(tmp.c_str(), file.c_str());
  else std::remove(tmp.c_str());
}

void usage() {
  std::fprintf(stderr,
               "usage: lumo [--profile FILE] [--resources DIR] [--frames N] [--screenshot FILE]"
               " [--play classic|time] [--software] [--size WxH] [--record FILE | --replay FILE]"
               " [--dump FILE]\n");
}

bool parseArgs(int argc, char** argv, Options& o) {
  // The options whose value is a file or folder, taken as it stands.
  static const std::pair<const char*, std::string Options::*> kPaths[] = {
      {"--profile", &Options::profile}, {"--resources", &Options::resources}, {"--screenshot", &Options::screenshot},
      {"--record", &Options::record},   {"--replay", &Options::replay},       {"--dump", &Options::dump}};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const auto* path = std::find_if(std::begin(kPaths), std::end(kPaths), [&](const auto& p) { return a == p.first; });
    std::string v;
    if (path != std::end(kPaths)) {
      if (!value(o.*(path->second))) return false;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      char* end = nullptr;
      o.frames = std::strtol(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != '\0' || o.frames < 0) return false;
    } else if (a == "--play") {
      if (!value(o.play) || (o.play != "classic" && o.play != "time")) return false;
    } else if (a == "--software") {
      o.software = true;
    } else if (a == "--size") {
      if (!value(v) || !parseSize(v, o.width, o.height)) return false;
    } else {
      return false;
    }
  }
  // A replay brings its own start-up.
  return o.replay.empty() || (o.record.empty() && o.play.empty());
}

Lumo* currentBoard() {
  LumoLayer* screen = LumoLayer::inRunningScene();
  return screen != nullptr ? screen->getBoard() : nullptr;
}

// The application object the platform would own: start-up, background and foreground.
AppDelegate g_app;

void showGame(const std::string& play) {
  g_app.applicationDidFinishLaunching();
  if (play.empty()) return;
  PlayStraightAway(play == "time" ? LumoDataMgr::kModeTime : LumoDataMgr::kModeClassic);
}

// Whether the board takes taps now.
bool boardReady() {
  Lumo* board = currentBoard();
  return board != nullptr && board->CheckCanClick();
}

class Host {
 public:
  explicit Host(lumo::WindowDisplay& display) : window_(display.window()), display_(display) {}

  // With a session, frames, input and lifecycle go through the runner's commands (see script_session.h).
  void setSession(lumo::ScriptSession* session) { session_ = session; }

  // After each frame of a replay: the window's events (only closing counts: input would change the game
  // the script plays), the picture, and a pause to keep 60 frames a second. False once the window closes.
  bool replayFrame() {
    replaying_ = true;
    pumpEvents();
    replaying_ = false;
    display_.present();
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 step = freq / 60;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (nextFrame_ == 0 || now > nextFrame_ + 4 * step) nextFrame_ = now;  // a slow frame: do not rush after it
    nextFrame_ += step;
    if (nextFrame_ > now) SDL_Delay(static_cast<Uint32>((nextFrame_ - now) * 1000 / freq));
    return running_;
  }

  // Runs until the window closes (or `frames` steps have run when it is not negative).
  void run(long frames, const std::string& screenshot) {
    eng::Director& director = eng::Director::instance();
    const char* e2eDir = std::getenv("LUMO_E2E_DIR");
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    double pending = 0.0;
    long stepped = 0;
    bool ready = false;
    bool shown = false, shownWhole = false;
    int shots = 0;
    while (running_) {
      pumpEvents();
      if (!running_) break;

      std::uint64_t drawnBefore = display_.framesDrawn();
      Uint64 now = SDL_GetPerformanceCounter();
      pending += static_cast<double>(now - last) / static_cast<double>(freq);
      last = now;
      int steps = 0;
      if (frames >= 0) {
        steps = 1;  // scripted runs step once per presented frame, whatever the clock says
        pending = 0.0;
      } else {
        while (pending >= kStep && steps < kMaxStepsPerLoop) {
          pending -= kStep;
          ++steps;
        }
        if (steps == kMaxStepsPerLoop) pending = 0.0;
      }
      for (int i = 0; i < steps; ++i) {
        if (session_ != nullptr) session_->step();
        else director.step(kStep);
        ++stepped;
      }

      if (e2eDir != nullptr) {
        bool nowReady = boardReady();
        if (nowReady != ready) {
          ready = nowReady;
          say(ready ? "board ready" : "board busy");
        }
      }
      bool lastFrame = frames >= 0 && stepped >= frames;
      bool wantShot = (g_shotRequested != 0 && e2eDir != nullptr) || (lastFrame && !screenshot.empty());
      bool drew = display_.framesDrawn() != drawnBefore;
      if (wantShot && !drew) {
        director.drawScene();  // in the background nothing is drawn by the step; a picture is still wanted
        drew = true;
      }
      // A saved picture shows the whole frame: one that left out pictures still decoding is drawn again.
      if (wantShot && eng::TextureCache::instance().waitForDeferredPictures()) director.drawScene();
      if (g_shotRequested != 0 && e2eDir != nullptr) {
        g_shotRequested = 0;
        std::string path = std::string(e2eDir) + "/shot-" + std::to_string(++shots) + ".png";
        if (display_.saveShot(path)) say(("shot " + path).c_str());
      }
      if (lastFrame && !screenshot.empty()) {
        if (!display_.saveShot(screenshot)) exitCode_ = 1;
      }
      if (drew) {
        display_.present();
        if (e2eDir != nullptr && !shownWhole) {
          if (!shown) say("first frame");
          shown = true;
          if (eng::takeDeferredDraws() == 0) {
            say("first whole frame");
            shownWhole = true;
          }
        }
      } else {
        SDL_Delay(1);  // nothing due yet (or in the background): do not spin
      }
      if (lastFrame) break;
    }
  }

  int exitCode() const { return exitCode_; }

 private:
  // A line for whoever drives the game (LUMO_E2E_DIR), at once.
  static void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
  }

  void pumpEvents() {
    eng::Director& director = eng::Director::instance();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          running_ = false;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            touching_ = true;
            touch(eng::TouchPhase::Began, e.button.x, e.button.y);
          }
          break;
        case SDL_MOUSEMOTION:
          if (touching_) touch(eng::TouchPhase::Moved, e.motion.x, e.motion.y);
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && touching_) {
            touching_ = false;
            touch(eng::TouchPhase::Ended, e.button.x, e.button.y);
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (replaying_ || e.key.repeat != 0) break;
          if (std::optional<eng::KeyCode> k = isBackKey(e.key.keysym.sym) ? eng::KeyCode::Back
                                                                           : playKey(e.key.keysym.sym)) {
            if (session_ == nullptr) director.input().queueKey(*k, e.type == SDL_KEYDOWN);
            else if (e.type == SDL_KEYUP) session_->key(*k);  // the game acts on the release
          }
          break;
        case SDL_WINDOWEVENT:
          onWindowEvent(e.window);
          break;
        case SDL_APP_WILLENTERBACKGROUND:
          enterBackground();
          break;
        case SDL_APP_DIDENTERFOREGROUND:
          enterForeground();
          break;
        default:
          break;
      }
    }
  }

  static bool isBackKey(SDL_Keycode k) { return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK; }
  // The keys of keyboard play (the game decides what each does).
  static std::optional<eng::KeyCode> playKey(SDL_Keycode k) {
    using K = eng::KeyCode;
    switch (k) {
      case SDLK_LEFT: return K::Left;
      case SDLK_RIGHT: return K::Right;
      case SDLK_UP: return K::Up;
      case SDLK_DOWN: return K::Down;
      case SDLK_RETURN: case SDLK_KP_ENTER: return K::Enter;
      case SDLK_SPACE: return K::Space;
      case SDLK_TAB: return K::Tab;
      case SDLK_h: return K::H;
      case SDLK_u: return K::U;
      case SDLK_m: return K::M;
      case SDLK_p: return K::P;
      case SDLK_w: return K::W;
      case SDLK_a: return K::A;
      case SDLK_s: return K::S;
      case SDLK_d: return K::D;
      default: return std::nullopt;
    }
  }

  void touch(eng::TouchPhase phase, int x, int y) {
    if (replaying_) return;
    sendTouch(phase, eng::Director::instance().windowToDesign({static_cast<float>(x), static_cast<float>(y)}));
  }

  void sendTouch(eng::TouchPhase phase, eng::Vec2 design) {
    if (session_ != nullptr) session_->touch(phase, design);
    else eng::Director::instance().input().queueTouch(phase, design);
  }

  void onWindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
        syncFrameSize();
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        enterBackground();
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_MAXIMIZED:
        enterForeground();
        break;
      case SDL_WINDOWEVENT_CLOSE:
        running_ = false;
        break;
      default:
        break;
    }
  }

 public:
  // Window coordinates are what mouse events report, so the engine's frame is the window size (not the
  // drawable size, which differs on high-density screens).
  void syncFrameSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    display_.syncDrawableSize();
    if (w > 0 && h > 0) eng::Director::instance().setFrameSize({static_cast<float>(w), static_cast<float>(h)});
  }

 private:
  void enterBackground() {
    if (background_ || replaying_) return;
    background_ = true;
    if (touching_) {
      touching_ = false;
      sendTouch(eng::TouchPhase::Cancelled, {0.f, 0.f});
    }
    if (session_ != nullptr) session_->command("background");
    else g_app.applicationDidEnterBackground();
  }

  void enterForeground() {
    if (!background_ || replaying_) return;
    background_ = false;
    if (session_ != nullptr) session_->command("foreground");
    else g_app.applicationWillEnterForeground();
  }

  SDL_Window* window_;
  lumo::WindowDisplay& display_;
  bool running_ = true;
  bool touching_ = false;
  bool background_ = false;
  bool replaying_ = false;
  lumo::ScriptSession* session_ = nullptr;
  Uint64 nextFrame_ = 0;
  int exitCode_ = 0;
};

// The game through the runner's commands: recorded, replayed, or with its final state written.
int runScripted(const Options& opts, const std::string& profile, Host& host, lumo::WindowDisplay& display,
                eng::Audio& audio, eng::Alert& alert, eng::Log& log) {
  std::ifstream script;
  if (!opts.replay.empty()) {
    script.open(opts.replay);
    if (!script) {
      std::fprintf(stderr, "lumo: cannot read %s\n", opts.replay.c_str());
      return 1;
    }
  }
  lumo::SessionSetup setup;
  setup.resources = opts.resources;
  setup.profile = opts.replay.empty() ? profile : opts.profile;
  setup.recordPath = opts.record;
  setup.dumpPath = opts.dump;
  int exitCode = 0;
  try {
    lumo::ScriptSession session(setup, audio, alert, log, [] { lumo::requestQuit(); });
    // The runner's set-up made the engine afresh: the window's renderer and size again.
    eng::Director& director = eng::Director::instance();
    director.setRenderer(&display.renderer());
    host.syncFrameSize();
    host.setSession(&session);
    bool open = true;
    if (!opts.replay.empty()) {
      const int status = session.replay(script, [&host] { return host.replayFrame(); });
      if (status == 2) exitCode = 2;
      open = host.replayFrame() && opts.frames != 0;
    } else {
      session.launch(opts.play);
    }
    if (open) {
      host.run(opts.frames, opts.screenshot);
      if (host.exitCode() != 0) exitCode = host.exitCode();
    }
    host.setSession(nullptr);
    session.finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumo: %s\n", e.what());
    return 1;
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // Pictures' pixels are large blocks freed once a renderer has its copy: a fixed threshold keeps them in
  // their own mappings, so freeing one gives its memory back instead of leaving it in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  Options opts;
  if (!parseArgs(argc, argv, opts)) {
    usage();
    return 2;
  }

  eng::StderrLog log;
  eng::installLog(&log);

  eng::FileUtils::instance().setResourceRoot(opts.resources);
  // Only what is drawn is decoded (a screen's pictures that stay hidden cost nothing), on the loader's
  // thread: a picture is left out of the frames drawn while it decodes, so no frame waits for one.
  eng::TextureCache::instance().setDecodeOnDemand(true);
  eng::TextureCache::instance().setDecodeOffMainThread(true);
  // While that thread (or the hint's search) has work it keeps to a core of its own, away from the frame's
  // threads.
  eng::setWorkersOnCoreOfTheirOwn(true);
  const eng::FrameThread frameThread;
  // The logo is the first picture shown and the slowest to decode: it decodes (and for the software
  // renderer, is converted to its form) while the video system starts and the window opens, instead of
  // from its first draw.
  if (opts.software) eng::installPicturePreparer(lumo::SdlRenderer::picturePreparer());
  // The fonts of layouts parsed ahead are opened there too, with their glyphs, off the frames.
  eng::installFontPreparer(&lumo::prepareFont);
  if (!opts.scripted() && opts.play.empty()) eng::TextureCache::instance().decodeAhead(StartGame::kLogoPicture);

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "lumo: cannot start the video system: %s (is a display available?)\n", SDL_GetError());
    return 1;
  }
  const std::string profile = opts.profile.empty() ? eng::defaultProfilePath() : opts.profile;
  const std::string sizeFile = windowSizeFile(profile);
  int width = kWindowWidth, height = kWindowHeight;
  if (opts.width > 0) {
    width = opts.width;
    height = opts.height;
  } else {
    readWindowSize(sizeFile, width, height);
  }
  std::unique_ptr<lumo::WindowDisplay> display = lumo::openWindowDisplay("My Game", width, height, opts.software);
  if (display == nullptr) {
    std::fprintf(stderr, "lumo: cannot open a window to draw in: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  eng::logf(eng::LogLevel::Info, "drawing with the %s renderer", display->name());

  std::unique_ptr<eng::SettingsStore> store;
  if (!profile.empty() && !opts.scripted()) store = eng::openSqliteSettingsStore(profile, &log);
  if (store == nullptr && !opts.scripted()) {
    eng::logf(eng::LogLevel::Warning, "no profile file (no home folder?): progress is kept only until exit");
    store = eng::makeMemorySettingsStore();
  }
  eng::SystemClock clock;
  int exitCode = 0;
  {
    lumo::SdlAudio audio;
    lumo::SdlAlert alert(display->window());
    lumo::DesktopBridge bridge;
    eng::installSettings(store.get());
    eng::installClock(&clock);
    eng::installAudio(&audio);
    eng::installAlert(&alert);
    eng::installBridge(&bridge);
    // The game's start-up sets its design size and frame rate; the window gives the frame size.
    eng::Director& director = eng::Director::instance();
    director.setRenderer(&display->renderer());
    Host host(*display);
    host.syncFrameSize();

    if (std::getenv("LUMO_E2E_DIR") != nullptr) signal(SIGUSR1, onShotSignal);
    if (opts.scripted()) {
      exitCode = runScripted(opts, profile, host, *display, audio, alert, log);
    } else {
      showGame(opts.play);
      host.run(opts.frames, opts.screenshot);
      exitCode = host.exitCode();
    }
    int lastW = 0, lastH = 0;
    SDL_GetWindowSize(display->window(), &lastW, &lastH);
    writeWindowSize(sizeFile, lastW, lastH);

    director.reset();
    director.setRenderer(nullptr);
    eng::PlatformRequests::instance().clearHandlers();
    eng::resetServices();
  }
  store.reset();
  display.reset();
  SDL_Quit();
  return exitCode;
}
