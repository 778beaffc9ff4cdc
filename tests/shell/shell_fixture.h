#pragma once
// The application shell on the shared game set-up, but with no texts loaded and no running scene: each test
// starts with no shell singletons, and launch() runs the start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/App/AppDelegate.h"
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Interface/Base/LoadConf.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/bridge.h"
#include "tests/support/game_fixture.h"

class ShellTest : public GameFixture {
 protected:
  ShellTest() : GameFixture({.loadTexts = false, .runScene = false}) {}

  void beforeServicesReset() override {
    // The start-up builds them with new for the life of the process; each test gets fresh ones.
    delete LoadConf::Instance();
    delete GB_SDK_Interface::Instance();
    eng::PlatformRequests::instance().clearHandlers();
    eng::SpriteFrameCache::instance().removeAll();
    eng::TextureCache::instance().clear();
    getGameStringData()->Clear();
  }

  void launch() { ASSERT_TRUE(app.applicationDidFinishLaunching()); }

  eng::Node* tagged(int tag) { return scene() ? scene()->getChildByTag(tag) : nullptr; }
  int countTagged(int tag) {
    int n = 0;
    if (scene()) {
      for (eng::Node* child : scene()->getChildren()) n += child->getTag() == tag ? 1 : 0;
    }
    return n;
  }

  AppDelegate app;
};

// A stand-in for the main menu at tag 12: the dispatcher only needs a layer there and its SwitchControl.
class FakeMenu : public LumoBaseLayer {
 public:
  void SwitchControl(bool on) override { switches.push_back(on); }
  std::vector<bool> switches;
};
