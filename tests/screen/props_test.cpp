// The prop buttons on the screen's side: prices, refusals, hints, arming and cancelling, the brush's colour
// choice.
#include "tests/screen/screen_fixture.h"

#include <functional>

namespace {

constexpr int kRunning = 1;
constexpr int kHammerArmed = 4;

// A classic screen whose board is in play on a fixed board.
class PropsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  }
  LumoLayer* playingScreen() {
    LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
    // Two colour blocks: the left half red, the right half blue.
    std::string text;
    for (int r = 0; r < 10; ++r) text += "1111122222";
    screen->getBoard()->placeStarsFromText(text);
    screen->SwitchControl(true);
    return screen;
  }
  static int status(LumoLayer* s) { return s->GetCurStaus() ? s->GetCurStaus()->GetStatus() : -1; }
  // Frames run until `done` holds (at most `limit`; -1 when it never does).
  int runFramesUntil(const std::function<bool()>& done, int limit) {
    for (int f = 1; f <= limit; ++f) {
      frame();
      if (done()) return f;
    }
    return -1;
  }
};

TEST_F(PropsTest, HammerIsArmedForCoinsButNotCharged) {
  data()->setHammerCount(0);
  data()->setCurMoney(5);
  LumoLayer* screen = playingScreen();
  ASSERT_EQ(status(screen), kRunning);
  screen->OnUsebreak(screen->hammerButton);
  EXPECT_TRUE(heard("effect sounds/e_clickpop.mp3"));
  EXPECT_EQ(status(screen), kHammerArmed);
  EXPECT_EQ(data()->getCurMoney(), 5) << "paid when the hammer hits";
  EXPECT_TRUE(screen->tipText->isVisible());
  EXPECT_EQ(screen->tipText->getString(), getGameStringData()->GetData(140));
  EXPECT_FALSE(screen->idleAnim->isVisible());
  EXPECT_TRUE(screen->hammerAnim->isVisible());

  // A second press disarms it and brings the idle character back.
  screen->OnUsebreak(screen->hammerButton);
  EXPECT_EQ(status(screen), kRunning);
  EXPECT_FALSE(screen->tipText->isVisible());
  EXPECT_EQ(screen->tipText->getString(), "");
  EXPECT_TRUE(screen->idleAnim->isVisible());
  EXPECT_FALSE(screen->hammerAnim->isVisible());
}

TEST_F(PropsTest, HammerWithoutCountOrCoinsIsRefused) {
  data()->setHammerCount(0);
  data()->setCurMoney(4);
  LumoLayer* screen = playingScreen();
  screen->OnUsebreak(screen->hammerButton);
  EXPECT_EQ(status(screen), kRunning);
  EXPECT_FALSE(screen->tipText->isVisible());
  EXPECT_EQ(data()->getCurMoney(), 4);
  EXPECT_TRUE(screen->idleAnim->isVisible());
}

struct ResetCase {
  int count, coins;
  int countAfter, coinsAfter;
  bool hint;
  const char* coinText;
};
void PrintTo(const ResetCase& c, std::ostream* os) { *os << "count=" << c.count << " coins=" << c.coins; }

class ResetButtonTest : public PropsTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetButtonTest, ChargesAtThePress) {
  const ResetCase c = GetParam();
  data()->setResetCount(c.count);
  data()->setCurMoney(c.coins);
  LumoLayer* screen = playingScreen();
  screen->OnUsenell(screen->resetButton);
  EXPECT_EQ(data()->getResetCount(), c.countAfter);
  EXPECT_EQ(data()->getCurMoney(), c.coinsAfter);
  EXPECT_EQ(textOf(screen->coinText), c.coinText);
  EXPECT_EQ(screen->tipText->isVisible(), c.hint);
  if (c.hint) {
    EXPECT_EQ(screen->tipText->getString(), getGameStringData()->GetData(142));
  }
  if (c.count > 0) {
    EXPECT_EQ(textOf(screen->resetCountLabel), std::to_string(c.countAfter));
  }
  advance(1.05);
  EXPECT_FALSE(screen->tipText->isVisible()) << "the hint shows for 1 s";
}

INSTANTIATE_TEST_SUITE_P(Prices, ResetButtonTest,
                         ::testing::Values(ResetCase{2, 0, 1, 0, true, "0"},
                                           ResetCase{0, 12, 0, 7, true, "7"},
                                           ResetCase{0, 4, 0, 4, false, "4"}));

TEST_F(PropsTest, ColourChoiceKeepsOnlyTheChosenColour) {
  LumoLayer* screen = playingScreen();
  screen->starButtonSwitch(true);
  for (eng::Button* b : screen->colourButtons) EXPECT_TRUE(b->isVisible());

  screen->starButtonCallback(screen->colourButtons[2]);
  EXPECT_EQ(screen->chosenColour, 3);
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(screen->colourButtons[c - 1]->isVisible(), c == 3);
    EXPECT_EQ(screen->colourMarkers[c - 1]->isVisible(), c == 3);
  }

  // The chosen colour tapped again: all five again, none chosen.
  screen->starButtonCallback(screen->colourButtons[2]);
  EXPECT_EQ(screen->chosenColour, -1);
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(screen->colourButtons[c - 1]->isVisible());
    EXPECT_FALSE(screen->colourMarkers[c - 1]->isVisible());
  }
}

// The character animations: the hammer's plays once at normal speed and then lays the hammer picture at
// its place; the brush's two play at 1.2 times speed, after which the brush figure bobs around (300, 680).
TEST_F(PropsTest, PropAnimationsEndInTheirRestingPictures) {
  data()->setHammerCount(1);
  data()->setChangeColorCount(1);
  LumoLayer* screen = playingScreen();
  ASSERT_NE(screen->idleAnim, nullptr);
  ASSERT_NE(screen->brushFigure, nullptr);

  screen->OnUsebreak(screen->hammerButton);
  ASSERT_NE(screen->hammerTool, nullptr);
  EXPECT_FALSE(screen->hammerTool->isVisible()) << "hidden until the animation ends";
  EXPECT_EQ(screen->hammerTool->getPosition(), (eng::Vec2{478.f, 950.f}));
  EXPECT_FLOAT_EQ(screen->hammerTool->getScale(), 0.45f);
  int idleBack = runFramesUntil([&] { return screen->idleAnim->isVisible(); }, 120);
  EXPECT_NEAR(idleBack, 48, 2) << "48 timeline frames at normal speed";
  EXPECT_TRUE(screen->hammerTool->isVisible());
  EXPECT_FALSE(screen->hammerAnim->isVisible());
  screen->OnUsebreak(screen->hammerButton);  // disarm
  ASSERT_EQ(status(screen), kRunning);

  screen->OnUsechange(screen->brushButton);
  EXPECT_FALSE(screen->idleAnim->isVisible());
  EXPECT_TRUE(screen->brushAnim->isVisible());
  EXPECT_TRUE(screen->brushFigure->isVisible());
  idleBack = runFramesUntil([&] { return screen->idleAnim->isVisible(); }, 120);
  EXPECT_NEAR(idleBack, 40, 2) << "48 timeline frames at 1.2 times speed";
  EXPECT_FALSE(screen->brushAnim->isVisible());
  // The figure's own timeline (24 frames) ended at frame 20; the bob started then: up to 685 in 0.5 s,
  // down to 675 in 1 s, back to 680 in 0.5 s.
  advance((20 + 30 - idleBack) / 60.0);
  EXPECT_NEAR(screen->brushFigure->getPositionY(), 685.f, 0.5f);
  advance(1.0);
  EXPECT_NEAR(screen->brushFigure->getPositionY(), 675.f, 0.5f);
  advance(0.5);
  EXPECT_NEAR(screen->brushFigure->getPositionY(), 680.f, 0.5f);
  EXPECT_FLOAT_EQ(screen->brushFigure->getPositionX(), 300.f);
}

TEST_F(PropsTest, StopPropPulsesShrinksHammerAndBrushOnly) {
  LumoLayer* screen = playingScreen();
  screen->hammerButton->setScale(1.2f);
  screen->brushButton->setScale(1.2f);
  screen->resetButton->setScale(1.2f);
  screen->StopPropPulses();
  advance(0.35);
  EXPECT_FLOAT_EQ(screen->hammerButton->getScale(), 0.8f);
  EXPECT_FLOAT_EQ(screen->brushButton->getScale(), 0.8f);
  EXPECT_FLOAT_EQ(screen->resetButton->getScale(), 1.2f);
}

}  // namespace
