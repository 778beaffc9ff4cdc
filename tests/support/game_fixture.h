#pragma once
// The set-up every game test shares: a fresh director, the build's resource root, a memory settings store,
// recording audio, bridge, log (and alert where asked), a simulated clock, a reset data manager, the
// configured texts and an empty running scene. Frames step at exactly 1/60 s with the clock going along,
// as in the scenario runner. Area fixtures derive from GameFixture and keep only what is their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Classes/App/AppDelegate.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "tests/support/found.h"

using lumo_test::found;

struct GameFixtureOptions {
  eng::TimeOfDay start{1798000000, 0};  // a fixed instant: the board's colours follow from it
  bool bridge = true;                    // install the recording bridge
  bool alert = false;                    // install the recording alert
  bool loadTexts = true;                 // load the configured texts
  bool runScene = true;                  // run an empty scene
};

class GameFixture : public ::testing::Test {
 protected:
  explicit GameFixture(GameFixtureOptions options = {}) : options_(options) {}

  void SetUp() override {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    beforeServices();
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    if (options_.bridge) eng::installBridge(&bridge);
    eng::installLog(&log);
    if (options_.alert) eng::installAlert(&alerts);
    clock.set(options_.start);
    eng::installClock(&clock);
    LumoDataMgr::ResetForTests();
    RegisterScreenMakers();  // as launching does: the menu opens the game and loading screens through them
    getGameStringData()->Clear();
    if (options_.loadTexts) getGameStringData()->LoadConf();
    beforeScene();
    if (options_.runScene) eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
  }

  void TearDown() override {
    eng::Director::instance().reset();
    beforeServicesReset();
    eng::resetServices();
  }

  // Hooks for the areas, in the order SetUp and TearDown call them.
  virtual void beforeServices() {}       // after the director reset and the resource root
  virtual void beforeScene() {}          // after the texts, before the scene runs
  virtual void beforeServicesReset() {}  // after the director reset, before the services go back

  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }
  LumoDataMgr* data() { return getLumoDataMgr(); }

  void frame() {
    clock.advance(1.0 / 60.0);
    eng::Director::instance().step(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }
  // Runs frames until `cond` holds, at most `limit` frames; answers whether it held.
  template <class F>
  bool runUntil(F cond, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (cond()) return true;
      frame();
    }
    return cond();
  }

  // A real tap (began and ended at `p`), delivered in the next frame.
  void tapAt(eng::Vec2 p) {
    eng::Director::instance().input().queueTap(p);
    frame();
  }
  static eng::Vec2 centreOf(const eng::Node* node) {
    const eng::Size s = node->getContentSize();
    return node->convertToWorldSpace({s.width / 2.f, s.height / 2.f});
  }
  // A real tap at the centre of `node`.
  void tap(const eng::Node* node) {
    ASSERT_NE(node, nullptr);
    tapAt(centreOf(node));
  }
  // Taps the centre of the named button under `root`; answers false when there is no such button.
  bool press(eng::Node* root, const char* name) {
    auto* b = root ? root->findAs<eng::Button>(name) : nullptr;
    if (!b) return false;
    tapAt(centreOf(b));
    return true;
  }
  // The back key pressed and released; it reaches the game in the next frame.
  void queueBackKey() {
    eng::InputDispatcher& in = eng::Director::instance().input();
    in.queueKey(eng::KeyCode::Back, true);
    in.queueKey(eng::KeyCode::Back, false);
  }

  long countHeard(const std::string& line) const {
    const auto& h = audio.heard();
    return std::count(h.begin(), h.end(), line);
  }
  bool heard(const std::string& line) const { return countHeard(line) > 0; }
  int bridgeCount(const std::string& call) const {
    const auto& c = bridge.calls();
    return static_cast<int>(std::count(c.begin(), c.end(), call));
  }
  bool bridgeSaw(const std::string& call) const { return bridgeCount(call) > 0; }

  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingLog log;
  eng::RecordingAlert alerts;
  eng::SimulatedClock clock;

 private:
  GameFixtureOptions options_;
};

inline std::string textOf(const eng::Label* label) { return label ? label->getString() : "<none>"; }
