#pragma once
// A running scene with the headless services and the timer layer (tag 10), so that the back key and the
// pause button reach the pause dispatcher as they do in the app. Frames step at exactly 1/60 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Classes/App/TimerLayer.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/IfContinue.h"
#include "Classes/Menus/PauseLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

class DialogTest : public ::testing::Test {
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
    timer = scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag);
  }

  void TearDown() override {
    eng::Director::instance().reset();
    eng::resetServices();
  }

  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }
  LumoDataMgr* data() { return getLumoDataMgr(); }
  std::string text(int id) { return getGameStringData()->GetData(id); }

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

  // A live (not removed) child of the running scene with `tag`, as T.
  template <class T = eng::Node>
  T* child(int tag) {
    if (!scene()) return nullptr;
    for (eng::Node* n : scene()->getChildren()) {
      if (n->getTag() == tag && !n->isDoomed()) return dynamic_cast<T*>(n);
    }
    return nullptr;
  }
  int countChildren(int tag) {
    int n = 0;
    for (eng::Node* c : scene()->getChildren()) n += (c->getTag() == tag && !c->isDoomed()) ? 1 : 0;
    return n;
  }
  PauseLayer* pauseDialog() { return child<PauseLayer>(PauseLayer::kTag); }
  LumoLayer* gameScreen() { return child<LumoLayer>(LumoLayer::kTag); }
  CenterLayer* menu() { return child<CenterLayer>(CenterLayer::kTag); }

  void backKey() {
    eng::InputDispatcher& in = eng::Director::instance().input();
    in.queueKey(eng::KeyCode::Back, true);
    in.queueKey(eng::KeyCode::Back, false);
  }
  // A real tap (began and ended at `p`), delivered in the next frame.
  void tap(eng::Vec2 p) {
    eng::InputDispatcher& in = eng::Director::instance().input();
    in.queueTouch(eng::TouchPhase::Began, p);
    in.queueTouch(eng::TouchPhase::Ended, p);
    frame();
  }
  // Taps the centre of the named button under `root`; answers false when there is no such button.
  bool press(eng::Node* root, const char* name) {
    auto* b = root ? root->findAs<eng::Button>(name) : nullptr;
    if (!b) return false;
    const eng::Size s = b->getContentSize();
    tap(b->convertToWorldSpace({s.width / 2.f, s.height / 2.f}));
    return true;
  }

  // A level started the way the menu starts one, run until play is possible (the pause button is on).
  LumoLayer* playUntilPausable(int mode) {
    LumoLayer* screen = ShowGameScreen(mode);
    if (!screen) return nullptr;
    EXPECT_TRUE(runUntil([&] { return screen->CheckPauseBtn(); }, 60 * 20)) << "play never became possible";
    return screen;
  }

  std::string savedBoard() {
    std::string s;
    data()->getCurStars(s);
    return s;
  }
  bool heard(const std::string& line) const {
    const auto& h = audio.heard();
    return std::find(h.begin(), h.end(), line) != h.end();
  }

  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingLog log;
  eng::SimulatedClock clock;
  TimerLayer* timer = nullptr;
};

inline std::string textOf(const eng::Node* root, const char* name) {
  auto* label = root ? root->findAs<eng::Label>(name) : nullptr;
  return label ? label->getString() : "<none>";
}
