// The board's level flow: the start and the first rest, the passed and failed sequences with their bonus
// countdown, the praise after a removal and the target marker.
#include "tests/board/board_fixture.h"

#include "engine/ui/sprite.h"

namespace {

using ::testing::ElementsAreArray;

// Fixture for the plain tests of the level flow; the parameterised suites derive from BoardTest
// themselves. A test lays out a board, taps a group and then steps frames by hand, so times turn
// into frame counts at 60 frames a second: 0.3 s is 18 frames.
class LevelFlowTest : public BoardTest {};

// --- passed -----------------------------------------------------------------------------------------

struct PassCase {
  const char* name;
  std::string board;          // a pair of 3 at (0,0), (1,0) or (0,0), (0,1); nothing else groups
  std::vector<int> countdown;  // the bonus shown at each 0.3 s step
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassedLevel : public BoardTest, public ::testing::WithParamInterface<PassCase> {};

// Taps the only group away, waits for the passed state and then samples the bonus frame by frame
// until that state reports itself finished.
TEST_P(PassedLevel, ClearsLeftoversOneByOneWhileTheBonusCountsDown) {
  const PassCase& tc = GetParam();
  boardWith(tc.board);
  // With 5000 points before the tap the level passes whatever bonus the leftovers earn, so all
  // three boards take the passed branch.
  data()->setCurScore(5000);
  tap(0, 0);
  ASSERT_TRUE(runUntil([&] { return status() == GamePassLevelState::kStatus; }, 30));
  auto* passed = dynamic_cast<GamePassLevelState*>(board->GetCurState());
  ASSERT_NE(passed, nullptr);
  EXPECT_EQ(data()->getSuccessLv(), 1);
  EXPECT_EQ(data()->getSuccessScore(), data()->getCurScore());
  // Drops what the tap and the removal played, so the count at the end covers the countdown alone.
  audio.take();

  // The shown bonus at each step: a step bursts a star or changes the bonus.
  std::vector<int> shown;
  int lastLeft = board->getLeftStarNum();
  // The cap of ten seconds keeps a sequence that does not finish from hanging the run; the check
  // of the flag after the loop then fails.
  for (int f = 0; f < 60 * 10 && !passed->finished; ++f) {
    const int before = screen->getPassBonus();
    frame();
    // Either change is enough for an entry, and both in one frame still make a single one. On a
    // board without leftovers only the bonus can change, which is how that case yields its lone
    // 2500.
    if (board->getLeftStarNum() != lastLeft || screen->getPassBonus() != before) shown.push_back(screen->getPassBonus());
    lastLeft = board->getLeftStarNum();
  }
  EXPECT_TRUE(passed->finished);
  EXPECT_THAT(shown, ElementsAreArray(tc.countdown));
  EXPECT_EQ(board->getLeftStarNum(), 0);
  EXPECT_TRUE(passed->scoreAnimationDue);
  // One "e_over" for every step that still showed a bonus.
  long positive = 0;
  // The closing 0 of the long countdown is left out: ten steps there, but nine sounds.
  for (int v : tc.countdown) positive += v > 0 ? 1 : 0;
  EXPECT_EQ(countHeard("effect sounds/e_over.mp3"), positive);
}

std::vector<int> longCountdown() {
  std::vector<int> v;
  // Gives 1980, 1920, 1820, 1680, 1500, 1280, 1020, 720 and 380. For n = 10 the formula reaches
  // 2000 - 20 * 100 = 0, the value appended for the step that clears the rest of the board.
  for (int n = 1; n <= 9; ++n) v.push_back(2000 - 20 * n * n);
  v.push_back(0);
  return v;
}

// ThreeLeft keeps 1, 2, 1 after the pair goes, so its third step ends at 2000 - 20 * 9 = 1820.
// ManyLeft keeps 98 stars: nine go singly and the other 89 together in the tenth step.
INSTANTIATE_TEST_SUITE_P(
    Board, PassedLevel,
    ::testing::Values(PassCase{"EmptyBoard", boardText({"33"}), {2500}},
                      PassCase{"ThreeLeft", boardText({"33121"}), {1980, 1920, 1820}},
                      PassCase{"ManyLeft", withCells(checkerText(), {{0, 0}, {1, 0}}, '3'), longCountdown()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, PassedLevelAddsTheBonusOnceAndRecordsTheBest) {
  boardWith(boardText({"33121"}));
  data()->setCurScore(900);
  tap(0, 0);
  ASSERT_TRUE(runUntil([&] { return board->isLevelEnded(); }, 30));
  // The pair scores 5 * 2 * 2 = 20 and the three leftovers earn 1820, 2740 in all. A bonus added
  // twice would show here as 4560.
  EXPECT_EQ(data()->getCurScore(), 900 + 20 + 1820);
  EXPECT_EQ(data()->getHistoryScore(), 2740);
  EXPECT_EQ(data()->getHistoryLevelScoreByLevel(1), 2740);
  EXPECT_EQ(status(), GamePassLevelState::kStatus);
}

// --- failed -----------------------------------------------------------------------------------------

TEST_F(LevelFlowTest, FailedLevelBurstsNineOneByOneThenTheRestAndReturnsToPlay) {
  // The pair's 20 points are the whole score and the 98 leftovers earn no bonus, so the level
  // falls short of its target.
  boardWith(withCells(checkerText(), {{0, 0}, {1, 0}}, '3'));
  tap(0, 0);
  ASSERT_TRUE(runUntil([&] { return status() == GameOverState::kStatus; }, 30));
  EXPECT_EQ(data()->getFailLv(), 1);
  EXPECT_EQ(data()->getFailScore(), 20);
  audio.take();

  std::vector<int> left;
  int last = board->getLeftStarNum();
  // A step takes 18 frames, so the limit holds ten of them. The loop must stop as soon as the
  // board is empty, because the state is checked next and the wait that returns to play is already
  // running.
  for (int f = 0; f < 18 * 10 && board->getLeftStarNum() > 0; ++f) {
    frame();
    if (board->getLeftStarNum() != last) left.push_back(board->getLeftStarNum());
    last = board->getLeftStarNum();
  }
  EXPECT_THAT(left, ElementsAreArray({97, 96, 95, 94, 93, 92, 91, 90, 89, 0}));
  EXPECT_EQ(countHeard("effect sounds/e_over.mp3"), 9);
  // One for each of the nine single bursts and one for the 89 stars that go together; that last
  // burst adds no "e_over".
  EXPECT_EQ(countHeard("effect sounds/endbreak.mp3"), 10);
  // The screen's fail wait returns the board to play 0.8 s after the last burst.
  EXPECT_EQ(status(), GameOverState::kStatus);
  ASSERT_TRUE(runUntil([&] { return status() == GameRunningState::kStatus; }, 60));
}

// The pair comes out of column 0, so the right end of the top row is still filled when the
// sequence starts. Stopping at 97 and again at 96 catches the board after one burst and after two,
// which shows the order running leftwards.
TEST_F(LevelFlowTest, LeftoversBurstFromTheTopRightCorner) {
  boardWith(withCells(checkerText(), {{0, 0}, {1, 0}}, '3'));
  tap(0, 0);
  ASSERT_TRUE(runUntil([&] { return status() == GameOverState::kStatus; }, 30));
  ASSERT_TRUE(runUntil([&] { return board->getLeftStarNum() == 97; }, 30));
  EXPECT_EQ(board->starAt(9, 9), nullptr);
  EXPECT_NE(board->starAt(9, 8), nullptr);
  ASSERT_TRUE(runUntil([&] { return board->getLeftStarNum() == 96; }, 30));
  EXPECT_EQ(board->starAt(9, 8), nullptr);
}

// --- praise and the target marker -------------------------------------------------------------------

struct PraiseCase {
  int size;
  const char* picture;  // null: no praise
  // Null together with the picture. It is read only when there is a picture, because a std::string
  // cannot be built from a null pointer.
  const char* sound;
};
void PrintTo(const PraiseCase& c, std::ostream* os) { *os << "size=" << c.size; }

class Praise : public BoardTest, public ::testing::WithParamInterface<PraiseCase> {};

// Searches the direct children of root only, not deeper levels, and returns the first sprite with
// that resource name or null. The cast skips children that are not sprites.
const eng::Sprite* findPicture(eng::Node* root, const std::string& name) {
  for (eng::Node* child : root->getChildren()) {
    auto* s = dynamic_cast<eng::Sprite*>(child);
    if (s && s->getResourceName() == name) return s;
  }
  return nullptr;
}

TEST_P(Praise, ShowsTheClassPictureAndSoundOneSecondAfterTheLastStar) {
  const PraiseCase& tc = GetParam();
  std::string text = checkerText();
  for (int c = 0; c < tc.size; ++c) text[static_cast<std::size_t>(90 + c)] = '5';  // top row, from the left
  text = withCells(text, {{0, 8}, {0, 9}}, '4');  // a pair left over, so that the level goes on
  boardWith(text);
  // The group lies in the top row, so nothing above it falls and the praise is timed from the
  // removal alone.
  tap(9, 0);
  ASSERT_TRUE(runUntil([&] { return board->pendingCount() == 0; }, 60));
  EXPECT_EQ(heard("effect sounds/serclick.mp3"), tc.picture != nullptr);
  audio.take();
  // 59 silent frames and a sound on the 60th pin the delay to one second after the frame that
  // removed the last star.
  frames(59);
  EXPECT_TRUE(effects().empty());
  frame();
  const std::vector<std::string> after = effects();
  if (tc.picture) {
    EXPECT_EQ(after, std::vector<std::string>{tc.sound});
    const eng::Sprite* pic = findPicture(screen, tc.picture);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->getLocalZOrder(), 10);
    // The middle of the 720 wide screen at 65 % of its height: (360, 832).
    EXPECT_EQ(pic->getPosition(), (eng::Vec2{360.f, 1280.f * 6.5f / 10.f}));
  } else {
    EXPECT_TRUE(after.empty());
    for (const char* p : {"image/combo_good.png", "image/combo_awesome.png", "image/combo_cool.png",
                          "image/combo_fantastic.png"}) {
      EXPECT_EQ(findPicture(screen, p), nullptr);
    }
  }
}

// Three stars earn no praise and four are enough. Sizes 5, 6 and 9 are not covered, so these cases
// do not pin where one picture gives way to the next.
INSTANTIATE_TEST_SUITE_P(Board, Praise,
                         ::testing::Values(PraiseCase{3, nullptr, nullptr},
                                           PraiseCase{4, "image/combo_good.png", "sounds/e_hao.mp3"},
                                           PraiseCase{7, "image/combo_awesome.png", "sounds/e_haobang.mp3"},
                                           PraiseCase{8, "image/combo_cool.png", "sounds/e_cool.mp3"},
                                           PraiseCase{10, "image/combo_fantastic.png", "sounds/e_shuai.mp3"}));

TEST_F(LevelFlowTest, TargetMarkerShowsOnceThreeSecondsAfterTheRemovalThatReachesIt) {
  // Both pairs lie in the top row, so neither removal makes stars fall. The second pair keeps the
  // level going after the first and supplies the later removal.
  boardWith(withCells(withCells(checkerText(), {{9, 0}, {9, 1}}, '3'), {{9, 5}, {9, 6}}, '4'));
  ASSERT_NE(screen->getStageClear(), nullptr);
  const eng::Vec2 home = screen->getStageClear()->getPosition();
  // The pair's 20 points lift 790 to 810, so this one removal crosses the target.
  data()->setCurScore(790);
  tap(9, 0);
  ASSERT_TRUE(runUntil([&] { return board->pendingCount() == 0; }, 30));
  // One frame short of three seconds: the flag must still be off here and on after the next frame.
  frames(3 * 60 - 1);
  EXPECT_FALSE(board->isPassNotified());
  frame();
  EXPECT_TRUE(board->isPassNotified());
  EXPECT_TRUE(screen->getStageClear()->isVisible());
  EXPECT_EQ(screen->getStageClear()->getPosition(), (eng::Vec2{0.f, 250.f}));
  // The marker jumps to (0, 250) when it is shown and has 1.5 s to travel back to its home
  // position.
  frames(90);
  EXPECT_EQ(screen->getStageClear()->getPosition(), home);

  tap(9, 5);
  ASSERT_TRUE(runUntil([&] { return board->pendingCount() == 0; }, 30));
  // Waits past the delay of the first showing. A repeated marker would by now have left home or
  // have an action running, and both are checked.
  frames(3 * 60 + 5);
  EXPECT_EQ(screen->getStageClear()->getPosition(), home);
  EXPECT_EQ(screen->getStageClear()->getNumberOfRunningActions(), 0u);
}

// --- start and first rest ---------------------------------------------------------------------------

TEST_F(LevelFlowTest, BoardStartOpensAndBecomesReadyAtItsFirstRest) {
  makeScreen();
  getGameStringData()->Clear();
  // Pattern 0 has weight 0 and pattern 7 holds all the weight, so the random choice can only fall
  // on 7.
  ASSERT_TRUE(getGameStringData()->LoadFromBuffer(ConfFile::StartType,
                                                  "<data><Param ID=\"0\" Weights=\"0\"/>"
                                                  "<Param ID=\"7\" Weights=\"5\"/></data>"));
  audio.take();
  ASSERT_TRUE(board->init());
  EXPECT_EQ(board->getOpeningPattern(), 7);
  EXPECT_EQ(status(), GameInitState::kStatus);
  EXPECT_TRUE(heard("effect sounds/taststart.mp3"));
  EXPECT_FALSE(board->CheckCanClick());
  // Three things happen in turn and are awaited separately: the state turns to running, the last
  // stars land, and the board reports itself ready within ten frames of that.
  ASSERT_TRUE(runUntil([&] { return status() == GameRunningState::kStatus; }, 60 * 6));
  ASSERT_TRUE(runUntil([&] { return !board->isOpening(); }, 60 * 6));
  EXPECT_TRUE(heard("music sounds/battle.mp3 loop"));
  EXPECT_TRUE(heard("effect sounds/e_readygo.ogg"));
  ASSERT_TRUE(runUntil([&] { return board->isReady(); }, 10));
  EXPECT_TRUE(screen->isTouchOn());
  EXPECT_TRUE(board->CheckCanClick());
  EXPECT_EQ(board->getLeftStarNum(), 100);
}

TEST_F(LevelFlowTest, TimeModeClockStartsOnlyWhenTapsAreAccepted) {
  makeScreen(LumoDataMgr::kModeTime);
  ASSERT_NE(screen->getTimeMeter(), nullptr);
  getGameStringData()->Clear();
  // Pattern 1 places one star per frame, so 30 frames after the start the board is still filling
  // and must not accept taps.
  ASSERT_TRUE(getGameStringData()->LoadFromBuffer(ConfFile::StartType, "<data><Param ID=\"1\" Weights=\"1\"/></data>"));
  ASSERT_TRUE(board->init());
  frames(30);
  EXPECT_TRUE(eng::settings().getBool("m_IsPause", true));
  ASSERT_TRUE(runUntil([&] { return board->CheckCanClick(); }, 60 * 5));
  frames(6);  // the check runs every 0.1 s
  // The default passed here is true, so false can only come from a stored value; a missing key
  // would fail the check.
  EXPECT_FALSE(eng::settings().getBool("m_IsPause", true));
  EXPECT_TRUE(screen->getTimeMeter()->getIsInGame());
}

struct BadConfigCase {
  const char* name;
  // The text loaded as the StartType table, from which the opening pattern is drawn.
  const char* weights;
  // True leaves the cell sequence unloaded after the configuration is cleared. Patterns 5 and 6
  // place their stars by that sequence.
  bool breakSequence;
};
void PrintTo(const BadConfigCase& c, std::ostream* os) { *os << c.name; }

class BadOpeningConfig : public BoardTest, public ::testing::WithParamInterface<BadConfigCase> {};

TEST_P(BadOpeningConfig, FallsBackToPatternZeroAndLogsWhy) {
  makeScreen();
  GameStringData* conf = getGameStringData();
  conf->Clear();
  ASSERT_TRUE(conf->LoadFromBuffer(ConfFile::StartType, GetParam().weights));
  // The cases with a bad weight table get a full sequence of 100 cells in row order, so that the
  // weights are the only thing wrong with their configuration.
  if (!GetParam().breakSequence) {
    std::string seq = "<data>";
    for (int r = 0; r < 10; ++r) {
      for (int c = 0; c < 10; ++c) seq += "<Param x=\"" + std::to_string(c) + "\" y=\"" + std::to_string(r) + "\"/>";
    }
    ASSERT_TRUE(conf->LoadFromBuffer(ConfFile::StartType1Pos, seq + "</data>"));
  }
  // Empties the log after loading, so a message found later was written by init().
  log.take();
  ASSERT_TRUE(board->init());
  EXPECT_EQ(board->getOpeningPattern(), 0);
  EXPECT_FALSE(log.take().empty());
  EXPECT_EQ(board->getLeftStarNum(), 100);  // pattern 0 places everything at once
}

// The valid patterns are 0 to 8, so ID 12 is out of range, while 5 and 6 are valid numbers that
// lack their data.
INSTANTIATE_TEST_SUITE_P(
    Board, BadOpeningConfig,
    ::testing::Values(BadConfigCase{"NoWeights", "<data></data>", false},
                      BadConfigCase{"IdOutOfRange", "<data><Param ID=\"12\" Weights=\"3\"/></data>", false},
                      BadConfigCase{"SpiralWithoutSequence", "<data><Param ID=\"5\" Weights=\"3\"/></data>", true},
                      BadConfigCase{"ReverseSpiralWithoutSequence", "<data><Param ID=\"6\" Weights=\"3\"/></data>",
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// --- level transitions ------------------------------------------------------------------------------

class TransitionTest : public BoardTest {
 protected:
  // The old screen must be gone: exactly one game screen stays (its result dialogs sit beside it).
  int gameScreenCount() {
    int n = 0;
    for (eng::Node* child : scene()->getChildren()) n += dynamic_cast<LumoLayer*>(child) != nullptr;
    return n;
  }
};

TEST_F(TransitionTest, NextLevelReplacesTheScreenAndStartsTheLevelAfter) {
  // Taken before this test makes a board, so the later difference counts only stars that belong to
  // it.
  const int liveBefore = Star::m_nUseCount;
  boardWith(checkerText());
  data()->setLevel(2);
  // Kept for comparing addresses only; the object is gone after the next frame and must not be
  // dereferenced.
  LumoLayer* old = screen;
  screen->gotoNextLevel();
  frame();  // the old screen, its board and its stars go at the end of the frame
  auto* next = dynamic_cast<LumoLayer*>(scene()->getChildByTag(LumoLayer::kTag));
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, old);
  EXPECT_EQ(next->getLocalZOrder(), 2);
  EXPECT_EQ(data()->getLevel(), 3);
  // The stars left are the new board's own, made before its level starts.
  EXPECT_EQ(Star::m_nUseCount, liveBefore + static_cast<int>(next->getBoard()->spareStarCount()));
  EXPECT_FALSE(next->isTouchOn());
  // The fixture's pointers still name the removed screen and board, so they are moved to the new
  // ones before more frames are run.
  screen = next;
  board = next->getBoard();
  frames(3 * 60 + 2);  // StartGame's sequence starts the new board after 3 s
  EXPECT_GT(board->getLeftStarNum(), 0);
  EXPECT_EQ(gameScreenCount(), 1);
}

// The retry goes back to the score held before the failed level, 1500, and drops the 3000 reached
// in it; the level stays at 4 instead of advancing.
TEST_F(TransitionTest, RetryStartsFromTheRecordedFailure) {
  boardWith(checkerText());
  data()->setLastScore(1500);
  data()->setFailLv(4);
  data()->setLevel(4);
  data()->setCurScore(3000);
  screen->gotoCurLayer();
  frame();
  auto* next = dynamic_cast<LumoLayer*>(scene()->getChildByTag(LumoLayer::kTag));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->getLocalZOrder(), 5);
  EXPECT_EQ(data()->getLevel(), 4);
  EXPECT_EQ(data()->getCurScore(), 1500);
  EXPECT_EQ(gameScreenCount(), 1);
}

}  // namespace
