// The time mode: the 10 s bar, its colours, the two warnings, the shared pause flag and the end of the level
// when the time is up.
#include "tests/screen/screen_fixture.h"

#include <algorithm>

#include "engine/ui/progress_timer.h"
#include "engine/ui/sprite.h"

namespace {

// A time-mode screen that is built but not started: the meter runs only when the test lets it.
class MeterTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    screen = buildScreen(LumoDataMgr::kModeTime);
    ASSERT_NE(screen, nullptr);
    meter = screen->getTimeMeter();
    ASSERT_NE(meter, nullptr);
  }
  void startCountdown() {
    meter->setIsInGame(true);
    meter->setPause(false);
  }
  LumoLayer* screen = nullptr;
  TimeMeter* meter = nullptr;
};

TEST_F(MeterTest, IsBuiltPausedAtTheTopOfTheBoard) {
  EXPECT_TRUE(meter->getPause());
  EXPECT_TRUE(eng::settings().getBool(TimeMeter::kPauseKey));
  EXPECT_FALSE(meter->getIsInGame());
  ASSERT_NE(meter->elapsedBar, nullptr);
  EXPECT_EQ(meter->getChildByTag(TimeMeter::kElapsedBarTag), static_cast<eng::Node*>(meter->elapsedBar));
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  EXPECT_EQ(meter->elapsedBar->getPosition(), (eng::Vec2{vis.width / 2.f, vis.height - 363.f}));
  ASSERT_NE(meter->greenBar, nullptr);
  EXPECT_EQ(meter->greenBar->getOpacity(), 255);
  EXPECT_EQ(meter->yellowBar->getOpacity(), 0);
  EXPECT_EQ(meter->redBar->getOpacity(), 0);
  advance(2.0);
  EXPECT_EQ(meter->getPercentage(), 0.f) << "not in play: the bar stays put";
  meter->setIsInGame(true);
  advance(1.0);
  EXPECT_EQ(meter->getPercentage(), 0.f) << "in play but the shared flag says paused";
}

TEST_F(MeterTest, FillsInTenSecondsAndSetsTimeOver) {
  startCountdown();
  int frameOfFull = -1;
  for (int f = 1; f <= 700 && frameOfFull < 0; ++f) {
    frame();
    if (data()->getTimeIsOver()) frameOfFull = f;
  }
  EXPECT_NEAR(frameOfFull, 600, 1);
  EXPECT_EQ(meter->getPercentage(), 100.f);
  advance(1.0);
  EXPECT_EQ(meter->getPercentage(), 100.f) << "the tick stops when full";
}

struct ColourCase {
  int percent;
  std::uint8_t green, yellow, red;
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << "percent=" << c.percent; }

class BarColourTest : public MeterTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(BarColourTest, ShowsTheColourOfItsShare) {
  const ColourCase c = GetParam();
  startCountdown();
  ASSERT_TRUE(runUntil([&] { return meter->getPercentage() >= c.percent; }, 1200));
  // Hold the bar there and let the colour step catch up.
  eng::settings().setBool(TimeMeter::kPauseKey, true);
  advance(0.3);
  EXPECT_EQ(meter->getPercentage(), static_cast<float>(c.percent));
  EXPECT_EQ(meter->greenBar->getOpacity(), c.green);
  EXPECT_EQ(meter->yellowBar->getOpacity(), c.yellow);
  EXPECT_EQ(meter->redBar->getOpacity(), c.red);
}

INSTANTIATE_TEST_SUITE_P(Shares, BarColourTest,
                         ::testing::Values(ColourCase{5, 255, 0, 0}, ColourCase{19, 255, 0, 0},
                                           ColourCase{20, 0, 255, 0}, ColourCase{69, 0, 255, 0},
                                           ColourCase{70, 0, 0, 255}, ColourCase{100, 0, 0, 255}));

TEST_F(MeterTest, ClearingTheStoredFlagResumesTheMeter) {
  startCountdown();
  ASSERT_TRUE(runUntil([&] { return meter->getPercentage() >= 50.f; }, 700));
  screen->OnPause(nullptr);  // the pause button
  EXPECT_TRUE(eng::settings().getBool(TimeMeter::kPauseKey));
  advance(3.0);
  EXPECT_EQ(meter->getPercentage(), 50.f) << "held at 50 % while paused";
  EXPECT_EQ(meter->yellowBar->getOpacity(), 255);
  EXPECT_TRUE(heard("effect sounds/click.mp3"));
  lumo_clock::SetPaused(false);  // what the pause dialog's resume does, with no meter at hand
  advance(1.0);
  EXPECT_NEAR(meter->getPercentage(), 60.f, 1.f) << "play resumes from 50 %";
}

// Both warnings are the same nameless picture on the screen: the first (7 blinks in 5 s) at 20 %, the second
// (9 blinks in 3 s) at 70 %, each once.
TEST_F(MeterTest, EachWarningShowsOnceAtItsShare) {
  startCountdown();
  struct Shown {
    const eng::Sprite* pic;
    int firstFrame;
    int lastFrame;
  };
  std::vector<Shown> shown;
  std::vector<eng::Sprite*> before;
  for (int f = 1; f <= 15 * 60; ++f) {
    frame();
    const std::vector<eng::Sprite*> now = picturesIn(screen, "ui_cat/Warning.png");
    for (eng::Sprite* p : now) {
      if (std::find(before.begin(), before.end(), p) == before.end()) {
        shown.push_back({p, f, f});
        EXPECT_TRUE(p->getName().empty()) << "found by its picture, like every picture made in code";
      } else {
        for (Shown& s : shown) {
          if (s.pic == p) s.lastFrame = f;
        }
      }
    }
    before = now;
  }
  ASSERT_EQ(shown.size(), 2u) << "each warning shows once";
  EXPECT_NEAR(shown[0].firstFrame, 126, 2) << "0.1 s after the bar reaches 20 %";
  EXPECT_NEAR(shown[1].firstFrame, 426, 2) << "0.1 s after the bar reaches 70 %";
  EXPECT_NEAR(shown[0].lastFrame - shown[0].firstFrame, 300, 2) << "the first warning lasts 5 s";
  EXPECT_NEAR(shown[1].lastFrame - shown[1].firstFrame, 180, 2) << "the second lasts 3 s";
}

// The whole path: the clock waits for the board, runs 10 s and then the level ends through the board.
TEST_F(ScreenTest, TimeLevelEndsWhenTheBarIsFull) {
  eng::settings().setBool(TimeMeter::kPauseKey, true);  // left over from an earlier run
  LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeTime);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->getTimeMeter(), nullptr);
  Lumo* board = screen->getBoard();
  ASSERT_NE(board, nullptr);
  bool movedEarly = false;
  const bool ready = runUntil(
      [&] {
        movedEarly = movedEarly || screen->getTimeMeter()->getPercentage() > 0.f;
        return board->isReady();
      },
      40 * 60);
  ASSERT_TRUE(ready);
  EXPECT_FALSE(movedEarly) << "the clock starts only when the board accepts taps";
  ASSERT_TRUE(runUntil([&] { return data()->getTimeIsOver(); }, 11 * 60));
  ASSERT_NE(board->GetCurState(), nullptr);
  const int frameOver = static_cast<int>(eng::Director::instance().getFrameCount());
  ASSERT_TRUE(runUntil([&] { return found(board->GetCurState())->GetStatus() == 3; }, 6))
      << "the level ends within 0.1 s";
  EXPECT_LE(static_cast<int>(eng::Director::instance().getFrameCount()) - frameOver, 6);
}

}  // namespace
