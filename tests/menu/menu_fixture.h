#pragma once
// The shared game set-up with the recording alert, the timer layer (tag 10) and the resource manifest, as
// start-up leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Classes/App/GameLoading.h"
#include "Classes/App/TimerLayer.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Interface/Base/LoadConf.h"
#include "Classes/Menus/CenterLayer.h"
#include "engine/assets/layout.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture_cache.h"
#include "tests/support/game_fixture.h"

class MenuTest : public GameFixture {
 protected:
  MenuTest() : GameFixture({.start = {1773136800, 0} /* 2026-03-10 10:00 UTC */, .alert = true}) {}

  void SetUp() override {
    GameFixture::SetUp();
    scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag);
    markDailyDone();
  }
  void beforeServices() override {
    eng::TextureCache::instance().clear();
    eng::TextureCache::instance().setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
    eng::SpriteFrameCache::instance().removeAll();
  }
  void beforeScene() override {
    manifest.reset();  // one manifest at a time: a second one would unregister the first
    manifest = std::make_unique<LoadConf>();
    manifest->Init();
  }
  void beforeServicesReset() override {
    eng::TextureCache::instance().clear();
    eng::SpriteFrameCache::instance().removeAll();
    manifest.reset();
  }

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

  // The back key, delivered in the next frame.
  void backKey() {
    queueBackKey();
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
  // Audio lines since the last take, in order (this hides the fixture's heard(line)).
  std::vector<std::string> heard() { return audio.take(); }
  static long indexOf(const std::vector<std::string>& lines, const std::string& line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
  }

  std::unique_ptr<LoadConf> manifest;
};
