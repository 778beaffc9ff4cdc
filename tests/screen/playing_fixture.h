#pragma once
// A game screen in play on a fixed board, with one of each prop and 20 coins, and the boards the prop and
// undo tests share.
#include "tests/screen/screen_fixture.h"

#include <ostream>

#include "Classes/App/StartupAtlases.h"
#include "Classes/Board/BoardRules.h"
#include "Classes/Menus/GameFailLayer.h"
#include "engine/assets/sprite_frame_cache.h"
#include "tests/support/board_text.h"

// Two columns per colour, every row alike: a tap on (0, 0) removes the 20 red stars for 2000 points and the
// columns close to "22334455" + two empty columns.
inline std::string stripes() { return lumo_test::sameRows("1122334455"); }
inline std::string stripesWithoutRed() { return lumo_test::sameRows("2233445500"); }
// One pair of reds in the top row over stars that touch nothing of their own colour: removing it fails
// level 1.
inline std::string lastPair() {
  std::string text = lumo_test::checkerText('3', '2');
  text[90] = text[91] = '1';
  return text;
}

struct Counts {
  int hammers, resets, brushes, coins;
  bool operator==(const Counts&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << "{hammers " << c.hammers << ", resets " << c.resets << ", brushes " << c.brushes << ", coins "
            << c.coins << "}";
}

class PlayingScreenTest : public ScreenTest {
 public:
  void SetUp() override {
    ScreenTest::SetUp();
    data()->setHammerCount(1);
    data()->setResetCount(1);
    data()->setChangeColorCount(1);
    data()->setCurMoney(20);
    LoadStartupAtlases();  // the brush effect's frames
  }
  void TearDown() override {
    eng::SpriteFrameCache::instance().removeAll();
    ScreenTest::TearDown();
  }
  LumoLayer* play(int mode, const std::string& text) {
    screen = buildScreen(mode);
    board = screen->getBoard();
    EXPECT_TRUE(board->placeStarsFromText(text));
    screen->scheduleUpdate();
    screen->SwitchControl(true);
    return screen;
  }
  void tapCell(int row, int col) {
    const rules::Point p = rules::cellCentre(row, col);
    board->onClick({p.x, p.y});
  }
  void pressHammer() { screen->OnUsebreak(screen->getHammerButton()); }
  void pressReset() { screen->OnUsenell(screen->getResetButton()); }
  void pressBrush() { screen->OnUsechange(screen->getBrushButton()); }
  void pressAllProps() {
    pressHammer();
    pressReset();
    pressBrush();
  }
  int status() const { return board->GetCurState() ? board->GetCurState()->GetStatus() : -1; }
  Counts counts() {
    return {data()->getHammerCount(), data()->getResetCount(), data()->getChangeColorCount(),
            data()->getCurMoney()};
  }
  bool settle(int limit = 600) {
    return runUntil([&] { return board->pendingCount() == 0 && !board->CheckIsShowSparkList() &&
                                 board->movingCount() == 0 && board->isSettled() && !board->isHammerBusy() &&
                                 !board->isBrushBusy(); },
                    limit);
  }
  bool coloursShown() const {
    for (eng::Button* b : screen->getColourButtons()) {
      if (b && b->isVisible()) return true;
    }
    return false;
  }
  GameFailLayer* failDialog() {
    return dynamic_cast<GameFailLayer*>(scene()->getChildByTag(GameFailLayer::kTag));
  }
  // Arms the brush with red chosen and taps the yellow star at (0, 2): the 1.3 s effect starts.
  void startBrushOnYellow() {
    pressBrush();
    ASSERT_EQ(status(), UseChangeColorState::kStatus);
    screen->starButtonCallback(screen->getColourButtons()[0]);
    tapCell(0, 2);
    ASSERT_TRUE(board->isBrushBusy());
  }
  // Arms the hammer and taps (5, 5): the blast starts.
  void startHammerBlast() {
    pressHammer();
    ASSERT_EQ(status(), UseHammerState::kStatus);
    tapCell(5, 5);
    ASSERT_TRUE(board->isHammerBusy());
  }

  LumoLayer* screen = nullptr;
  Lumo* board = nullptr;
};
