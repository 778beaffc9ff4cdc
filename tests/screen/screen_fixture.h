#pragma once
// A running scene with the headless services: a memory settings store, recording audio, bridge and log, a
// simulated clock and the build's resource root. Frames step at exactly 1/60 s as in the runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    eng::installBridge(&bridge);
    eng::installLog(&log);
    clock.set({1798000000, 0});  // a fixed instant: the board's colours follow from it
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

  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }
  LumoDataMgr* data() { return getLumoDataMgr(); }

  // One frame of 1/60 s; the simulated clock goes along as the runner's does.
  void frame() {
    clock.advance(1.0 / 60.0);
    eng::Director::instance().step(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }

  // A screen built in `mode` for `level`, added at tag 17 but not started (no entry point called).
  LumoLayer* buildScreen(int mode, int level = 1) {
    eng::settings().setInt("nowMode", mode);
    data()->setLevel(level);
    auto screen = eng::make<LumoLayer>();
    return scene()->add(std::move(screen), LumoLayer::kZOrder, LumoLayer::kTag);
  }

  // Runs frames until `cond` holds, at most `limit` frames; answers whether it held.
  template <class F>
  bool runUntil(F cond, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (cond()) return true;
      frame();
    }
    return cond();
  }

  bool heard(const std::string& line) const {
    const auto& h = audio.heard();
    return std::find(h.begin(), h.end(), line) != h.end();
  }
  long countHeard(const std::string& line) const {
    const auto& h = audio.heard();
    return std::count(h.begin(), h.end(), line);
  }

  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingLog log;
  eng::SimulatedClock clock;
};

inline std::string textOf(const eng::Label* label) { return label ? label->getString() : "<none>"; }
