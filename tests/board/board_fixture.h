#pragma once
// A running scene with headless services (memory settings store, recording audio and log, simulated clock,
// the build's resource root) and a real game screen whose board the tests drive. Frames are 1/60 s.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Board/Star.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    eng::installLog(&log);
    clock.set({1798000000, 250000});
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

  LumoDataMgr* data() { return getLumoDataMgr(); }
  eng::Scene* scene() { return eng::Director::instance().getRunningScene(); }

  // A game screen in `mode` at `level` with its frame driver running but no level started.
  LumoLayer* makeScreen(int mode = rules::kModeClassic, int level = 1) {
    eng::settings().setInt("nowMode", mode);
    data()->setLevel(level);
    screen = scene()->add(eng::make<LumoLayer>(), LumoLayer::kZOrder, LumoLayer::kTag);
    screen->scheduleUpdate();
    board = screen->getBoard();
    return screen;
  }

  // A screen whose board holds `text` (bottom row first) at rest and in play.
  Lumo* boardWith(const std::string& text, int mode = rules::kModeClassic) {
    makeScreen(mode);
    EXPECT_TRUE(board->placeStarsFromText(text));
    return board;
  }

  void frame() {
    clock.advance(1.0 / 60.0);
    eng::Director::instance().step(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  template <class F>
  bool runUntil(F cond, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (cond()) return true;
      frame();
    }
    return cond();
  }
  // Until no removal runs and every star rests.
  bool settle(int limit = 600) {
    return runUntil([&] { return board->pendingCount() == 0 && !board->CheckIsShowSparkList() &&
                                 board->movingCount() == 0 && board->isSettled(); },
                    limit);
  }

  void tap(int row, int col) {
    const rules::Point p = rules::cellCentre(row, col);
    board->onClick({p.x, p.y});
  }
  int status() const { return board->GetCurState() ? board->GetCurState()->GetStatus() : -1; }

  long countHeard(const std::string& line) const {
    const auto& h = audio.heard();
    return std::count(h.begin(), h.end(), line);
  }
  bool heard(const std::string& line) const { return countHeard(line) > 0; }
  std::vector<std::string> effects() {
    std::vector<std::string> out;
    for (const std::string& l : audio.take()) {
      if (l.rfind("effect ", 0) == 0) out.push_back(l.substr(7));
    }
    return out;
  }

  std::unique_ptr<eng::SettingsStore> store;
  eng::RecordingAudio audio;
  eng::RecordingLog log;
  eng::SimulatedClock clock;
  LumoLayer* screen = nullptr;
  Lumo* board = nullptr;
};

// Board texts are bottom row first; these build them from rows given top row first, as seen on screen.
inline std::string boardText(std::vector<std::string> rowsTopFirst) {
  std::string text(100, '0');
  const int n = static_cast<int>(rowsTopFirst.size());
  for (int i = 0; i < n; ++i) {
    const int row = n - 1 - i;
    const std::string& line = rowsTopFirst[static_cast<std::size_t>(i)];
    for (int c = 0; c < 10 && c < static_cast<int>(line.size()); ++c) {
      const char ch = line[static_cast<std::size_t>(c)];
      text[static_cast<std::size_t>(row * 10 + c)] = (ch >= '1' && ch <= '5') ? ch : '0';
    }
  }
  return text;
}

// A full board without any group: a checkerboard of colours 1 and 2.
inline std::string checkerText() {
  std::string text(100, '0');
  for (int i = 0; i < 100; ++i) text[static_cast<std::size_t>(i)] = ((i / 10 + i % 10) % 2) ? '2' : '1';
  return text;
}

inline std::string withCells(std::string text, std::initializer_list<std::pair<int, int>> cells, char colour) {
  for (auto [r, c] : cells) text[static_cast<std::size_t>(r * 10 + c)] = colour;
  return text;
}
