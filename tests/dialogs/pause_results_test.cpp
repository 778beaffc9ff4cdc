// What the pause dialog records when it opens after a level has ended: the waiting fail, else the
// pending win; during play only the board snapshot.
#include "tests/dialogs/dialog_fixture.h"

#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"

namespace {

enum class Dialog { None, Waiting, Done };  // absent; win pending / fail not handled; win taken / fail handled

struct RecordCase {
  const char* name;
  bool inPlay;  // the game screen's pause button is on
  Dialog win;
  Dialog fail;
  int failLvAfter;  // the level is 4 and the fail level 3 when the dialog opens
  bool savedBoardKept;
  bool boardInPlay = false;  // the board itself is at play (past its opening, level not ended)
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class PauseRecordTest : public DialogTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(PauseRecordTest, RecordsWhatIsWaitingOnScreen) {
  const RecordCase c = GetParam();
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setLevel(4);
  data()->setCurScore(4321);
  data()->setSuccessLv(3);
  data()->setSuccessScore(3000);
  data()->setFailLv(3);
  data()->setFailScore(2500);
  const std::string saved(100, '1');
  data()->saveCurStarsToFile(saved);

  LumoLayer* screen = scene()->add(eng::make<LumoLayer>(), LumoLayer::kZOrder, LumoLayer::kTag);
  ASSERT_NE(screen, nullptr);
  screen->SwitchPauseBtn(c.inPlay);
  if (c.boardInPlay) {
    ASSERT_TRUE(screen->getBoard()->placeStarsFromText(std::string(100, '2')));
  }
  // The screen may build its own result dialogs when it enters; the case decides which stay.
  GameWin* win = child<GameWin>(GameWin::kTag);
  if (c.win == Dialog::None) {
    if (win) win->removeFromParent();
  } else {
    if (!win) win = scene()->add(eng::make<GameWin>(), 10, GameWin::kTag);
    ASSERT_NE(win, nullptr);
    win->SetSuccessPending(c.win == Dialog::Waiting);
  }
  GameFailLayer* fail = child<GameFailLayer>(GameFailLayer::kTag);
  if (c.fail == Dialog::None) {
    if (fail) fail->removeFromParent();
  } else {
    if (!fail) fail = scene()->add(eng::make<GameFailLayer>(), 20, GameFailLayer::kTag);
    ASSERT_NE(fail, nullptr);
    fail->SetFailRecorded(c.fail == Dialog::Done);
  }
  frame();

  queueBackKey();
  advance(0.2);
  ASSERT_NE(pauseDialog(), nullptr);
  EXPECT_EQ(data()->getFailLv(), c.failLvAfter);
  EXPECT_EQ(data()->getSuccessLv(), 3) << "the win record is never lost";
  EXPECT_EQ(data()->getSuccessScore(), 3000);
  if (c.failLvAfter == 4) {
    EXPECT_EQ(data()->getFailScore(), 4321) << "the fail keeps the current score";
  } else if (c.failLvAfter == 0) {
    EXPECT_EQ(data()->getFailScore(), 0) << "a recorded win clears the fail";
  }
  if (c.savedBoardKept) {
    EXPECT_EQ(savedBoard(), saved);
  } else {
    EXPECT_NE(savedBoard(), saved) << "a recorded fail clears the saved board, play overwrites it";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PauseRecordTest,
    ::testing::Values(
        RecordCase{"WinPending", false, Dialog::Waiting, Dialog::None, 0, true},
        RecordCase{"WinTaken", false, Dialog::Done, Dialog::None, 3, true},
        RecordCase{"FailWaiting", false, Dialog::None, Dialog::Waiting, 4, false},
        RecordCase{"FailHandled", false, Dialog::None, Dialog::Done, 3, true},
        RecordCase{"FailBeforeWin", false, Dialog::Waiting, Dialog::Waiting, 4, false},
        RecordCase{"HandledFailThenWin", false, Dialog::Waiting, Dialog::Done, 0, true},
        RecordCase{"InPlayIgnoresDialogs", true, Dialog::Waiting, Dialog::Waiting, 3, false, true},
        // The control timer turns the pause flag on again while a result waits: the flag alone is not play.
        RecordCase{"PauseFlagOverWaitingFail", true, Dialog::None, Dialog::Waiting, 4, false},
        RecordCase{"PauseFlagOverPendingWin", true, Dialog::Waiting, Dialog::None, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class PauseOverResultTest : public DialogTest {
 protected:
  // Plays a classic level from `board` (bottom row first) and taps cell (0, 0) once.
  LumoLayer* playToEnd(const std::string& board) {
    LumoLayer* screen = playUntilPausable(LumoDataMgr::kModeClassic);
    if (!screen) return nullptr;
    EXPECT_TRUE(screen->getBoard()->placeStarsFromText(board));
    tapAt({36.f, 216.f});
    return screen;
  }
  bool shown(int tag) {
    eng::Node* n = child(tag);
    if (!n) return false;
    // A dialog is on screen once it is visible and its slide-in has ended over the design area.
    const float x = n->getPositionX();
    return n->isVisible() && x > -1.f && x < 1.f && n->getNumberOfRunningActions() == 0;
  }
};

TEST_F(PauseOverResultTest, BackOverTheWinDialogRecordsTheWinSoContinueBringsItBack) {
  std::string board(100, '0');
  for (int i = 0; i < 20; ++i) board[static_cast<std::size_t>(i)] = '1';  // 5 x 20 x 20 = 2000 points
  ASSERT_NE(playToEnd(board), nullptr);
  ASSERT_TRUE(runUntil([&] { return shown(GameWin::kTag); }, 60 * 30)) << "the win dialog slides in";
  data()->setFailLv(3);

  queueBackKey();
  advance(0.2);
  PauseLayer* pause = pauseDialog();
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(data()->getSuccessLv(), 1);
  EXPECT_EQ(data()->getFailLv(), 0) << "the win is recorded again, over any fail";

  ASSERT_TRUE(press(pause->getRoot(), "queding"));
  frame();
  ASSERT_NE(menu(), nullptr);
  EXPECT_FALSE(shown(GameWin::kTag)) << "no win dialog over the menu";
  data()->setIsLoading(true);
  menu()->OnStartGame(nullptr);
  auto* ask = child<IfContinue>(IfContinue::kTag);
  ASSERT_NE(ask, nullptr) << "the pending win offers to continue";
  ASSERT_TRUE(press(ask->getDialogRoot(), "ContinueGame"));
  EXPECT_TRUE(runUntil([&] { return shown(GameWin::kTag); }, 60 * 5)) << "continue brings back the win dialog";
}

TEST_F(PauseOverResultTest, BackWhileTheFailDialogWaitsRecordsTheFailAndClearsTheBoard) {
  // One removable pair on top of column 0 over a bottom row without pairs: 20 points, far from 800.
  std::string board(100, '0');
  for (int c = 0; c < 10; ++c) board[static_cast<std::size_t>(c)] = (c % 2) ? '2' : '3';
  board[10] = '1';
  board[20] = '1';
  LumoLayer* screen = playUntilPausable(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->getBoard()->placeStarsFromText(board));
  tapAt({36.f, 288.f});  // cell (1, 0)
  ASSERT_TRUE(runUntil([&] { return shown(GameFailLayer::kTag); }, 60 * 30)) << "the fail dialog drops in";
  data()->saveCurStarsToFile(std::string(100, '4'));
  data()->setFailLv(0);

  queueBackKey();
  advance(0.2);
  PauseLayer* pause = pauseDialog();
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(data()->getFailLv(), 1) << "the fail is recorded";
  EXPECT_NE(savedBoard(), std::string(100, '4')) << "and the saved board cleared";

  ASSERT_TRUE(press(pause->getRoot(), "queding"));
  frame();
  ASSERT_NE(menu(), nullptr);
  EXPECT_FALSE(shown(GameFailLayer::kTag)) << "no fail dialog over the menu";
  data()->setIsLoading(true);
  menu()->OnStartGame(nullptr);
  auto* ask = child<IfContinue>(IfContinue::kTag);
  ASSERT_NE(ask, nullptr) << "the recorded fail offers to continue";
  ASSERT_TRUE(press(ask->getDialogRoot(), "ContinueGame"));
  EXPECT_TRUE(runUntil([&] { return shown(GameFailLayer::kTag); }, 60 * 5)) << "continue brings back the fail dialog";
}

}  // namespace
