#pragma once
// A running scene with the headless services (memory store, recording audio, bridge and log, a simulated
// clock in UTC) for the daily rewards and the wheel. Frames step at exactly 1/60 s as in the runner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Classes/App/TimerLayer.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/sprite.h"

// The main menu without its interface: records what the dialogs ask of its buttons.
class ProbeMenu : public CenterLayer {
 public:
  ProbeMenu() : CenterLayer(false) {}
  void SwitchControl(bool on) override {
    switches.push_back(on);
    enabled = on;
  }
  std::vector<bool> switches;
  bool enabled = true;
};

class DailyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    eng::installBridge(&bridge);
    eng::installLog(&log);
    setDate(2026, 3, 10);
    eng::installClock(&clock);
    LumoDataMgr::ResetForTests();
    getGameStringData()->Clear();
    getGameStringData()->LoadConf();
    eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
  }

  void TearDown() override {
    eng::Director::instance().reset();
    eng::resetServices();
  }

  // Noon of a calendar day (UTC is the local time here).
  static std::int64_t epochOf(int year, int month, int day, int hour = 12) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return static_cast<std::int64_t>(timegm(&t));
  }
  void setDate(int year, int month, int day, int hour = 12) { clock.set({epochOf(year, month, day, hour), 0}); }
  // Day `yday` of `year` (0 = 1 January); timegm normalises the overflowing day of the month.
  void setDayOfYear(int year, int yday) { setDate(year, 1, yday + 1); }
  int today() const { return clock.localTime().yday; }

  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }
  LumoDataMgr* data() { return getLumoDataMgr(); }

  ProbeMenu* addMenu() {
    return scene()->add(eng::make<ProbeMenu>(), 0, CenterLayer::kTag);
  }
  TimerLayer* addTimerLayer() { return scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag); }

  void frame() {
    clock.advance(1.0 / 60.0);
    eng::Director::instance().step(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }

  // A real tap at the centre of `node`, delivered on the next frame.
  void tap(const eng::Node* node) {
    ASSERT_NE(node, nullptr);
    const eng::Size s = node->getContentSize();
    const eng::Vec2 at = node->convertToWorldSpace({s.width / 2.f, s.height / 2.f});
    eng::InputDispatcher& input = eng::Director::instance().input();
    input.queueTouch(eng::TouchPhase::Began, at);
    input.queueTouch(eng::TouchPhase::Ended, at);
    frame();
  }

  bool bridgeSaw(const std::string& call) const {
    for (const std::string& c : bridge.calls())
      if (c == call) return true;
    return false;
  }
  int bridgeCount(const std::string& call) const {
    int n = 0;
    for (const std::string& c : bridge.calls()) n += c == call;
    return n;
  }

  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingLog log;
  eng::SimulatedClock clock;
};

// The first button below `root` (depth first) whose normal picture is `picture`.
inline eng::Button* findButton(const eng::Node* root, const std::string& picture) {
  if (!root) return nullptr;
  for (eng::Node* n : root->getChildren()) {
    auto* b = dynamic_cast<eng::Button*>(n);
    if (b && b->getNormalImage() == picture) return b;
    if (eng::Button* inner = findButton(n, picture)) return inner;
  }
  return nullptr;
}

// Nameless sprites of `parent` made from `picture`.
inline std::vector<eng::Sprite*> spritesOf(const eng::Node* parent, const std::string& picture) {
  std::vector<eng::Sprite*> out;
  if (!parent) return out;
  for (eng::Node* n : parent->getChildren()) {
    auto* s = dynamic_cast<eng::Sprite*>(n);
    if (s && s->getResourceName() == picture) out.push_back(s);
  }
  return out;
}
