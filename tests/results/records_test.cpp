// What each way through the result dialogs leaves in the success record, the fail record and the saved
// board, and that a scene never holds two dialogs of one kind.
#include <functional>

#include "Classes/App/TimerLayer.h"
#include "Classes/Menus/PauseLayer.h"
#include "tests/results/results_fixture.h"

namespace {

constexpr int kKeep = -1;  // the record keeps the value it had before the event

struct RecordCase {
  const char* name;
  std::function<void(ResultsTest&)> event;
  int successLv;   // after the event, or kKeep
  int failLv;      // after the event, or kKeep
  bool boardCleared;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordsTest : public ResultsTest, public ::testing::WithParamInterface<RecordCase> {
 public:
  using ResultsTest::advance;
  using ResultsTest::endLevel;
  using ResultsTest::failedAndShown;
  using ResultsTest::press;
  using ResultsTest::runUntil;
  using ResultsTest::scene;
  using ResultsTest::screenInPlay;
  using ResultsTest::win;
  using ResultsTest::data;
  using ResultsTest::frame;

  // The records every case starts from: success (2, 900), fail (2, 800) and a saved board.
  void baseline() {
    data()->setSuccessLv(2);
    data()->setSuccessScore(900);
    data()->setFailLv(2);
    data()->setFailScore(800);
    data()->saveCurStarsToFile(kSaved);
  }
  static inline const std::string kSaved = std::string(100, '1');
};

TEST_P(RecordsTest, EventLeavesTheRecords) {
  const RecordCase c = GetParam();
  c.event(*this);
  EXPECT_EQ(data()->getSuccessLv(), c.successLv == kKeep ? 2 : c.successLv);
  EXPECT_EQ(data()->getFailLv(), c.failLv == kKeep ? 2 : c.failLv);
  const std::string board = eng::settings().getText("save_cur_stars");
  if (c.boardCleared) {
    EXPECT_EQ(board.find_first_not_of('0'), std::string::npos) << board;
  } else {
    EXPECT_EQ(board, kSaved);
  }
}

// Each event sets up its screen first (the board's first rest clears the success record), then lays
// down the records the table compares against, then happens.
void passLevel4(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  r.screenInPlay(4, 90000);
  r.advance(0.1);
  r.baseline();
  r.endLevel();
}
void failLevel4(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  r.screenInPlay(4, 100);
  r.advance(0.1);
  r.baseline();
  r.endLevel();
}
void winOk(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  r.screenInPlay(4, 90000);
  r.endLevel();
  ASSERT_TRUE(r.runUntil(
      [&] { return found(r.win())->isVisible() && r.win()->getNumberOfRunningActions() == 0; }, 60 * 20));
  r.baseline();
  ASSERT_TRUE(r.press(found(r.win())->getRoot(), "btn_ok"));
  r.advance(0.5);
}
GameFailLayer* failWaiting(RecordsTest& r) {
  GameFailLayer* f = r.failedAndShown(4, 100);
  r.baseline();
  return f;
}
void revive(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  r.data()->setCurMoney(10);
  GameFailLayer* f = failWaiting(r);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(r.press(f->getRoot(), "buy"));
  r.frame();  // not long enough for the new screen's start to write its own success record
}
void closeFail(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  GameFailLayer* f = failWaiting(r);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(r.press(f->getRoot(), "btn_close"));
  r.advance(0.5);
}
void expirePoor(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  r.data()->setCurMoney(9);
  ASSERT_NE(failWaiting(r), nullptr);
  r.advance(8.5);
}
// The pause dialog opens through the timer layer 0.1 s after the back key.
void openPause(RecordsTest& r) {
  eng::InputDispatcher& in = eng::Director::instance().input();
  in.queueKey(eng::KeyCode::Back, true);
  in.queueKey(eng::KeyCode::Back, false);
  r.advance(0.3);
  ASSERT_NE(r.scene()->getChildByTag(PauseLayer::kTag), nullptr);
}
void pauseOverPendingWin(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  r.scene()->add(eng::make<TimerLayer>(), 0, 10);
  passLevel4(t);
  r.data()->setSuccessLv(2);  // what the pause must store again
  openPause(r);
}
void pauseWhileFailWaits(ResultsTest& t) {
  auto& r = static_cast<RecordsTest&>(t);
  r.scene()->add(eng::make<TimerLayer>(), 0, 10);
  ASSERT_NE(failWaiting(r), nullptr);
  openPause(r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordsTest,
    ::testing::Values(
        // A pass settles the fail still on record.
        RecordCase{"PassEntered", passLevel4, 4, 0, false},
        RecordCase{"WinOk", winOk, 0, kKeep, false},
        RecordCase{"PauseOverPendingWin", pauseOverPendingWin, 2, 0, false},
        // A board saved earlier in the level is older than the fail, so it goes.
        RecordCase{"GameOverEntered", failLevel4, kKeep, 4, true},
        RecordCase{"PauseWhileFailWaits", pauseWhileFailWaits, kKeep, 4, true},
        // A paid revive settles the fail; the replay of the recorded fail level (2) is kept as level 1 passed.
        RecordCase{"Revive", revive, 1, 0, false},
        RecordCase{"Close", closeFail, 0, 0, true},
        RecordCase{"ExpiryWithFewerThanTenCoins", expirePoor, kKeep, 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, QuittingFromThePauseDialogTakesTheWaitingFailDialogAlong) {
  scene()->add(eng::make<TimerLayer>(), 0, 10);
  ASSERT_NE(failedAndShown(4, 100), nullptr);
  eng::InputDispatcher& in = eng::Director::instance().input();
  in.queueKey(eng::KeyCode::Back, true);
  in.queueKey(eng::KeyCode::Back, false);
  advance(0.3);
  auto* pause = dynamic_cast<PauseLayer*>(scene()->getChildByTag(PauseLayer::kTag));
  ASSERT_NE(pause, nullptr);
  pause->OnOk();
  frame();
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(fail(), nullptr) << "no countdown left running over the main menu";
  EXPECT_EQ(win(), nullptr);
  advance(9.0);
  EXPECT_EQ(countTag(CenterLayer::kTag), 1u) << "nothing gave the game up a second time";
  EXPECT_EQ(data()->getFailLv(), 4) << "the menu can still continue into the fail";
}

TEST_F(ResultsTest, EachNewScreenLeavesOneDialogOfEachKind) {
  // Dialogs left in the scene by an earlier screen are replaced, not doubled.
  scene()->add(eng::make<GameWin>(), GameWin::kZOrder, GameWin::kTag);
  scene()->add(eng::make<GameFailLayer>(), GameFailLayer::kZOrder, GameFailLayer::kTag);
  screenInPlay(1, 0);
  EXPECT_EQ(countTag(GameWin::kTag), 1u);
  EXPECT_EQ(countTag(GameFailLayer::kTag), 1u);
  found(screen())->gotoNextLevel();
  frame();
  EXPECT_EQ(countTag(GameWin::kTag), 1u);
  EXPECT_EQ(countTag(GameFailLayer::kTag), 1u);
  EXPECT_EQ(data()->getLevel(), 2);
}

}  // namespace
