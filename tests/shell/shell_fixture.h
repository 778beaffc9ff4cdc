#pragma once
// The application shell on the headless services: a memory settings store, recording audio, bridge and
// log, a simulated clock and the build's resource root. Frames step at exactly 1/60 s as in the runner.
// Each test starts with no running scene and no shell singletons; launch() runs the start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Classes/App/AppDelegate.h"
#include "Classes/App/LumoBaseLayer.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/Interface/Base/LoadConf.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/platform/bridge.h"
#include "engine/platform/services.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    eng::installBridge(&bridge);
    eng::installLog(&log);
    clock.set({1798000000, 0});
    eng::installClock(&clock);
    LumoDataMgr::ResetForTests();
    getGameStringData()->Clear();
  }

  void TearDown() override {
    eng::Director::instance().reset();
    // The start-up builds them with new for the life of the process; each test gets fresh ones.
    delete LoadConf::Instance();
    delete GB_SDK_Interface::Instance();
    eng::PlatformRequests::instance().clearHandlers();
    eng::SpriteFrameCache::instance().removeAll();
    eng::TextureCache::instance().clear();
    getGameStringData()->Clear();
    eng::resetServices();
  }

  void launch() { ASSERT_TRUE(app.applicationDidFinishLaunching()); }

  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }
  eng::Node* tagged(int tag) { return scene() ? scene()->getChildByTag(tag) : nullptr; }
  int countTagged(int tag) {
    int n = 0;
    if (scene()) {
      for (eng::Node* child : scene()->getChildren()) n += child->getTag() == tag ? 1 : 0;
    }
    return n;
  }

  void frame() {
    clock.advance(1.0 / 60.0);
    eng::Director::instance().step(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }

  AppDelegate app;
  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingLog log;
  eng::SimulatedClock clock;
};

// A stand-in for the main menu at tag 12: the dispatcher only needs a layer there and its SwitchControl.
class FakeMenu : public LumoBaseLayer {
 public:
  void SwitchControl(bool on) override { switches.push_back(on); }
  std::vector<bool> switches;
};
