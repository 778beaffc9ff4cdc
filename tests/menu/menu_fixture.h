#pragma once
// A running scene with the headless services, the timer layer (tag 10) and the resource manifest, as
// start-up leaves them; frames step at exactly 1/60 s and the simulated clock goes along.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Classes/App/GameLoading.h"
#include "Classes/App/TimerLayer.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Interface/Base/LoadConf.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/assets/layout.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    eng::TextureCache::instance().clear();
    eng::TextureCache::instance().setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
    eng::SpriteFrameCache::instance().removeAll();
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    eng::installBridge(&bridge);
    eng::installLog(&log);
    eng::installAlert(&alerts);
    clock.set({1773136800, 0});  // 2026-03-10 10:00 UTC
    eng::installClock(&clock);
    LumoDataMgr::ResetForTests();
    getGameStringData()->Clear();
    getGameStringData()->LoadConf();
    manifest.reset();  // one manifest at a time: a second one would unregister the first
    manifest = std::make_unique<LoadConf>();
    manifest->Init();
    eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
    scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag);
    markDailyDone();
  }

  void TearDown() override {
    eng::Director::instance().reset();
    eng::TextureCache::instance().clear();
    eng::SpriteFrameCache::instance().removeAll();
    manifest.reset();
    eng::resetServices();
  }

  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }
  LumoDataMgr* data() { return getLumoDataMgr(); }
  CenterLayer* menu() { return dynamic_cast<CenterLayer*>(scene()->getChildByTag(CenterLayer::kTag)); }
  LumoLayer* game() { return dynamic_cast<LumoLayer*>(scene()->getChildByTag(LumoLayer::kTag)); }
  GameLoading* loading() { return dynamic_cast<GameLoading*>(scene()->getChildByTag(GameLoading::kTag)); }

  // The free-coin gift taken and the sign-in done today, so that the daily sequence opens nothing.
  void markDailyDone() {
    data()->SetShowDaily(true);
    data()->SetDayAwawd(eng::wallClock().localTime().yday);
  }

  CenterLayer* openMenu() {
    CenterLayer* m = ShowMainMenu();
    frame();
    return m;
  }
  // A menu with the bear already tapped in an earlier menu of the run.
  CenterLayer* openRevealedMenu() {
    data()->setIsShowBear(true);
    return openMenu();
  }

  void frame() {
    clock.advance(1.0 / 60.0);
    eng::Director::instance().step(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }
  template <class F>
  bool runUntil(F cond, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (cond()) return true;
      frame();
    }
    return cond();
  }

  // A real tap at the centre of `node`, delivered in the next frame.
  void tapAt(eng::Vec2 p) {
    eng::InputDispatcher& in = eng::Director::instance().input();
    in.queueTouch(eng::TouchPhase::Began, p);
    in.queueTouch(eng::TouchPhase::Ended, p);
    frame();
  }
  static eng::Vec2 centreOf(const eng::Node* node) {
    const eng::Size s = node->getContentSize();
    return node->convertToWorldSpace({s.width / 2.f, s.height / 2.f});
  }
  void tap(const eng::Node* node) {
    ASSERT_NE(node, nullptr);
    tapAt(centreOf(node));
  }
  void backKey() {
    eng::InputDispatcher& in = eng::Director::instance().input();
    in.queueKey(eng::KeyCode::Back, true);
    in.queueKey(eng::KeyCode::Back, false);
    frame();
  }

  eng::Node* child(const char* name) {
    CenterLayer* m = menu();
    return m && m->getRoot() ? m->getRoot()->findByName(name) : nullptr;
  }
  eng::Button* button(const char* name) { return dynamic_cast<eng::Button*>(child(name)); }

  int countTag(int tag) {
    int n = 0;
    for (eng::Node* c : scene()->getChildren()) n += c->getTag() == tag ? 1 : 0;
    return n;
  }
  // Audio lines since the last take, in order.
  std::vector<std::string> heard() { return audio.take(); }
  static long indexOf(const std::vector<std::string>& lines, const std::string& line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
  }

  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingLog log;
  eng::RecordingAlert alerts;
  eng::SimulatedClock clock;
  std::unique_ptr<LoadConf> manifest;
};
