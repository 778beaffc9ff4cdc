#pragma once
// The shared game set-up and a real game screen whose level the tests end, so that the result dialogs
// appear the way they do in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Menus/AwardScoreLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "tests/support/board_text.h"
#include "tests/support/game_fixture.h"

class ResultsTest : public GameFixture {
 protected:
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

  // A classic screen at `level` whose board holds a full checkerboard (no group left) at rest, in play.
  LumoLayer* screenInPlay(int level, int score) {
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
    data()->setLevel(level);
    data()->setCurScore(score);
    data()->setLastScore(score);
    LumoLayer* s = scene()->add(eng::make<LumoLayer>(), LumoLayer::kZOrder, LumoLayer::kTag);
    s->scheduleUpdate();
    EXPECT_TRUE(s->getBoard()->placeStarsFromText(lumo_test::checkerText()));
    return s;
  }

  // Ends the level on the board; the full checkerboard earns no bonus.
  void endLevel() { found(screen())->getBoard()->LevelEndHandle(); }

  // The result dialog `dialog()` once it is shown (within `frames`) and has finished sliding in; null
  // when it never comes.
  template <class Find>
  auto shownAndSettled(Find dialog, int frames, const char* what) -> decltype(dialog()) {
    EXPECT_TRUE(runUntil([&] { return dialog() && dialog()->isVisible(); }, frames)) << "no " << what;
    auto* d = dialog();
    if (!d) return nullptr;
    EXPECT_TRUE(runUntil([&] { return d->getNumberOfRunningActions() == 0; }, 120)) << "still sliding";
    return d;
  }

  // A failed level whose fail dialog has finished sliding in; its countdown has just started.
  GameFailLayer* failedAndShown(int level = 3, int score = 100) {
    screenInPlay(level, score);
    endLevel();
    return shownAndSettled([this] { return fail(); }, 60 * 10, "fail dialog");
  }
};
