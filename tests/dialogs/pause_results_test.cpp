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
};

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

  backKey();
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
        RecordCase{"InPlayIgnoresDialogs", true, Dialog::Waiting, Dialog::Waiting, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
