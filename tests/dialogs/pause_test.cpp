// The pause dialog: what it secures when it opens, its words, quit and resume, and that it is modal.
#include "Classes/Board/BoardRules.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/commit_points.h"

namespace {

// Adds nothing to DialogTest. It gives the fixed scenarios their own suite name, while the
// table-driven suites below need fixtures that also carry a parameter.
class PauseTest : public DialogTest {};

// --- words ----------------------------------------------------------------------------------------------

struct WordsCase {
  int kind;
  int textId;  // 0: the words stay as they were
};
// googletest finds this overload through the argument's type, so a failing case is reported by its
// kind and not as raw bytes.
void PrintTo(const WordsCase& c, std::ostream* os) { *os << "kind=" << c.kind; }

class PauseWordsTest : public DialogTest, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(PauseWordsTest, ShowsTheConfiguredTextOfItsKind) {
  const WordsCase c = GetParam();
  PauseLayer* pause = scene()->add(eng::make<PauseLayer>(), PauseLayer::kZOrder, PauseLayer::kTag);
  ASSERT_NE(pause, nullptr);
  auto* words = pause->getRoot() ? pause->getRoot()->findAs<eng::Label>("Text_1") : nullptr;
  ASSERT_NE(words, nullptr) << "res/Pause.csb has the text Text_1";
  // A marker text makes the two outcomes distinguishable: kind 0 must replace it with text 145,
  // while kind 2 must leave "before" standing.
  words->setString("before");
  pause->ShowWords(c.kind);
  const std::string expected = c.textId ? text(c.textId) : "before";
  EXPECT_EQ(words->getString(), expected);
  // If a text were missing and came back empty, an equally empty label would still satisfy the
  // comparison above. This check rules that out.
  if (c.textId) {
    EXPECT_FALSE(expected.empty()) << "text " << c.textId << " is configured";
  }
}

// Kinds 2 and -1 lie just outside the two kinds that have words, one on each side, and must leave
// the label alone.
INSTANTIATE_TEST_SUITE_P(Kinds, PauseWordsTest,
                         ::testing::Values(WordsCase{0, 145}, WordsCase{1, 146}, WordsCase{2, 0},
                                           WordsCase{-1, 0}));

TEST_F(PauseTest, LayoutHasItsButtonsAndSitsAtTheCentre) {
  PauseLayer* pause = scene()->add(eng::make<PauseLayer>(), PauseLayer::kZOrder, PauseLayer::kTag);
  ASSERT_NE(pause->getRoot(), nullptr);
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  EXPECT_FLOAT_EQ(pause->getRoot()->getPositionX(), vis.width / 2.f);
  EXPECT_FLOAT_EQ(pause->getRoot()->getPositionY(), vis.height / 2.f);
  for (const char* name : {"queding", "next"}) {
    EXPECT_NE(pause->getRoot()->findAs<eng::Button>(name), nullptr) << name;
  }
  // Off comes before on, so the second pair of checks shows a real change back and not just the
  // state the buttons started in.
  pause->SwitchControl(false);
  EXPECT_FALSE(found(pause->getRoot()->findAs<eng::Button>("queding"))->isEnabled());
  EXPECT_FALSE(found(pause->getRoot()->findAs<eng::Button>("next"))->isEnabled());
  pause->SwitchControl(true);
  EXPECT_TRUE(found(pause->getRoot()->findAs<eng::Button>("queding"))->isEnabled());
  EXPECT_TRUE(found(pause->getRoot()->findAs<eng::Button>("next"))->isEnabled());
}

// --- opening during play ----------------------------------------------------------------------------------

TEST_F(PauseTest, BackKeyInAClassicGameSavesTheBoardAndQuitOffersToContinueIt) {
  LumoLayer* screen = playUntilPausable(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen, nullptr);
  // Copied now because quitting removes this screen. The board of the continued game belongs to
  // another layer and is compared with this text at the end.
  const std::string grid = screen->getBoard()->gridText();
  ASSERT_TRUE(savedBoard().empty()) << "a fresh round has no saved board";

  // The key is only queued here. It takes effect while frames run, so time must advance before the
  // dialog is looked up.
  queueBackKey();
  advance(0.2);
  PauseLayer* pause = pauseDialog();
  ASSERT_NE(pause, nullptr) << "the back key opens the pause dialog";
  EXPECT_EQ(pause->getLocalZOrder(), PauseLayer::kZOrder);
  EXPECT_EQ(textOf(pause->getRoot(), "Text_1"), text(145));
  EXPECT_FALSE(savedBoard().empty()) << "opening during a classic game writes the snapshot";

  ASSERT_TRUE(press(pause->getRoot(), "queding"));
  frame();
  EXPECT_EQ(gameScreen(), nullptr) << "quitting removes the game screen";
  EXPECT_EQ(pauseDialog(), nullptr);
  CenterLayer* m = menu();
  ASSERT_NE(m, nullptr) << "quitting shows the main menu";
  EXPECT_EQ(m->getLocalZOrder(), 0);
  EXPECT_FALSE(savedBoard().empty()) << "the snapshot stays after quitting";

  // The classic start now offers to continue; continuing brings back the very same board.
  data()->setIsLoading(true);  // pictures loaded: no loading screen in between
  // Calls the menu's handler directly, with no sender, instead of pressing a button.
  m->OnStartGame(nullptr);
  auto* ask = child<IfContinue>(IfContinue::kTag);
  ASSERT_NE(ask, nullptr) << "the classic start offers to continue";
  ASSERT_TRUE(press(ask->getDialogRoot(), "ContinueGame"));
  frame();
  LumoLayer* resumed = gameScreen();
  ASSERT_NE(resumed, nullptr);
  ASSERT_NE(resumed->getBoard(), nullptr);
  EXPECT_EQ(resumed->getBoard()->gridText(), grid);
  EXPECT_EQ(child<IfContinue>(IfContinue::kTag), nullptr);
}

// The app killed while the pause dialog writes its snapshot over an older one: every profile the kill can
// leave holds one whole snapshot (board, level, score and digest from the same moment), never the new
// board with the old level and score.
TEST_F(PauseTest, AKillWhileTheSnapshotIsWrittenLeavesOneWholeSnapshot) {
  // The first pause writes the older snapshot, at level 1 with score 0. Resuming closes the dialog
  // and must leave that snapshot stored, which the check on its text confirms.
  ASSERT_NE(playUntilPausable(LumoDataMgr::kModeClassic), nullptr);
  queueBackKey();
  advance(0.2);
  ASSERT_TRUE(press(pauseDialog()->getRoot(), "next"));
  advance(0.2);
  ASSERT_EQ(pauseDialog(), nullptr);
  const std::string older = savedBoard();
  ASSERT_FALSE(older.empty());
  // Level, score and board all change before the second pause, so each value tells by itself which
  // moment it comes from. A value left the same could hide a mixed snapshot.
  data()->setLevel(4);  // the game went on since
  data()->setCurScore(3210);
  found(gameScreen()->getBoard())->placeStarsFromText(lumo_test::checkerText());

  // Installed after the older snapshot is stored and before the second back key, so that the
  // second save happens while commits are being watched.
  lumo_test::CommitPointStore* points = lumo_test::watchCommits(store);
  queueBackKey();
  advance(0.2);
  ASSERT_NE(pauseDialog(), nullptr);
  // Shows that the second pause did write its snapshot. Otherwise profiles holding nothing but the
  // older one would satisfy the loop below.
  ASSERT_EQ(eng::settings().getInt("pause_lv"), 4);
  for (const lumo_test::Profile& p : points->points()) {
    const std::string board = lumo_test::textIn(p, "save_cur_stars");
    const int level = lumo_test::intIn(p, "pause_lv");
    const int score = lumo_test::intIn(p, "pause_score");
    SCOPED_TRACE("level " + std::to_string(level) + ", score " + std::to_string(score));
    // A profile has to match one moment in all three values. The checker board with level 4 and
    // score 3210 passes; the same board with level 1 and score 0 fails.
    EXPECT_TRUE((board == older && level == 1 && score == 0) ||
                (board == lumo_test::checkerText() && level == 4 && score == 3210))
        << "a snapshot of two moments";
    // The digest is worked out again from the profile's own values, so a digest from one moment
    // stored beside the values of the other fails here. It also takes in save_list_rec, which the
    // comparison above does not look at.
    EXPECT_EQ(lumo_test::textIn(p, "save_cur_stars_enc"),
              rules::snapshotDigest(board, level, score, lumo_test::textIn(p, "save_list_rec")));
  }
}

TEST_F(PauseTest, BackTwiceOpensOneDialogAndShowsThePlayingWordsAgain) {
  ASSERT_NE(playUntilPausable(LumoDataMgr::kModeClassic), nullptr);
  queueBackKey();
  advance(0.2);
  PauseLayer* pause = pauseDialog();
  ASSERT_NE(pause, nullptr);
  auto* words = pause->getRoot()->findAs<eng::Label>("Text_1");
  ASSERT_NE(words, nullptr);
  // The first opening already showed text 145. Overwriting it means that finding it again below
  // can only be the work of the second back key.
  words->setString("changed");

  queueBackKey();
  advance(0.2);
  EXPECT_EQ(countChildren(PauseLayer::kTag), 1) << "a second back key opens no second dialog";
  EXPECT_EQ(pauseDialog(), pause);
  EXPECT_EQ(words->getString(), text(145));
}

TEST_F(PauseTest, BackKeyInTheTimeModeSavesNoBoardAndHoldsTheMeter) {
  LumoLayer* screen = playUntilPausable(LumoDataMgr::kModeTime);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->getTimeMeter(), nullptr);
  queueBackKey();
  advance(0.2);
  ASSERT_NE(pauseDialog(), nullptr);
  EXPECT_TRUE(savedBoard().empty()) << "only the classic mode can be continued";
  // Read after the dialog has opened and compared exactly, because a meter that stands still must
  // not move even by one frame's share.
  const float opened = screen->getTimeMeter()->getPercentage();
  advance(1.0);
  EXPECT_EQ(screen->getTimeMeter()->getPercentage(), opened) << "the level's time stands still under the dialog";
}

// --- resume ---------------------------------------------------------------------------------------------

TEST_F(PauseTest, ResumeInTheTimeModeRunsTheMeterOnFromWhereItStopped) {
  LumoLayer* screen = playUntilPausable(LumoDataMgr::kModeTime);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->getTimeMeter(), nullptr);
  // Moves the meter off zero first, so that going on from the held value can be told from starting
  // over.
  advance(1.0);
  ASSERT_GT(screen->getTimeMeter()->getPercentage(), 0.f) << "the meter runs during play";

  ASSERT_TRUE(press(screen->getHudRoot(), "btn_paused"));
  advance(0.2);
  PauseLayer* pause = pauseDialog();
  ASSERT_NE(pause, nullptr);
  const float held = screen->getTimeMeter()->getPercentage();
  advance(2.0);
  EXPECT_FLOAT_EQ(screen->getTimeMeter()->getPercentage(), held) << "the pause button holds the meter";

  ASSERT_TRUE(press(pause->getRoot(), "next"));
  EXPECT_EQ(pauseDialog(), nullptr) << "resume closes the dialog";
  EXPECT_EQ(gameScreen(), screen) << "the same game goes on";
  advance(1.0);
  // One second at that rate adds 10, and the tolerance of 1.5 covers 0.15 s of frame steps. A
  // meter that had also counted the 2 s under the dialog would read about held + 30.
  EXPECT_NEAR(screen->getTimeMeter()->getPercentage(), held + 10.f, 1.5f) << "one percent per 0.1 s from where it stopped";
}

struct ResumeCase {
  int mode;
  bool pausedAfter;  // the shared pause flag after resuming
};
void PrintTo(const ResumeCase& c, std::ostream* os) { *os << "mode=" << c.mode; }

class PauseResumeTest : public DialogTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(PauseResumeTest, ResumeClearsThePauseFlagOnlyInTheTimeMode) {
  const ResumeCase c = GetParam();
  // No game is started here. The mode and the raised flag are written straight into the settings,
  // so the result depends on how resume treats the mode.
  eng::settings().setInt("nowMode", c.mode);
  eng::settings().setBool(TimeMeter::kPauseKey, true);
  PauseLayer* pause = scene()->add(eng::make<PauseLayer>(), PauseLayer::kZOrder, PauseLayer::kTag);
  frame();
  ASSERT_EQ(pauseDialog(), pause);
  ASSERT_TRUE(press(pause->getRoot(), "next"));
  EXPECT_EQ(pauseDialog(), nullptr);
  // The fallback is false, so the classic case passes only if the flag is still stored as true. A
  // deleted key would fail it.
  EXPECT_EQ(eng::settings().getBool(TimeMeter::kPauseKey, false), c.pausedAfter);
}

INSTANTIATE_TEST_SUITE_P(Modes, PauseResumeTest,
                         ::testing::Values(ResumeCase{LumoDataMgr::kModeClassic, true},
                                           ResumeCase{LumoDataMgr::kModeTime, false}));

TEST_F(PauseTest, LeavingTheSceneTakesAllItsChildren) {
  PauseLayer* pause = scene()->add(eng::make<PauseLayer>(), PauseLayer::kZOrder, PauseLayer::kTag);
  // Makes sure there are children to lose; without them the count of zero below would prove
  // nothing.
  ASSERT_GT(pause->getChildrenCount(), 0u);
  pause->OnCancel();
  // Detached at once, destroyed at the end of the frame: its children are already gone.
  EXPECT_EQ(pause->getChildrenCount(), 0u);
  // The pointer must not be used after this frame, so the last check asks pauseDialog() instead.
  frame();
  EXPECT_EQ(pauseDialog(), nullptr);
}

// --- modal ----------------------------------------------------------------------------------------------

TEST_F(PauseTest, TapUnderTheDialogDoesNotReachTheBoard) {
  LumoLayer* screen = playUntilPausable(LumoDataMgr::kModeClassic);
  ASSERT_NE(screen, nullptr);
  // A red pair in the bottom-left corner; every other cell alternates yellow and purple, so only the pair
  // can be removed.
  std::string board = lumo_test::checkerText('3', '2');
  // Characters 0 and 1 stand for neighbouring cells, starting at cell (0, 0), so a tap on that
  // cell hits the pair.
  board[0] = '1';
  board[1] = '1';
  ASSERT_TRUE(screen->getBoard()->placeStarsFromText(board));
  // Read back from the board instead of reusing the text that was placed, so both sides of the
  // later comparisons come from gridText().
  const std::string before = screen->getBoard()->gridText();
  const eng::Vec2 cell{36.f, 216.f};  // the centre of cell (0, 0)

  PauseLayer* pause = scene()->add(eng::make<PauseLayer>(), PauseLayer::kZOrder, PauseLayer::kTag);
  frame();
  tapAt(cell);
  advance(1.0);
  EXPECT_EQ(screen->getBoard()->gridText(), before) << "the dialog swallows the tap";

  pause->OnCancel();
  frame();
  // This second tap gives the first one its meaning: the point does hit the pair, so the unchanged
  // board earlier was due to the dialog and not to a tap that missed.
  tapAt(cell);
  advance(1.0);
  EXPECT_NE(screen->getBoard()->gridText(), before) << "without the dialog the same tap removes the pair";
}

}  // namespace
