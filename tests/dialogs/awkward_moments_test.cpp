// Pauses, quits, kills and continues at awkward moments around the end of a level: what is recorded must
// bring back what was on screen, nothing is charged twice, and "paused" holds the level's clock.
#include "tests/dialogs/dialog_fixture.h"

#include "Classes/App/AppDelegate.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "engine/platform/bridge.h"

namespace {

// One pair at (2, 0)-(2, 1) over twenty lone stars: taking it ends the level.
const std::string kLastPair =
    "1212121212343434343455" + std::string(78, '0');

// A row of six at (2, 0..5) over twenty lone stars: taking it ends the level, and its removal lasts 0.3 s.
const std::string kLastSix =
    "1212121212343434343455555500000" + std::string(69, '0');

// A full checkerboard with a column of six at (0..5, 0) and a pair at (9, 8)-(9, 9): the level goes on
// after either is taken.
std::string columnBoard() {
  // The text holds one character per cell, row by row, so cell (row, col) is at index row * 10 +
  // col. The loop writes indices 0, 10 ... 50, which is column 0 of rows 0 to 5, and 98 and 99 are
  // columns 8 and 9 of row 9.
  std::string t = lumo_test::checkerText();
  for (int row = 0; row < 6; ++row) t[static_cast<std::size_t>(row * 10)] = '3';
  t[98] = t[99] = '4';
  return t;
}

// The ways a player or the system can ask for a pause; requestPause turns each into input.
enum class Entry { BackKey, PlatformPause, PauseButton };

// Used in failure messages and in generated test names, and GoogleTest accepts only letters,
// digits and underscores in the latter.
const char* entryName(Entry e) {
  switch (e) {
    case Entry::BackKey: return "BackKey";
    case Entry::PlatformPause: return "PlatformPause";
    case Entry::PauseButton: return "PauseButton";
  }
  return "?";
}

// Shared steps for the tests below: put a chosen level on screen, end it, pause, quit, restart and
// continue. Screens and dialogs are looked up again at each call, because quitting, reviving and
// restarting replace them.
class AwkwardTest : public DialogTest {
 protected:
  // The handlers go in after the base set-up and come out again in beforeServicesReset, so they
  // last for one test.
  void SetUp() override {
    DialogTest::SetUp();
    GB_InstallPlatformHandlers();
  }
  void beforeServicesReset() override { eng::PlatformRequests::instance().clearHandlers(); }

  // Null when there is no such dialog. A dialog can also exist while hidden, as PauseClockTest
  // shows for the fail dialog during play, so a test that wants it on screen has to check
  // isVisible() too.
  GameFailLayer* failDialog() { return child<GameFailLayer>(GameFailLayer::kTag); }
  GameWin* winDialog() { return child<GameWin>(GameWin::kTag); }
  Lumo* board() { return gameScreen() ? gameScreen()->getBoard() : nullptr; }
  // The default tells a key that was never written from a board stored as empty text; the give-up
  // test depends on "" meaning the latter.
  std::string storedBoard() { return eng::settings().getText("save_cur_stars", "<absent>"); }

  // A level in play at `level` with `score`, its board replaced by `text`.
  LumoLayer* inPlay(int mode, int level, int score, const std::string& text) {
    // Waits for the level to accept a pause before changing anything, so the level's own opening
    // does not run over the values set here. Returns null when that point is never reached.
    LumoLayer* screen = playUntilPausable(mode);
    if (!screen) return nullptr;
    data()->setLevel(level);
    data()->setCurScore(score);
    // The last score is the one the level started with, and a replay goes back to it. Setting it
    // equal to the current score makes the level look as if it began here.
    data()->setLastScore(score);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this method
    // returns a pointer.
    EXPECT_TRUE(screen->getBoard()->placeStarsFromText(text));
    return screen;
  }

  // The last pair of a classic level taken; answers once its result dialog has come to rest on screen.
  bool endLevel(bool pass, int failLevel = 3) {
    // A pass is level 1 with 5000 points. A fail is failLevel with 100 points, and the pair adds
    // 20, which is why tests that bring this fail back look for 120.
    inPlay(LumoDataMgr::kModeClassic, pass ? 1 : failLevel, pass ? 5000 : 100, kLastPair);
    cellTap(2, 0);
    auto shown = [&] {
      // The two dialogs have different pointer types, so one arm is cast to the common base for
      // the conditional to compile.
      eng::Node* d = pass ? static_cast<eng::Node*>(winDialog()) : failDialog();
      // Visible is not enough: while the entrance action runs the dialog is still moving, and a
      // press could miss its buttons.
      return d && d->isVisible() && d->getNumberOfRunningActions() == 0;
    };
    return runUntil(shown, 60 * 20);
  }

  // Cells are 72 units square and the tap lands on the centre: cell (2, 0) gives (36, 360) and
  // cell (0, 0) gives (36, 216).
  void cellTap(int row, int col) { tapAt({col * 72.f + 36.f, row * 72.f + 216.f}); }

  // The back key and the platform request are queued, so each needs a frame before it is acted on.
  // A failed assertion leaves only this helper, so callers check pauseDialog() themselves.
  void requestPause(Entry e) {
    switch (e) {
      case Entry::BackKey:
        queueBackKey();
        frame();
        break;
      case Entry::PlatformPause:
        eng::PlatformRequests::instance().postPause();
        frame();
        break;
      case Entry::PauseButton:
        ASSERT_NE(gameScreen(), nullptr);
        tap(gameScreen()->getPauseButton());
        break;
    }
    // Long enough for the dialog to open, yet shorter than the 0.3 s removal of six stars.
    // SnapshotDuringRemovalTest needs the removal still under way at this point, so a longer wait
    // would break it.
    advance(0.2);
  }
  // Presses the dialog's quit button and gives the main menu one frame to appear.
  void quitFromPause() {
    ASSERT_NE(pauseDialog(), nullptr);
    ASSERT_TRUE(press(pauseDialog()->getRoot(), "queding"));
    frame();
    ASSERT_NE(menu(), nullptr);
  }
  // Returns right after the press; a test that needs the dialog gone has to advance time first.
  void resumeFromPause() {
    ASSERT_NE(pauseDialog(), nullptr);
    ASSERT_TRUE(press(pauseDialog()->getRoot(), "next"));
  }

  // The app ended and started again on the same profile, back on the main menu.
  void restartApp() {
    // The scene and the data manager's state in memory are both dropped, so what a later continue
    // brings back has to come from the stored settings.
    eng::Director::instance().reset();
    eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
    LumoDataMgr::ResetForTests();
    // The earlier timer layer belonged to the replaced scene, so the fixture's pointer is set to a
    // new one before the menu is shown.
    timer = scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag);
    ShowMainMenu();
    frame();
  }
  void continueFromMenu() {
    ASSERT_NE(menu(), nullptr);
    // The tests continue a classic game, so the mode is set here whatever an earlier step left in
    // the settings.
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
    // The loading screen has run earlier in this run (it has tests of its own).
    data()->setIsLoading(true);
    menu()->OnContinue();
    // Gives the continued screen and a dialog it brings back time to show, since callers check
    // them at once.
    advance(0.5);
  }
};

// --- a pause request while a result dialog waits --------------------------------------------------------

struct ResultCase {
  Entry entry;
  bool pass;
};
// GoogleTest finds this overload by argument type and prints the case readably in failure messages
// instead of as raw bytes.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << entryName(c.entry) << (c.pass ? " pass" : " fail"); }

class PauseOverWaitingResultTest : public AwkwardTest, public ::testing::WithParamInterface<ResultCase> {};

// Pauses over a result dialog, waits, quits to the menu and continues. The result must come back
// the same, with the money untouched throughout.
TEST_P(PauseOverWaitingResultTest, KeepsTheResultAndHoldsTheCountdown) {
  const ResultCase c = GetParam();
  data()->setCurMoney(50);
  const std::string earlier(100, '1');
  // A recognisable board of 100 ones stands for an older save, so the win cases can tell whether
  // anything wrote over it.
  data()->saveCurStarsToFile(earlier);
  ASSERT_TRUE(endLevel(c.pass)) << "no result dialog";
  LumoLayer* screen = gameScreen();
  // The screen's control timer turns the pause flag back on while the dialog waits.
  advance(5.5);
  // Guards the premise: with the flag off, the pause request below would not exercise the waiting
  // dialog.
  ASSERT_TRUE(screen->CheckPauseBtn());
  // Only the fail dialog has a countdown, so the win cases keep an empty text that is never
  // compared.
  const std::string countBefore = c.pass ? "" : textOf(found(failDialog())->getCountLabel());

  requestPause(c.entry);
  ASSERT_NE(pauseDialog(), nullptr);
  // With the 5.5 s above this makes 15.5 s. In TimeFailTest an unpaused countdown has given up and
  // returned to the menu within 11 s, so one that kept running here would show.
  advance(10.0);
  EXPECT_EQ(gameScreen(), screen) << "nothing replays the level under the pause dialog";
  EXPECT_EQ(data()->getCurMoney(), 50) << "the countdown spends nothing under the pause dialog";
  if (!c.pass) {
    EXPECT_EQ(textOf(found(failDialog())->getCountLabel()), countBefore) << "the countdown holds";
  }
  EXPECT_NE(storedBoard(), std::string(100, '0')) << "an ended level is never saved as a game in play";

  quitFromPause();
  continueFromMenu();
  if (c.pass) {
    EXPECT_EQ(storedBoard(), earlier) << "a pending win leaves the saved board alone";
    ASSERT_NE(winDialog(), nullptr);
    EXPECT_TRUE(winDialog()->isVisible()) << "continue brings the win back";
  } else {
    ASSERT_NE(failDialog(), nullptr);
    EXPECT_TRUE(failDialog()->isVisible()) << "continue brings the fail back";
    EXPECT_TRUE(failDialog()->IsCountdownRunning());
    // Level 3 is endLevel's default level for a fail.
    EXPECT_EQ(data()->getLevel(), 3);
  }
  EXPECT_EQ(data()->getCurMoney(), 50);
}

INSTANTIATE_TEST_SUITE_P(Cases, PauseOverWaitingResultTest,
                         ::testing::Values(ResultCase{Entry::BackKey, false},
                                           ResultCase{Entry::PlatformPause, false},
                                           ResultCase{Entry::BackKey, true},
                                           ResultCase{Entry::PlatformPause, true}),
                         [](const auto& info) {
                           // Builds names such as BackKeyFail and PlatformPauseWin, which must be
                           // unique within the suite.
                           return std::string(entryName(info.param.entry)) + (info.param.pass ? "Win" : "Fail");
                         });

// --- the level's clock under the pause dialog -----------------------------------------------------------

struct ClockCase {
  Entry entry;
  int mode;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << entryName(c.entry) << " mode=" << c.mode; }

class PauseClockTest : public AwkwardTest, public ::testing::WithParamInterface<ClockCase> {};

// In time mode the meter gains about 10 points a second, and the bounds below follow from that
// rate. The classic cases run the same steps to show that the level neither ends nor fails.
TEST_P(PauseClockTest, TheMeterStandsStillUnderTheDialogAndRunsOnAfterNext) {
  const ClockCase c = GetParam();
  LumoLayer* screen = playUntilPausable(c.mode);
  ASSERT_NE(screen, nullptr);
  advance(2.0);
  // A screen without a meter reads 0, so the comparisons work in both modes.
  auto meter = [&] { return screen->getTimeMeter() ? screen->getTimeMeter()->getPercentage() : 0.f; };
  const float before = meter();
  if (c.mode == LumoDataMgr::kModeTime) {
    ASSERT_GT(before, 10.f) << "the meter runs in play";
  }

  requestPause(c.entry);
  ASSERT_NE(pauseDialog(), nullptr);
  const float atPause = meter();
  // The request takes a frame and 0.2 s, about 2 points of movement; 4 leaves room for the frames
  // around it.
  EXPECT_LE(atPause - before, 4.f);
  // At 10 points a second, 15 s would add 150 points, more than a full meter, so a clock still
  // running would end the level here.
  advance(15.0);
  EXPECT_EQ(meter(), atPause) << "15 s under the dialog";
  EXPECT_FALSE(data()->getTimeIsOver());
  EXPECT_FALSE(screen->getBoard()->isLevelEnded()) << "the level does not end under the dialog";
  // The fail dialog already exists during play and stays hidden, so its visibility is what tells
  // whether the level failed.
  ASSERT_NE(failDialog(), nullptr);
  EXPECT_FALSE(failDialog()->isVisible());

  resumeFromPause();
  advance(1.0);
  EXPECT_EQ(pauseDialog(), nullptr);
  EXPECT_EQ(gameScreen(), screen);
  if (c.mode == LumoDataMgr::kModeTime) {
    // One second should add about 10 points. The lower bound leaves time for the dialog to close,
    // and the upper one catches a clock that makes up the 15 s spent paused.
    EXPECT_GE(meter(), atPause + 8.f) << "1 s after next";
    EXPECT_LE(meter(), atPause + 11.f);
  }
  EXPECT_FALSE(screen->getBoard()->isLevelEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PauseClockTest,
    ::testing::Values(ClockCase{Entry::BackKey, LumoDataMgr::kModeTime},
                      ClockCase{Entry::PlatformPause, LumoDataMgr::kModeTime},
                      ClockCase{Entry::PauseButton, LumoDataMgr::kModeTime},
                      ClockCase{Entry::BackKey, LumoDataMgr::kModeClassic},
                      ClockCase{Entry::PlatformPause, LumoDataMgr::kModeClassic},
                      ClockCase{Entry::PauseButton, LumoDataMgr::kModeClassic}),
    [](const auto& info) {
      return std::string(entryName(info.param.entry)) +
             (info.param.mode == LumoDataMgr::kModeTime ? "Time" : "Classic");
    });

// --- the fail record: given up, revived, passed --------------------------------------------------------

TEST_F(AwkwardTest, AnAppEndedDuringTheGiveUpSlideContinuesIntoTheFail) {
  ASSERT_TRUE(endLevel(false));
  GameFailLayer* f = failDialog();
  ASSERT_NE(f, nullptr);
  // Stops as soon as the countdown gives up, before the slide back to the menu is over; the app is
  // ended inside that gap.
  ASSERT_TRUE(runUntil([&] { return f->IsFailHandled(); }, 60 * 10)) << "the countdown never gave up";
  ASSERT_NE(gameScreen(), nullptr) << "still sliding out";
  // Empty text and not "<absent>": the key is there but holds no board, so continue has to take
  // the fail record instead.
  EXPECT_EQ(storedBoard(), "") << "the final saved board is written at once";

  restartApp();
  continueFromMenu();
  ASSERT_NE(failDialog(), nullptr);
  EXPECT_TRUE(failDialog()->isVisible());
  EXPECT_EQ(data()->getLevel(), 3);
  // The 100 points from endLevel plus 20 for the pair.
  EXPECT_EQ(data()->getCurScore(), 120);
}

// What a continue offers once a failure has been paid for by a revive.
struct ReviveCase {
  const char* name;
  int level;
  bool passReplay;  // the replayed level is passed before the quit; else quit at once from its opening
};
void PrintTo(const ReviveCase& c, std::ostream* os) { *os << c.name; }

class ReviveThenContinueTest : public AwkwardTest, public ::testing::WithParamInterface<ReviveCase> {};

// A revive costs 10 coins and replays the level. After that a continue must neither offer the paid
// failure again nor charge for it, whether the replay was left at once or passed.
TEST_P(ReviveThenContinueTest, ThePaidFailureNeverComesBack) {
  const ReviveCase c = GetParam();
  data()->setCurMoney(30);
  ASSERT_TRUE(endLevel(false, c.level));
  ASSERT_TRUE(press(found(failDialog())->getRoot(), "buy"));
  // 30 coins less the 10 for the revive; the last check expects the same 20.
  ASSERT_EQ(data()->getCurMoney(), 20);
  ASSERT_EQ(data()->getLevel(), c.level);
  if (c.passReplay) {
    // Fetched after the revive, because the replay may run on a different screen from the one that
    // failed.
    LumoLayer* replay = gameScreen();
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(runUntil([&] { return replay->CheckPauseBtn(); }, 60 * 20));
    // Enough for the pair to end the level as a win.
    data()->setCurScore(9000);
    ASSERT_TRUE(replay->getBoard()->placeStarsFromText(kLastPair));
    cellTap(2, 0);
    ASSERT_TRUE(runUntil([&] { return winDialog() && winDialog()->isVisible(); }, 60 * 20));
    EXPECT_EQ(data()->getFailLv(), 0) << "a passed level clears the fail it replaced";
    ASSERT_TRUE(press(found(winDialog())->getRoot(), "btn_ok"));
    advance(1.0);
  }
  requestPause(Entry::BackKey);
  quitFromPause();
  continueFromMenu();
  // The dialog may exist hidden or not at all, and both are fine; only a visible one would offer
  // the fail again.
  if (failDialog()) {
    EXPECT_FALSE(found(failDialog())->isVisible()) << "the revived fail is not offered again";
  }
  // Level 1 has no level before it, so only the level 3 case comes back through an earlier win.
  // Confirming that win starts level 3 again.
  if (!c.passReplay && c.level > 1) {
    ASSERT_NE(winDialog(), nullptr);
    EXPECT_TRUE(winDialog()->isVisible()) << "the replayed level comes back through the level before it";
    ASSERT_TRUE(press(winDialog()->getRoot(), "btn_ok"));
    advance(1.0);
    EXPECT_EQ(data()->getLevel(), c.level);
    // 100 and not 120: the pair's 20 points belonged to the failed attempt.
    EXPECT_EQ(data()->getCurScore(), 100) << "from the score the failed level started with";
  }
  // Time enough for a countdown that had wrongly come back to run out and show its effect on the
  // coins.
  advance(9.0);
  EXPECT_EQ(data()->getCurMoney(), 20) << "charged once";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReviveThenContinueTest,
                         ::testing::Values(ReviveCase{"QuitAtOnceLevel3", 3, false},
                                           ReviveCase{"QuitAtOnceLevel1", 1, false},
                                           ReviveCase{"ReplayPassed", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ways out of a failed time-mode level leave the interrupted classic game alone.
struct TimeFailCase {
  const char* name;
  int way;  // 0 pause over the dialog and quit, 1 close, 2 the countdown gives up
};
void PrintTo(const TimeFailCase& c, std::ostream* os) { *os << c.name; }

class TimeFailTest : public AwkwardTest, public ::testing::WithParamInterface<TimeFailCase> {};

// A classic board is saved first, then a time-mode level is left to run out by itself. Each way
// out must end at the menu with the stored board unchanged.
TEST_P(TimeFailTest, LeavesTheClassicSnapshotAlone) {
  const TimeFailCase c = GetParam();
  const std::string classic = columnBoard();
  data()->saveCurStarsToFile(classic);
  LumoLayer* screen = inPlay(LumoDataMgr::kModeTime, 1, 0, columnBoard());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(runUntil([&] { return failDialog() && failDialog()->isVisible(); }, 60 * 20)) << "time never ran out";
  advance(2.0);
  switch (c.way) {
    case 0:
      requestPause(Entry::BackKey);
      quitFromPause();
      break;
    case 1:
      ASSERT_TRUE(press(found(failDialog())->getRoot(), "btn_close"));
      break;
    default:
      // Way 2 touches nothing, and the wait below lets the countdown give up.
      break;
  }
  advance(9.0);
  EXPECT_NE(menu(), nullptr);
  EXPECT_EQ(storedBoard(), classic);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeFailTest,
                         ::testing::Values(TimeFailCase{"PauseAndQuit", 0}, TimeFailCase{"Close", 1},
                                           TimeFailCase{"GiveUp", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- going to the background --------------------------------------------------------------------------

struct BackgroundCase {
  const char* name;
  int mode;
  bool failWaiting;  // the level has failed and its dialog waits
  bool saves;
};
void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class BackgroundTest : public AwkwardTest, public ::testing::WithParamInterface<BackgroundCase> {};

// Sends the app to the background and back. Classic play must be stored with its level and score;
// time mode and a level that has already failed must leave the earlier save as it was.
TEST_P(BackgroundTest, ClassicPlayIsSavedOnTheWayOut) {
  const BackgroundCase c = GetParam();
  const std::string earlier(100, '5');
  data()->saveCurStarsToFile(earlier);
  if (c.failWaiting) {
    ASSERT_TRUE(endLevel(false));
    advance(0.5);
  } else {
    ASSERT_NE(inPlay(c.mode, 2, 1500, columnBoard()), nullptr);
  }
  // Read before the app leaves, so the stored board is compared with what was on screen at that
  // moment.
  const std::string before = found(board())->gridText();
  AppDelegate app;
  app.applicationDidEnterBackground();
  frames(3);
  app.applicationWillEnterForeground();
  if (!c.saves) {
    EXPECT_EQ(storedBoard(), earlier);
    return;
  }
  EXPECT_EQ(storedBoard(), before);
  // Level 2 and score 1500 are the values given to inPlay above.
  EXPECT_EQ(data()->getPauseLv(), 2);
  EXPECT_EQ(data()->getPauseScore(), 1500);

  restartApp();
  continueFromMenu();
  ASSERT_NE(board(), nullptr);
  EXPECT_EQ(board()->gridText(), before) << "continue brings the backgrounded board back";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackgroundTest,
    ::testing::Values(BackgroundCase{"ClassicInPlay", LumoDataMgr::kModeClassic, false, true},
                      BackgroundCase{"TimeInPlay", LumoDataMgr::kModeTime, false, false},
                      BackgroundCase{"ClassicFailWaiting", LumoDataMgr::kModeClassic, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A pause resumed earlier in the level leaves a snapshot behind; the fail that follows is newer and is what
// a continue after going to the background and a restart brings back.
TEST_F(AwkwardTest, AFailAfterAResumedPauseSurvivesTheBackgroundAndARestart) {
  // Same board and scores as a failing endLevel, but played by hand so that a pause can come
  // before the last tap.
  inPlay(LumoDataMgr::kModeClassic, 3, 100, kLastPair);
  requestPause(Entry::BackKey);
  resumeFromPause();
  ASSERT_FALSE(storedBoard().empty()) << "the pause saved the board";
  cellTap(2, 0);
  ASSERT_TRUE(runUntil([&] { return failDialog() && failDialog()->isVisible(); }, 60 * 20));
  AppDelegate app;
  app.applicationDidEnterBackground();
  // There is no return to the foreground first: the app ends while in the background.
  restartApp();
  continueFromMenu();
  ASSERT_NE(failDialog(), nullptr);
  EXPECT_TRUE(failDialog()->isVisible()) << "the fail, not the board before it";
  EXPECT_EQ(data()->getLevel(), 3);
  EXPECT_EQ(data()->getCurScore(), 120);
}

// --- a snapshot taken while a group is being removed ---------------------------------------------------

struct RemovalCase {
  const char* name;
  std::string board;
  int row, col;  // the group tapped
  bool endsLevel;
};
// Prints the name alone, which keeps the 100-character board out of failure messages.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class SnapshotDuringRemovalTest : public AwkwardTest, public ::testing::WithParamInterface<RemovalCase> {};

// Pauses while the tapped group is still being removed. The snapshot must hold the board after the
// removal, because the score already includes the group and restoring its stars would let them pay
// twice.
TEST_P(SnapshotDuringRemovalTest, StoresTheBoardAsTheRemovalLeavesIt) {
  const RemovalCase c = GetParam();
  ASSERT_NE(inPlay(LumoDataMgr::kModeClassic, 2, 1000, c.board), nullptr);
  cellTap(c.row, c.col);
  requestPause(Entry::BackKey);
  ASSERT_NE(pauseDialog(), nullptr);
  ASSERT_GT(found(board())->pendingCount(), 0u) << "the removal was under way when the dialog opened";
  const int score = data()->getCurScore();
  // The six stars pay 180 on top of 1000. With 20 for a pair elsewhere, both fit 5 times the
  // square of the group's size.
  EXPECT_EQ(score, 1180) << "the group's points are in the score";
  EXPECT_EQ(data()->getPauseScore(), score);
  if (!c.endsLevel) {
    // The removal finishes under the dialog; the snapshot is the board it left.
    ASSERT_TRUE(runUntil([&] { return found(board())->pendingCount() == 0 && found(board())->movingCount() == 0; },
                         600));
    EXPECT_EQ(storedBoard(), found(board())->gridText());
  }
  // Read before quitting, so the continued board is compared with the text stored under the
  // dialog.
  const std::string saved = storedBoard();
  quitFromPause();
  continueFromMenu();
  ASSERT_NE(board(), nullptr);
  if (c.endsLevel) {
    // The saved board has no move left: the level ends as it would have in play.
    EXPECT_TRUE(runUntil([&] { return board() && board()->isLevelEnded(); }, 60 * 2));
    return;
  }
  EXPECT_EQ(found(board())->gridText(), saved);
  EXPECT_EQ(data()->getCurScore(), score) << "every star pays once";
  // Row 0 is the bottom. Each column is read upwards, and once a cell is empty no star may follow.
  // In column 0 the stars of rows 6 to 9 should have dropped to rows 0 to 3, leaving rows 4 to 9
  // empty.
  for (int col = 0; col < 10; ++col) {
    bool hole = false;
    for (int row = 0; row < 10; ++row) {
      const bool star = found(board())->starAt(row, col) != nullptr;
      EXPECT_FALSE(hole && star) << "a star hangs over an empty cell at (" << row << ", " << col << ")";
      hole = hole || !star;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotDuringRemovalTest,
                         ::testing::Values(RemovalCase{"ColumnOfSix", columnBoard(), 0, 0, false},
                                           RemovalCase{"LastRowOfSix", kLastSix, 2, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a pending win brought back by continue ------------------------------------------------------------

TEST_F(AwkwardTest, AContinuedWinShowsItsLevelAndScore) {
  // The win is written straight into the records instead of being played, so the dialog can have
  // taken level 4 and 7315 only from there.
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setSuccessLv(4);
  data()->setSuccessScore(7315);
  ShowMainMenu();
  frame();
  continueFromMenu();
  ASSERT_NE(winDialog(), nullptr);
  ASSERT_TRUE(winDialog()->isVisible());
  EXPECT_EQ(textOf(winDialog()->getMissionText()), "Level 4 cleared!");
  EXPECT_EQ(textOf(winDialog()->getScoreText()), "7315");
}

}  // namespace
