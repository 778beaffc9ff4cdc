#pragma once
// A running scene with the headless services and a real game screen whose level the tests end, so that
// the result dialogs appear the way they do in play. Frames are 1/60 s, as in the runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Menus/AwardScoreLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

class ResultsTest : public ::testing::Test {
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
    getGameStringData()->LoadConf();
    eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
  }

  void TearDown() override {
    eng::Director::instance().reset();
    eng::resetServices();
  }

  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }
  LumoDataMgr* data() { return getLumoDataMgr(); }
  LumoLayer* screen() { return dynamic_cast<LumoLayer*>(scene()->getChildByTag(LumoLayer::kTag)); }
  GameWin* win() { return dynamic_cast<GameWin*>(scene()->getChildByTag(GameWin::kTag)); }
  GameFailLayer* fail() { return dynamic_cast<GameFailLayer*>(scene()->getChildByTag(GameFailLayer::kTag)); }
  CenterLayer* menu() { return dynamic_cast<CenterLayer*>(scene()->getChildByTag(CenterLayer::kTag)); }
  AwardScoreLayer* panel() {
    LumoLayer* s = screen();
    return s ? dynamic_cast<AwardScoreLayer*>(s->getChildByTag(AwardScoreLayer::kTag)) : nullptr;
  }
  std::size_t countTag(int tag) {
    const auto& kids = scene()->getChildren();
    return static_cast<std::size_t>(
        std::count_if(kids.begin(), kids.end(), [tag](eng::Node* n) { return n->getTag() == tag; }));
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

  // A classic screen at `level` whose board holds a full checkerboard (no group left) at rest, in play.
  LumoLayer* screenInPlay(int level, int score) {
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
    data()->setLevel(level);
    data()->setCurScore(score);
    data()->setLastScore(score);
    LumoLayer* s = scene()->add(eng::make<LumoLayer>(), LumoLayer::kZOrder, LumoLayer::kTag);
    s->scheduleUpdate();
    std::string text(100, '0');
    for (int i = 0; i < 100; ++i) text[static_cast<std::size_t>(i)] = ((i / 10 + i % 10) % 2) ? '2' : '1';
    EXPECT_TRUE(s->getBoard()->placeStarsFromText(text));
    return s;
  }

  // Ends the level on the board; the full checkerboard earns no bonus.
  void endLevel() { screen()->getBoard()->LevelEndHandle(); }

  // A failed level whose fail dialog has finished sliding in; its countdown has just started.
  GameFailLayer* failedAndShown(int level = 3, int score = 100) {
    screenInPlay(level, score);
    endLevel();
    EXPECT_TRUE(runUntil([&] { return fail() && fail()->isVisible(); }, 60 * 10)) << "no fail dialog";
    GameFailLayer* f = fail();
    if (!f) return nullptr;
    EXPECT_TRUE(runUntil([&] { return f->getNumberOfRunningActions() == 0; }, 120)) << "still sliding";
    return f;
  }

  // A real tap on the centre of the named button under `root`, delivered in the next frame.
  bool press(eng::Node* root, const char* name) {
    auto* b = root ? root->findAs<eng::Button>(name) : nullptr;
    if (!b) return false;
    const eng::Size sz = b->getContentSize();
    const eng::Vec2 p = b->convertToWorldSpace({sz.width / 2.f, sz.height / 2.f});
    eng::InputDispatcher& in = eng::Director::instance().input();
    in.queueTouch(eng::TouchPhase::Began, p);
    in.queueTouch(eng::TouchPhase::Ended, p);
    frame();
    return true;
  }

  bool heard(const std::string& line) const {
    const auto& h = audio.heard();
    return std::find(h.begin(), h.end(), line) != h.end();
  }
  bool bridgeGot(const std::string& call) const {
    const auto& c = bridge.calls();
    return std::find(c.begin(), c.end(), call) != c.end();
  }

  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingLog log;
  eng::SimulatedClock clock;
};

inline std::string textOf(const eng::Label* label) { return label ? label->getString() : "<none>"; }
