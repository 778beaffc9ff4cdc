// The saved classic game: the snapshot texts and digest, resuming on a new screen, refusing a snapshot
// whose digest does not match, and the runner's board placement.
#include "tests/board/board_fixture.h"

#include "Classes/Common/Md5.h"

namespace {

class SavedGameTest : public BoardTest {
 protected:
  // A fresh screen as the main menu's continue builds it, resumed from the stored snapshot.
  void resumeOnNewScreen() {
    if (screen) screen->removeFromParent();
    frame();
    makeScreen();
    screen->OnResume();
  }
  std::string storedBoard() {
    std::string s;
    data()->getCurStars(s);
    return s;
  }
};

TEST_F(SavedGameTest, SnapshotStoresBoardLevelScoreAndTheirDigest) {
  const std::string text = withCells(checkerText(), {{0, 0}, {9, 9}}, '0');
  boardWith(text);
  data()->setLevel(3);
  data()->setCurScore(2150);
  board->saveCurStars();
  EXPECT_EQ(storedBoard(), text);
  EXPECT_EQ(data()->getPauseLv(), 3);
  EXPECT_EQ(data()->getPauseScore(), 2150);
  EXPECT_EQ(data()->getCurListRec(), "");
  EXPECT_EQ(data()->getCurStarsEnc(), md5Hex(text + "3" + "2150"));
}

TEST_F(SavedGameTest, EmptyBoardSavesHundredZeros) {
  boardWith(std::string(100, '0'));
  board->saveCurStars();
  EXPECT_EQ(storedBoard(), std::string(100, '0'));
}

TEST_F(SavedGameTest, DigestChangesWithTheBoardTheLevelAndTheScore) {
  boardWith(checkerText());
  data()->setLevel(2);
  data()->setCurScore(900);
  board->saveCurStars();
  const std::string base = data()->getCurStarsEnc();
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"one cell", [&] { board->placeStarsFromText(withCells(checkerText(), {{4, 4}}, '5')); }},
      {"level", [&] { data()->setLevel(3); }},
      {"score", [&] { data()->setCurScore(901); }},
  };
  for (const Change& c : changes) {
    board->placeStarsFromText(checkerText());
    data()->setLevel(2);
    data()->setCurScore(900);
    c.apply();
    board->saveCurStars();
    EXPECT_NE(data()->getCurStarsEnc(), base) << c.name;
  }
}

TEST_F(SavedGameTest, SnapshotDuringARemovalStoresTheBoardTheRemovalLeavesAndTheScoredPoints) {
  boardWith(withCells(checkerText(), {{0, 0}, {0, 1}, {0, 2}}, '3'));
  tap(0, 0);
  frames(3);  // one of the three gone
  ASSERT_GT(board->pendingCount(), 0u);
  board->saveCurStars();
  EXPECT_EQ(data()->getPauseScore(), 45);
  // Continuing must show a board at rest whose every star pays once: the stars still being removed are
  // not stored, and the stars above them are stored where they land.
  frames(60);
  ASSERT_EQ(board->pendingCount(), 0u);
  EXPECT_EQ(storedBoard(), board->gridText());
}

TEST_F(SavedGameTest, ResumeRestoresEveryStarTheScoreAndTheLevelAtRest) {
  const std::string text = withCells(withCells(checkerText(), {{3, 3}, {3, 4}}, '5'), {{9, 0}, {8, 8}}, '0');
  boardWith(text);
  data()->setLevel(4);
  data()->setCurScore(5120);
  board->saveCurStars();
  data()->setLevel(1);
  data()->setCurScore(0);

  resumeOnNewScreen();
  EXPECT_EQ(board->gridText(), text);
  EXPECT_EQ(data()->getLevel(), 4);
  EXPECT_EQ(data()->getCurScore(), 5120);
  EXPECT_EQ(status(), GameRunningState::kStatus);
  EXPECT_FALSE(board->isOpening());
  EXPECT_TRUE(board->isReady());
  EXPECT_EQ(screen->getShownScore(), 5120);
  EXPECT_TRUE(heard("music sounds/battle.mp3 loop"));
  frames(30);
  EXPECT_EQ(board->movingCount(), 0);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      if (const Star* s = board->starAt(r, c)) {
        EXPECT_EQ(s->getPosition(), (eng::Vec2{c * 72 + 36.f, r * 72 + 216.f}));
      }
    }
  }
  // And it plays: the pair scores.
  tap(3, 3);
  EXPECT_EQ(data()->getCurScore(), 5140);
}

// A saved board with no move left (its last group was going when it was saved) cannot be played: the
// level ends as it would have, with the bonus for what is left.
TEST_F(SavedGameTest, ResumingABoardWithoutAGroupEndsTheLevel) {
  const struct {
    const char* name;
    std::string text;
    int bonus;
  } cases[] = {{"empty", std::string(100, '0'), 2500},
               {"two lone stars", "12" + std::string(98, '0'), 2000 - 20 * 4}};
  for (const auto& c : cases) {
    boardWith(c.text);
    data()->setCurScore(100);
    board->saveCurStars();
    resumeOnNewScreen();
    EXPECT_TRUE(board->isLevelEnded()) << c.name;
    EXPECT_EQ(data()->getCurScore(), 100 + c.bonus) << c.name;
  }
}

TEST_F(SavedGameTest, TamperedSnapshotIsRefusedAndANewGameStarts) {
  struct Tamper {
    const char* name;
    std::function<void()> apply;
  };
  const Tamper tampers[] = {
      {"board", [&] { data()->saveCurStarsToFile(withCells(checkerText(), {{0, 0}}, '5')); }},
      {"score", [&] { data()->setPauseScore(99999); }},
      {"digest", [&] { data()->setCurStarsEnc(std::string(32, '0')); }},
  };
  for (const Tamper& t : tampers) {
    boardWith(checkerText());
    data()->setLevel(6);
    data()->setCurScore(7000);
    board->saveCurStars();
    t.apply();
    log.take();
    resumeOnNewScreen();
    EXPECT_EQ(board->getLeftStarNum(), 0) << t.name;
    EXPECT_EQ(data()->getLevel(), 1) << t.name;
    EXPECT_EQ(data()->getCurScore(), 0) << t.name;
    EXPECT_TRUE(board->isOpening()) << t.name;
    EXPECT_FALSE(log.take().empty()) << t.name;
    // The level starts as a new one does: the stars come 3 s later.
    frames(3 * 60 + 5);
    EXPECT_GT(board->getLeftStarNum(), 0) << t.name;
  }
}

TEST_F(SavedGameTest, PlacingStarsRefusesTextsThatAreNotBoards) {
  boardWith(checkerText());
  for (const std::string& bad : {std::string(99, '1'), std::string(101, '1'), std::string(99, '1') + "7",
                                 std::string(99, '1') + "x"}) {
    EXPECT_FALSE(board->placeStarsFromText(bad));
    EXPECT_EQ(board->gridText(), checkerText());
  }
}

TEST_F(SavedGameTest, PlacingStarsEndsAnOpeningAndKeepsScoreAndLevel) {
  makeScreen();
  data()->setCurScore(321);
  ASSERT_TRUE(board->startOpening(1));
  frames(20);
  const int liveBefore = Star::m_nUseCount;
  ASSERT_TRUE(board->placeStarsFromText(boardText({"11"})));
  frames(120);  // the opening's timer would have placed more stars by now
  EXPECT_EQ(board->gridText(), boardText({"11"}));
  EXPECT_LE(Star::m_nUseCount, liveBefore);
  EXPECT_EQ(data()->getCurScore(), 321);
  EXPECT_TRUE(board->CheckCanClick());
  EXPECT_EQ(status(), GameRunningState::kStatus);
}

}  // namespace
