// The platform side of the runner: `store int|bool|text KEY VALUE` writes the settings store, `bridge ylf`
// sets what the platform answers, `bridge userid` and `bridge pause` post the platform's requests (they
// reach the game on the main thread in the next frame). The store is opened from --profile by the
// runner's set-up, and the store, sounds, bridge, log and alerts dump fields are the runner's own.
#include <climits>
#include <string>

#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/bridge.h"
#include "engine/platform/services.h"
#include "hosts/sim/sim.h"

namespace {

bool parseBool(sim::Context& c, std::size_t i, bool& out) {
  if (c.arg(i) == "true") out = true;
  else if (c.arg(i) == "false") out = false;
  else {
    c.malformed(c.command() + " " + c.arg(0) + ": " + c.arg(i) + " is not true or false");
    return false;
  }
  return true;
}

void storeCommand(sim::Context& c) {
  if (c.argCount() < 2) return c.malformed("store takes int|bool|text KEY VALUE");
  const std::string& type = c.arg(0);
  const std::string& key = c.arg(1);
  eng::SettingsStore& store = eng::settings();
  if (type == "int" || type == "bool") {
    if (c.argCount() != 3) return c.malformed("store " + type + " takes KEY VALUE");
    if (type == "int") {
      long long n = c.integer(2);
      if (c.isMalformed()) return;
      if (n < INT_MIN || n > INT_MAX) return c.malformed("store int: " + c.arg(2) + " does not fit an int");
      store.setInt(key, static_cast<int>(n));
    } else {
      bool b = false;
      if (!parseBool(c, 2, b)) return;
      store.setBool(key, b);
    }
  } else if (type == "text") {
    store.setText(key, c.rest(2));
  } else {
    return c.malformed("store takes int, bool or text, not " + type);
  }
  store.flush();
}

void bridgeCommand(sim::Context& c) {
  if (c.argCount() < 1) return c.malformed("bridge takes ylf, userid or pause");
  const std::string& what = c.arg(0);
  if (what == "ylf") {
    if (c.argCount() != 2) return c.malformed("bridge ylf takes true or false");
    bool answer = false;
    if (!parseBool(c, 1, answer)) return;
    auto* recording = dynamic_cast<eng::RecordingBridge*>(&eng::bridge());
    if (!recording) return c.error("bridge ylf: the installed bridge cannot be told what to answer");
    recording->setYlfAnswer(answer);
  } else if (what == "userid") {
    if (c.argCount() < 2) return c.malformed("bridge userid takes TEXT");
    eng::PlatformRequests::instance().postUserId(c.rest(1));
  } else if (what == "pause") {
    if (c.argCount() != 1) return c.malformed("bridge pause takes no argument");
    eng::PlatformRequests::instance().postPause();
  } else {
    c.malformed("bridge takes ylf, userid or pause, not " + what);
  }
}

const bool kStore = sim::registerCommand("store", storeCommand);
const bool kBridge = sim::registerCommand("bridge", bridgeCommand);

// Background picture loads decode inside the frame step in the runner, so the frame a completion arrives
// on never depends on the machine's speed; pictures and atlases are forgotten before the Director goes.
const bool kStartup = sim::registerStartupHook([] {
  eng::TextureCache::instance().setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
});
const bool kShutdown = sim::registerShutdownHook([] {
  eng::SpriteFrameCache::instance().removeAll();
  eng::TextureCache::instance().clear();
  eng::PlatformRequests::instance().clearHandlers();
});

}  // namespace
