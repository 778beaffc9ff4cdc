// The star sprite: colour clamping, the factory's refusal without a picture, the live count and the
// per-frame step with its hop.
#include "engine/assets/texture_cache.h"

#include "tests/board/board_fixture.h"
#include "tests/platform/temp_dir.h"

namespace {

class StarTest : public BoardTest {};

TEST_F(StarTest, FactoryClampsColoursAndShowsTheColoursPicture) {
  struct Case {
    int colour;
    int expected;
    const char* picture;
  };
  // Colours outside 1 to 5 are pulled to the nearer end: 0 and -3 both become 1 and show red,
  // while 9 becomes 5 and shows blue. Row 4 and column 7 differ, so a swapped pair of arguments
  // would be noticed.
  for (const Case& c : {Case{0, 1, "stars/red.png"}, Case{2, 2, "stars/yellow.png"}, Case{3, 3, "stars/purple.png"},
                        Case{4, 4, "stars/green.png"}, Case{9, 5, "stars/blue.png"}, Case{-3, 1, "stars/red.png"}}) {
    auto star = Star::create(c.colour, 4, 7);
    ASSERT_NE(star, nullptr) << c.colour;
    EXPECT_EQ(star->getIndex(), c.expected);
    EXPECT_EQ(star->getResourceName(), c.picture);
    EXPECT_EQ(star->row, 4);
    EXPECT_EQ(star->col, 7);
    EXPECT_TRUE(star->CanClick());
    EXPECT_TRUE(star->isStatic());
    EXPECT_FALSE(star->isHighLight());
  }
}

TEST_F(StarTest, FactoryAnswersNullWithoutThePictureAndCountsLiveStars) {
  // The count is shared by all stars in the process, so the test compares against the value found
  // at the start instead of assuming zero.
  const int before = Star::m_nUseCount;
  {
    auto a = Star::create(1, 0, 0);
    auto b = Star::create(2, 0, 1);
    EXPECT_EQ(Star::m_nUseCount, before + 2);
  }
  EXPECT_EQ(Star::m_nUseCount, before);

  lumo_test::TempDir empty;
  eng::FileUtils::instance().setResourceRoot(empty.path());
  // Pictures cached by earlier tests have to go first; otherwise a star could still find its
  // picture in memory although the new root is empty.
  eng::TextureCache::instance().clear();
  EXPECT_EQ(Star::create(1, 0, 0), nullptr);
  EXPECT_EQ(Star::m_nUseCount, before);  // the refused star is gone again
  eng::TextureCache::instance().clear();
}

TEST_F(StarTest, StepsTwentyFivePixelsPerFrameAndRestsTheStepAfterLanding) {
  auto star = Star::create(1, 0, 0);
  star->setPosition(36.f, 316.f);  // 100 above its cell centre
  star->setDestPos({36.f, 216.f});
  const float dt = 1.f / 60.f;
  for (int i = 1; i <= 3; ++i) {
    // From 316 the three steps reach 291, 266 and 241, all short of the destination at 216.
    star->onUpdate(dt);
    EXPECT_FLOAT_EQ(star->getPositionY(), 316.f - 25.f * static_cast<float>(i));
    EXPECT_FALSE(star->isStatic());
  }
  star->onUpdate(dt);  // lands exactly, still reported as moving
  EXPECT_EQ(star->getPosition(), (eng::Vec2{36.f, 216.f}));
  EXPECT_FALSE(star->isStatic());
  // Rest is recognised by a step that finds the star already at its destination, so a fall of 100
  // pixels takes four moving steps and a fifth to settle.
  star->onUpdate(dt);
  EXPECT_TRUE(star->isStatic());
  EXPECT_EQ(star->getPosition(), (eng::Vec2{36.f, 216.f}));
}

TEST_F(StarTest, BothAxesMoveAtFullSpeedUntilEachIsReached) {
  auto star = Star::create(1, 0, 1);
  star->setPosition(36.f, 266.f);
  star->setDestPos({108.f, 216.f});
  // The step is 25 on each axis separately, not 25 along the diagonal. Here y covers its 50 pixels
  // in two steps, while x goes 36, 61, 86 and is then cut to 108 instead of overshooting to 111.
  star->onUpdate(1.f / 60.f);
  EXPECT_FLOAT_EQ(star->getPositionX(), 61.f);
  EXPECT_FLOAT_EQ(star->getPositionY(), 241.f);
  star->onUpdate(1.f / 60.f);
  EXPECT_FLOAT_EQ(star->getPositionY(), 216.f);
  EXPECT_FLOAT_EQ(star->getPositionX(), 86.f);
  star->onUpdate(1.f / 60.f);
  EXPECT_FLOAT_EQ(star->getPositionX(), 108.f);
}

TEST_F(StarTest, HopRisesToDestinationThenFallsToSourceAndOnlyThenIsTappable) {
  auto star = Star::create(1, 0, 0);
  star->setPosition(36.f, 288.f);  // was in row 1
  star->row = 0;
  star->setDestPos({36.f, 300.f});
  star->setSourPos({36.f, 216.f});
  // The return flag makes the first destination a turning point: on reaching it the star takes the
  // source position as its new destination and clears the flag.
  star->setReturn(true);
  star->SetClick(false);
  star->onUpdate(1.f / 60.f);  // 288 + 25 overshoots 300: stops exactly there and turns
  EXPECT_EQ(star->getPositionY(), 300.f);
  EXPECT_EQ(star->getDestPos(), (eng::Vec2{36.f, 216.f}));
  EXPECT_FALSE(star->getReturn());
  int steps = 0;
  // The fall goes 300, 275, 250, 225, 216 and needs one more step to settle. The limit of 100
  // stops the loop if a star never comes to rest.
  while (!star->isStatic() && steps < 100) {
    EXPECT_FALSE(star->CanClick());
    star->onUpdate(1.f / 60.f);
    ++steps;
  }
  EXPECT_EQ(star->getPosition(), (eng::Vec2{36.f, 216.f}));
  EXPECT_TRUE(star->CanClick());
}

TEST_F(StarTest, SelectedStarKeepsItsFlagWhileResting) {
  auto star = Star::create(1, 2, 2);
  star->setPos({180.f, 360.f});
  star->setReturn(true);
  star->SetClick(false);
  // The star has nowhere to go, so this step completes no hop and leaves both the return flag and
  // the click lock as they were set.
  star->onUpdate(1.f / 60.f);
  EXPECT_TRUE(star->isStatic());
  EXPECT_TRUE(star->getReturn());
  EXPECT_FALSE(star->CanClick());
}

TEST_F(StarTest, SetPosOnRestingStarDoesNotMakeItMove) {
  auto star = Star::create(3, 0, 0);
  star->setPos({400.f, 500.f});
  // A leftover destination would show here as a step of up to 25 pixels per axis away from the new
  // place.
  star->onUpdate(1.f / 60.f);
  EXPECT_EQ(star->getPosition(), (eng::Vec2{400.f, 500.f}));
  EXPECT_TRUE(star->isStatic());
}

}  // namespace
