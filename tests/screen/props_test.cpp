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
    screen->getBoard()->placeStarsFromText(lumo_test::sameRows("1111122222"));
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
  screen->OnUsebreak(screen->getHammerButton());
  EXPECT_TRUE(heard("effect sounds/e_clickpop.mp3"));
  EXPECT_EQ(status(screen), kHammerArmed);
  EXPECT_EQ(data()->getCurMoney(), 5) << "paid when the hammer hits";
  EXPECT_TRUE(screen->getTipText()->isVisible());
  EXPECT_EQ(screen->getTipText()->getString(), getGameStringData()->GetData(140));
  EXPECT_FALSE(screen->getIdleAnim()->isVisible());
  EXPECT_TRUE(screen->getHammerAnim()->isVisible());

  // A second press disarms it and brings the idle character back.
  screen->OnUsebreak(screen->getHammerButton());
  EXPECT_EQ(status(screen), kRunning);
  EXPECT_FALSE(screen->getTipText()->isVisible());
  EXPECT_EQ(screen->getTipText()->getString(), "");
  EXPECT_TRUE(screen->getIdleAnim()->isVisible());
  EXPECT_FALSE(screen->getHammerAnim()->isVisible());
}

TEST_F(PropsTest, HammerWithoutCountOrCoinsIsRefused) {
  data()->setHammerCount(0);
  data()->setCurMoney(4);
  LumoLayer* screen = playingScreen();
  screen->OnUsebreak(screen->getHammerButton());
  EXPECT_EQ(status(screen), kRunning);
  EXPECT_FALSE(screen->getTipText()->isVisible());
  EXPECT_EQ(data()->getCurMoney(), 4);
  EXPECT_TRUE(screen->getIdleAnim()->isVisible());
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
  screen->OnUsenell(screen->getResetButton());
  EXPECT_EQ(data()->getResetCount(), c.countAfter);
  EXPECT_EQ(data()->getCurMoney(), c.coinsAfter);
  EXPECT_EQ(textOf(screen->getCoinText()), c.coinText);
  EXPECT_EQ(screen->getTipText()->isVisible(), c.hint);
  if (c.hint) {
    EXPECT_EQ(screen->getTipText()->getString(), getGameStringData()->GetData(142));
  }
  if (c.count > 0) {
    EXPECT_EQ(textOf(screen->getResetCountLabel()), std::to_string(c.countAfter));
  }
  advance(1.05);
  EXPECT_FALSE(screen->getTipText()->isVisible()) << "the hint shows for 1 s";
}

INSTANTIATE_TEST_SUITE_P(Prices, ResetButtonTest,
                         ::testing::Values(ResetCase{2, 0, 1, 0, true, "0"},
                                           ResetCase{0, 12, 0, 7, true, "7"},
                                           ResetCase{0, 4, 0, 4, false, "4"}));

TEST_F(PropsTest, ColourChoiceKeepsOnlyTheChosenColour) {
  LumoLayer* screen = playingScreen();
  screen->starButtonSwitch(true);
  for (eng::Button* b : screen->getColourButtons()) EXPECT_TRUE(b->isVisible());

  screen->starButtonCallback(screen->getColourButtons()[2]);
  EXPECT_EQ(screen->ChosenColour(), 3);
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(screen->getColourButtons()[c - 1]->isVisible(), c == 3);
    EXPECT_EQ(screen->getColourMarkers()[c - 1]->isVisible(), c == 3);
  }

  // The chosen colour tapped again: all five again, none chosen.
  screen->starButtonCallback(screen->getColourButtons()[2]);
  EXPECT_EQ(screen->ChosenColour(), -1);
  for (int c = 1; c <= 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(screen->getColourButtons()[c - 1]->isVisible());
    EXPECT_FALSE(screen->getColourMarkers()[c - 1]->isVisible());
  }
}

// The character animations: the hammer's plays once at normal speed and then lays the hammer picture at
// its place; the brush's two play at 1.2 times speed, after which the brush figure bobs around (300, 680).
TEST_F(PropsTest, PropAnimationsEndInTheirRestingPictures) {
  data()->setHammerCount(1);
  data()->setChangeColorCount(1);
  LumoLayer* screen = playingScreen();
  ASSERT_NE(screen->getIdleAnim(), nullptr);
  ASSERT_NE(screen->getBrushFigure(), nullptr);

  screen->OnUsebreak(screen->getHammerButton());
  ASSERT_NE(screen->getHammerTool(), nullptr);
  EXPECT_FALSE(screen->getHammerTool()->isVisible()) << "hidden until the animation ends";
  EXPECT_EQ(screen->getHammerTool()->getPosition(), (eng::Vec2{478.f, 950.f}));
  EXPECT_FLOAT_EQ(screen->getHammerTool()->getScale(), 0.45f);
  int idleBack = runFramesUntil([&] { return screen->getIdleAnim()->isVisible(); }, 120);
  EXPECT_NEAR(idleBack, 48, 2) << "48 timeline frames at normal speed";
  EXPECT_TRUE(screen->getHammerTool()->isVisible());
  EXPECT_FALSE(screen->getHammerAnim()->isVisible());
  screen->OnUsebreak(screen->getHammerButton());  // disarm
  ASSERT_EQ(status(screen), kRunning);

  screen->OnUsechange(screen->getBrushButton());
  EXPECT_FALSE(screen->getIdleAnim()->isVisible());
  EXPECT_TRUE(screen->getBrushAnim()->isVisible());
  EXPECT_TRUE(screen->getBrushFigure()->isVisible());
  idleBack = runFramesUntil([&] { return screen->getIdleAnim()->isVisible(); }, 120);
  EXPECT_NEAR(idleBack, 40, 2) << "48 timeline frames at 1.2 times speed";
  EXPECT_FALSE(screen->getBrushAnim()->isVisible());
  // The figure's own timeline (24 frames) ended at frame 20; the bob started then: up to 685 in 0.5 s,
  // down to 675 in 1 s, back to 680 in 0.5 s.
  advance((20 + 30 - idleBack) / 60.0);
  EXPECT_NEAR(screen->getBrushFigure()->getPositionY(), 685.f, 0.5f);
  advance(1.0);
  EXPECT_NEAR(screen->getBrushFigure()->getPositionY(), 675.f, 0.5f);
  advance(0.5);
  EXPECT_NEAR(screen->getBrushFigure()->getPositionY(), 680.f, 0.5f);
  EXPECT_FLOAT_EQ(screen->getBrushFigure()->getPositionX(), 300.f);
}

TEST_F(PropsTest, StopPropPulsesShrinksHammerAndBrushOnly) {
  LumoLayer* screen = playingScreen();
  screen->getHammerButton()->setScale(1.2f);
  screen->getBrushButton()->setScale(1.2f);
  screen->getResetButton()->setScale(1.2f);
  screen->StopPropPulses();
  advance(0.35);
  EXPECT_FLOAT_EQ(screen->getHammerButton()->getScale(), 0.8f);
  EXPECT_FLOAT_EQ(screen->getBrushButton()->getScale(), 0.8f);
  EXPECT_FLOAT_EQ(screen->getResetButton()->getScale(), 1.2f);
}

}  // namespace
