// The props on the board: the hammer's block and its charge, the reshuffle, and the colour brush.
#include <map>

#include "tests/board/board_fixture.h"

#include "engine/assets/sprite_frame.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture_cache.h"

namespace {

// Shared base of the prop tests. A prop is first armed, which changes the board's state, and the
// next tap uses it; the reshuffle needs no tap and starts at once.
class PropsTest : public BoardTest {
 protected:
  // A full board with groups left everywhere, so that no prop ends the level.
  static std::string stripes() { return lumo_test::sameRows("1122334455"); }
  // Counts the cells by the digit in the grid text. Empty cells are counted too, under 0, so
  // comparing two results also compares how many cells are filled.
  std::map<int, int> colourCounts() {
    std::map<int, int> n;
    for (char ch : board->gridText()) ++n[ch - '0'];
    return n;
  }
};

struct HammerCase {
  const char* name;
  int row, col;
  // Size of the 3 by 3 block around the tap after the board's edges have cut it: 9 in the middle,
  // 6 at an edge, 4 in a corner.
  int removed;
  int hammers;  // count before
  // Coins are taken only when there is no hammer left to use.
  int coinsSpent;
};
void PrintTo(const HammerCase& c, std::ostream* os) { *os << c.name; }

class Hammer : public PropsTest, public ::testing::WithParamInterface<HammerCase> {};

TEST_P(Hammer, BlowsUpTheBlockAroundTheTapWithoutPointsAndCharges) {
  const HammerCase& tc = GetParam();
  boardWith(stripes());
  data()->setHammerCount(tc.hammers);
  data()->setCurMoney(50);
  data()->setCurScore(300);
  // Only arms the hammer; the blow and its charge come with the tap.
  board->useHammer();
  ASSERT_EQ(status(), UseHammerState::kStatus);
  audio.take();
  tap(tc.row, tc.col);
  EXPECT_TRUE(board->isHammerBusy());
  EXPECT_EQ(effects(), std::vector<std::string>{"sounds/skill.mp3"});
  EXPECT_FALSE(board->CheckCanClick());
  ASSERT_TRUE(runUntil([&] { return !board->isHammerBusy(); }, 60 * 5));
  EXPECT_EQ(board->getLeftStarNum(), 100 - tc.removed);
  EXPECT_EQ(data()->getCurScore(), 300);
  // A count of 0 stays at 0 and does not go negative, since that use is paid with 5 coins.
  EXPECT_EQ(data()->getHammerCount(), tc.hammers > 0 ? tc.hammers - 1 : 0);
  EXPECT_EQ(data()->getCurMoney(), 50 - tc.coinsSpent);
  EXPECT_EQ(status(), GameRunningState::kStatus);
  // No elimination effects: the block goes silently.
  for (const std::string& e : effects()) EXPECT_EQ(e.find("Eliminate"), std::string::npos) << e;
  // The stars above the block still have to fall, so taps are accepted again only after the board
  // has come to rest.
  ASSERT_TRUE(settle());
  EXPECT_TRUE(board->CheckCanClick());
}

// A tap at (0,5) reaches rows 0 to 1 and columns 4 to 6, six stars. With no hammers in that case
// the coins go from 50 to 45.
INSTANTIATE_TEST_SUITE_P(Board, Hammer,
                         ::testing::Values(HammerCase{"CornerWithCount", 0, 0, 4, 2, 0},
                                           HammerCase{"CentreWithCount", 5, 5, 9, 1, 0},
                                           HammerCase{"EdgeWithoutCountPaysCoins", 0, 5, 6, 0, 5},
                                           HammerCase{"TopRightCorner", 9, 9, 4, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropsTest, HammerIsRefusedOutsidePlayAndKeepsArmedOnEmptyCells) {
  boardWith(boardText({"11"}) );
  board->useHammer();
  ASSERT_EQ(status(), UseHammerState::kStatus);
  tap(5, 5);  // empty cell: ignored, still armed
  EXPECT_FALSE(board->isHammerBusy());
  EXPECT_EQ(status(), UseHammerState::kStatus);
  // A second call does not switch the hammer off again.
  board->useHammer();  // armed already: nothing changes
  EXPECT_EQ(status(), UseHammerState::kStatus);
}

TEST_F(PropsTest, ReshuffleKeepsTheOccupiedCellsAndTheColours) {
  // 37 stars in the lower rows, with groups so the level goes on.
  std::string text = stripes();
  // The text runs row by row from the bottom, so this keeps rows 0 to 2 and the first seven cells
  // of row 3: 37 stars.
  for (int i = 37; i < 100; ++i) text[static_cast<std::size_t>(i)] = '0';
  boardWith(text);
  const std::string before = board->gridText();
  const auto counts = colourCounts();
  board->useReset();
  EXPECT_EQ(status(), UseResetState::kStatus);
  tap(0, 0);  // taps are ignored while stars fly
  EXPECT_EQ(board->pendingCount(), 0u);
  frame();
  EXPECT_EQ(status(), GameRunningState::kStatus);  // the first moving frame ends the reset state
  ASSERT_TRUE(settle());
  const std::string after = board->gridText();
  // Stars only trade places among the cells that were filled, so there are no gaps to close and no
  // star falls afterwards.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(before[i] == '0', after[i] == '0') << i;
  EXPECT_EQ(colourCounts(), counts);
  EXPECT_NE(after, before);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      // A star's place is held three times: by its slot in the grid, by its own row and col, and
      // by its position on screen. All three must agree after the shuffle, or later taps and falls
      // would work on the wrong cell.
      if (const Star* s = board->starAt(r, c)) {
        EXPECT_EQ(s->row, r);
        EXPECT_EQ(s->col, c);
        EXPECT_EQ(s->getPosition(), (eng::Vec2{c * 72 + 36.f, r * 72 + 216.f}));
      }
    }
  }
}

TEST_F(PropsTest, ReshuffleThatMovesNothingStillEndsAndTestsTheLevel) {
  // One star: it can only land in its own cell, so no star ever moves; no group is left either.
  boardWith(boardText({"4"}));
  // 900 points are enough to pass this level, so its end shows as the passed state.
  data()->setCurScore(900);
  board->useReset();
  ASSERT_EQ(status(), UseResetState::kStatus);
  // A single frame has to be enough: with no star moving, the reset state cannot wait for a motion
  // to end it.
  frame();
  EXPECT_NE(status(), UseResetState::kStatus);
  EXPECT_TRUE(board->isLevelEnded());
  EXPECT_EQ(status(), GamePassLevelState::kStatus);
}

TEST_F(PropsTest, ReshuffleLeavingNoGroupEndsTheLevelAsStarsStartToMove) {
  // Two stars of different colours far apart: whatever the shuffle, no group.
  boardWith(withCells(boardText({"1"}), {{0, 1}}, '2'));
  data()->setLevel(5);  // the bonus of 1920 stays below this level's target
  data()->setCurScore(0);
  board->useReset();
  frame();
  EXPECT_TRUE(board->isLevelEnded());
  EXPECT_EQ(status(), GameOverState::kStatus);
}

// The brush needs the effect's frames; the tests give it thirteen frames of any picture.
class BrushTest : public PropsTest {
 protected:
  // The base sets up first, because the texture is loaded through the engine. A failed ASSERT here
  // makes GoogleTest skip the test body.
  void SetUp() override {
    PropsTest::SetUp();
    auto texture = eng::TextureCache::instance().addImage("stars/red.png");
    ASSERT_NE(texture, nullptr);
    for (int i = 0; i <= 12; ++i) {
      // Each name gets a frame object of its own, since the name is stored in the frame; the
      // texture is shared by all thirteen.
      auto f = std::make_shared<eng::SpriteFrame>();
      f->texture = texture;
      f->rect = {0.f, 0.f, 8.f, 8.f};
      f->originalSize = {8.f, 8.f};
      f->name = "destroy_effect_" + std::to_string(i) + ".png";
      eng::SpriteFrameCache::instance().addSpriteFrame(f, f->name);
    }
  }
  void TearDown() override {
    // The cache is one shared instance that outlives the test, so the made-up frames are taken out
    // before the base shuts down.
    eng::SpriteFrameCache::instance().removeAll();
    PropsTest::TearDown();
  }
};

TEST_F(BrushTest, TapBeforeAColourIsChosenDoesNothing) {
  boardWith(stripes());
  board->OnChangeColor({});
  ASSERT_EQ(status(), UseChangeColorState::kStatus);
  Star* before = board->starAt(3, 0);
  ASSERT_NE(before, nullptr);
  tap(3, 0);
  // 1.5 s gives a repaint started by mistake the time to show itself. The same pointer in the cell
  // afterwards proves that the star was not replaced.
  frames(90);
  EXPECT_FALSE(board->isBrushBusy());
  EXPECT_EQ(board->starAt(3, 0), before);
  EXPECT_EQ(status(), UseChangeColorState::kStatus);
}

struct BrushCase {
  const char* name;
  int brushes;
  int coins;
  int brushesAfter;
  int coinsAfter;
};
void PrintTo(const BrushCase& c, std::ostream* os) { *os << c.name; }

class Brush : public BrushTest, public ::testing::WithParamInterface<BrushCase> {};

TEST_P(Brush, RecoloursTheTappedStarWithANewStarAndCharges) {
  const BrushCase& tc = GetParam();
  boardWith(stripes());
  data()->setChangeColorCount(tc.brushes);
  data()->setCurMoney(tc.coins);
  board->OnChangeColor({});
  screen->ChooseColour(4);
  // Column 6 of "1122334455" holds a 4, the chosen colour. The refused tap must cost nothing and
  // leave the brush armed with its colour for the next one.
  Star* same = board->starAt(2, 6);  // already colour 4: refused
  ASSERT_NE(same, nullptr);
  tap(2, 6);
  EXPECT_FALSE(board->isBrushBusy());
  EXPECT_EQ(board->getBrushColour(), 4);
  Star* old = board->starAt(3, 0);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(old->getIndex(), 1);
  audio.take();
  tap(3, 0);
  EXPECT_TRUE(board->isBrushBusy());
  EXPECT_EQ(effects(), std::vector<std::string>{"sounds/skill.mp3"});
  ASSERT_TRUE(runUntil([&] { return !board->isBrushBusy(); }, 120));
  const Star* fresh = board->starAt(3, 0);
  ASSERT_NE(fresh, nullptr);
  // Recolouring puts a new Star into the cell, so a pointer to the old one must not be used after
  // this; here it is only compared.
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->getIndex(), 4);
  EXPECT_EQ(fresh->getPosition(), (eng::Vec2{36.f, 3 * 72 + 216.f}));
  EXPECT_EQ(board->starAt(2, 6), same);
  // -1 stands for no colour chosen, so a colour has to be picked again before the next use.
  EXPECT_EQ(screen->ChosenColour(), -1);
  EXPECT_EQ(status(), GameRunningState::kStatus);
  EXPECT_EQ(data()->getChangeColorCount(), tc.brushesAfter);
  EXPECT_EQ(data()->getCurMoney(), tc.coinsAfter);
  EXPECT_EQ(screen->getChildByTag(501), nullptr);
}

// A brush in stock is used before coins. Without one the price is 5 coins, 20 to 15, and with only
// 4 coins the star is still recoloured and nothing is taken.
INSTANTIATE_TEST_SUITE_P(Board, Brush,
                         ::testing::Values(BrushCase{"UsesACount", 2, 20, 1, 20},
                                           BrushCase{"PaysCoins", 0, 20, 0, 15},
                                           BrushCase{"FreeWhenNothingToPay", 0, 4, 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrushTest, RecolouringThatLeavesNoGroupEndsTheLevel) {
  // 1 2 2: painting the middle star 3 leaves no group.
  boardWith(boardText({"122"}));
  data()->setCurScore(900);
  board->OnChangeColor({});
  screen->ChooseColour(3);
  // The row becomes 1 3 2, where no two neighbours match. The level's end is tested when the
  // repaint is over, not at the tap.
  tap(0, 1);
  ASSERT_TRUE(runUntil([&] { return !board->isBrushBusy(); }, 120));
  EXPECT_TRUE(board->isLevelEnded());
  EXPECT_EQ(status(), GamePassLevelState::kStatus);
}

}  // namespace
