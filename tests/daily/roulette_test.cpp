// The lucky wheel: once-a-day spin, the weighted draw, the prizes, the spin's timing and the message.
#include <array>
#include <cmath>
#include <cstdlib>

#include "Classes/Menus/RouletteLayer.h"
#include "engine/ui/label.h"
#include "tests/daily/daily_fixture.h"
#include "tests/support/commit_points.h"

namespace {

// The prizes by sector: coins, hammers, resets, brushes, message text.
struct Prize {
  // The first four are amounts added to the player's counters; `text` is an id in the game's
  // string data, resolved by RouletteTest::text().
  int coins, hammers, resets, brushes, text;
};
// Indexed by sector. Sectors 1 to 3 are the big prizes that the draw mostly turns into sector 0,
// the plain 10 coins.
constexpr Prize kPrizes[8] = {{10, 0, 0, 0, 184}, {100, 10, 10, 10, 185}, {200, 0, 0, 0, 186}, {50, 5, 5, 5, 187},
                              {50, 0, 0, 0, 188}, {0, 0, 20, 0, 189},     {0, 0, 0, 20, 190},  {0, 20, 0, 0, 191}};

// The draw as the rules state it, written out here independently: seed with the time, sector from the
// first number, jitter from the second, a third number keeps a big prize three times in ten.
struct Draw {
  // The jitter is a number of degrees from 0 to 44, less than the 45 degrees of a sector, so it
  // cannot push the disk into the next one.
  int sector, jitter;
};
// Reseeds the process-wide drand48 generator and uses up two or three numbers. Code that needs the
// stream from its start has to seed again after calling this.
Draw expectedDraw(std::int64_t seconds) {
  srand48(static_cast<long>(seconds));
  // The two declarators are evaluated left to right, so `a` is surely the first number and `b` the
  // second.
  const long a = lrand48(), b = lrand48();
  Draw d{static_cast<int>(a % 8), static_cast<int>(b % 45)};
  // The third number is taken for sectors 1 to 3 alone, thanks to the short circuit. Divided by
  // 2^31 it becomes a percentage: 75 keeps the sector, while 70 or 40 turns it into 0. The jitter
  // stays as drawn.
  if (d.sector >= 1 && d.sector <= 3 && !(static_cast<float>(lrand48()) / 2147483648.0f * 100.f > 70.f)) d.sector = 0;
  return d;
}

// 8.6 seconds from the tap to the grant. The tests probe both sides of it: nothing is granted at
// 8.5 s, and the prize is there at 8.65 s.
constexpr double kSpin = 0.5 + 8.0 + 0.1;

}  // namespace

// Drives the wheel through its buttons on a scene with a probe menu and a timer layer. A usual
// test stores an earlier spin day, opens the wheel, moves the clock to a second with a known draw,
// and spins; expectedDraw and kPrizes then say what must have changed.
class RouletteTest : public DailyTest {
 protected:
  void SetUp() override {
    DailyTest::SetUp();
    menu = addMenu();
    // The prize message depends on this layer; WithoutTheTimerLayerThePrizeComesWithoutMessage
    // removes it again to show that the prize does not.
    addTimerLayer();
  }
  RouletteLayer* openWheel() {
    return scene()->add(eng::make<RouletteLayer>(false), CenterLayer::kAwardZ, RouletteLayer::kTag);
  }
  std::string text(int id) { return getGameStringData()->GetData(id); }
  // Moves the clock forward within today to an instant whose draw lands on `sector`; answers the draw.
  Draw seekSector(int sector) {
    // At 12:00:00 this takes off 43200 s and gives midnight. The search then ends at 23:53:20,
    // which leaves 400 s for a spin to finish before the day changes.
    const std::int64_t dayStart = clock.epochSeconds() - clock.localTime().hour * 3600;
    for (std::int64_t t = clock.epochSeconds(); t < dayStart + 86000; ++t) {
      const Draw d = expectedDraw(t);
      if (d.sector == sector) {
        // Sets the clock to the very start of second `t`, so a tap that follows at once still
        // falls in the second that seeds the draw.
        clock.set({t, 0});
        return d;
      }
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty draw is returned.
    ADD_FAILURE() << "no instant today draws sector " << sector;
    return {};
  }
  // Taps the spin button and runs the spin out; answers the draw that the tap's second gives.
  Draw spin(RouletteLayer* wheel) {
    // The tap is delivered within the same clock second, which seeds the draw.
    const Draw d = expectedDraw(clock.epochSeconds());
    // expectedDraw has just used the shared generator, which does no harm because the tap seeds it
    // afresh from the clock.
    tap(wheel->getSpinButton());
    advance(kSpin + 0.05);
    return d;
  }
  // The state of a wheel whose spin is available: string 192 and a visible, enabled spin button.
  void expectReady(RouletteLayer* wheel) {
    EXPECT_EQ(wheel->getStatusLabel()->getString(), text(192));
    EXPECT_TRUE(wheel->getSpinButton()->isVisible());
    EXPECT_TRUE(wheel->getSpinButton()->isEnabled());
  }
  // The state once today's spin is used, reached after a spin or straight on opening: string 193,
  // the spin button hidden as well as disabled, and the wheel free to be closed.
  void expectDone(RouletteLayer* wheel) {
    EXPECT_EQ(wheel->getStatusLabel()->getString(), text(193));
    EXPECT_FALSE(wheel->getSpinButton()->isVisible());
    EXPECT_FALSE(wheel->getSpinButton()->isEnabled());
    EXPECT_TRUE(wheel->getCloseButton()->isEnabled());
  }
  struct Counts {
    int coins, hammers, resets, brushes;
  };
  // The order follows the fields of Counts, with brushes read from the change-colour counter. The
  // result is a copy, so a snapshot taken before a spin can be compared with one taken after it.
  Counts counts() {
    return {data()->getCurMoney(), data()->getHammerCount(), data()->getResetCount(), data()->getChangeColorCount()};
  }
  // Today's spin is free, and the player owns 5 coins, 1 hammer, 2 resets and 3 brushes.
  void ownedBeforeAFreeSpin() {
    // The four amounts differ from each other, so a prize credited to the wrong counter cannot
    // pass by chance.
    data()->setLastRouletterDay(today() - 1);
    data()->setCurMoney(5);
    data()->setHammerCount(1);
    data()->setResetCount(2);
    data()->setChangeColorCount(3);
  }

  ProbeMenu* menu = nullptr;
};

TEST_F(RouletteTest, PartsStandWhereTheWheelNeedsThem) {
  RouletteLayer* wheel = openWheel();
  eng::Node* inner = wheel->getChildByTag(RouletteLayer::kInnerTag);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->getLocalZOrder(), 1);
  // Expected place of one picture: position and local z order, both relative to the wheel's inner
  // node.
  struct Part {
    const char* picture;
    float x, y;
    int z;
  };
  const Part kParts[] = {{"ui_cat/back_1.png", 360, 640, 0}, {"ui_cat/luopan.png", 360, 690, 2},
                         {"ui_cat/lian.png", 360, 1280, 5},  {"ui_cat/xzhaodd.png", 450, 270, 3},
                         {"ui_cat/zhizheng.png", 360, 1000, 3}};
  for (const Part& p : kParts) {
    auto found = spritesOf(inner, p.picture);
    // Exactly one match is required before found[0] is read, so a missing or doubled part fails
    // here by name.
    ASSERT_EQ(found.size(), 1u) << p.picture;
    EXPECT_EQ(found[0]->getPosition().x, p.x) << p.picture;
    EXPECT_EQ(found[0]->getPosition().y, p.y) << p.picture;
    EXPECT_EQ(found[0]->getLocalZOrder(), p.z) << p.picture;
  }
  // With the anchor at the top edge and y at 1280, the picture hangs down from that height.
  EXPECT_EQ(spritesOf(inner, "ui_cat/lian.png")[0]->getAnchorPoint().y, 1.f);
  EXPECT_FLOAT_EQ(spritesOf(inner, "ui_cat/xzhaodd.png")[0]->getScale(), 1.1f);
  EXPECT_EQ(wheel->getSpinButton()->getPosition().x, 355.f);
  EXPECT_EQ(wheel->getSpinButton()->getPosition().y, 690.f);
  EXPECT_EQ(wheel->getCloseButton()->getPosition().x, 690.f);
  EXPECT_EQ(wheel->getCloseButton()->getPosition().y, 1170.f);
  eng::Label* label = wheel->getStatusLabel();
  EXPECT_EQ(label->getSystemFontSize(), 25.f);
  // Anchored at its right edge on x 720, so a longer text grows to the left.
  EXPECT_EQ(label->getAnchorPoint().x, 1.f);
  EXPECT_EQ(label->getPosition().x, 720.f);
  EXPECT_FALSE(menu->enabled) << "the wheel disables the menu while it is open";
}

TEST_F(RouletteTest, AnimatedPartsLoopTheirTimelines) {
  RouletteLayer* wheel = openWheel();
  eng::Node* sign = wheel->findByName("diaopai_root");
  eng::Node* bear = wheel->findByName("bearhappy_root");
  eng::Node* poses = wheel->findByName("bearhappy_bob");
  ASSERT_NE(sign, nullptr);
  ASSERT_NE(bear, nullptr);
  ASSERT_NE(poses, nullptr);
  const eng::Vec2 placed = bear->getPosition();
  EXPECT_EQ(sign->getPosition().x, 490.f);
  EXPECT_EQ(sign->getPosition().y, 1170.f);
  EXPECT_EQ(bear->getLocalZOrder(), 10);
  // Answers the index of the one visible child, or -1 when none or several are visible; the count
  // tells those cases from a proper single pose.
  auto shownPose = [](eng::Node* root) {
    int shown = -1, count = 0;
    for (std::size_t i = 0; i < root->getChildren().size(); ++i)
      if (root->getChildren()[i]->isVisible()) shown = static_cast<int>(i), ++count;
    return count == 1 ? shown : -1;
  };
  std::array<bool, 4> seen{};
  for (int f = 0; f < 200; ++f) {
    frame();
    const int pose = shownPose(poses);
    // Must stop the test here, because a pose of -1 would index outside `seen` on the next line.
    ASSERT_GE(pose, 0) << "exactly one pose of the bear at a time";
    seen[pose] = true;
    // Compared on each of the 200 frames, as a timeline that animated the root would overwrite the
    // position given by the wheel.
    ASSERT_EQ(bear->getPosition(), placed) << "the bob must not move the bear away from where the wheel put it";
  }
  EXPECT_EQ(seen, (std::array<bool, 4>{true, true, true, true})) << "the bear goes through every pose and loops";
  ASSERT_FALSE(poses->getChildren().empty());
  EXPECT_TRUE(found(dynamic_cast<eng::Sprite*>(poses->getChildren()[0]))->getSpriteFrame() != nullptr)
      << "the bear's frames come from its atlas even before the loading screen has run";
}

TEST_F(RouletteTest, FreeSpinGrantsTheDrawnPrizeAfterTheDiskStops) {
  data()->setLastRouletterDay(today() - 1);
  RouletteLayer* wheel = openWheel();
  expectReady(wheel);
  const Counts before = counts();
  // The second is noted before the tap, since the clock may move on while the test runs. Computing
  // the draw afterwards is fine because expectedDraw seeds for itself.
  const std::int64_t second = clock.epochSeconds();
  tap(wheel->getSpinButton());
  const Draw d = expectedDraw(second);
  // The day is stored before the prize is granted, so from this moment the spin counts as used.
  EXPECT_EQ(data()->getLastRouletterDay(), today()) << "stored as the spin starts";
  EXPECT_TRUE(bridgeSaw("AddData 4"));
  EXPECT_TRUE(bridgeSaw("AddData 28")) << "the first free spin is reported";
  EXPECT_TRUE(eng::settings().getBool("FirstRunRouletter", false));

  // 8.5 s into the spin both buttons are still locked and the coins unchanged; another 0.15 s
  // passes the end.
  advance(kSpin - 0.1);
  EXPECT_FALSE(wheel->getCloseButton()->isEnabled()) << "the wheel cannot be closed while it turns";
  EXPECT_FALSE(wheel->getSpinButton()->isEnabled());
  EXPECT_EQ(counts().coins, before.coins) << "nothing granted before the disk stops";
  advance(0.15);
  expectDone(wheel);
  const Prize& p = kPrizes[d.sector];
  const Counts after = counts();
  EXPECT_EQ(after.coins - before.coins, p.coins);
  EXPECT_EQ(after.hammers - before.hammers, p.hammers);
  EXPECT_EQ(after.resets - before.resets, p.resets);
  EXPECT_EQ(after.brushes - before.brushes, p.brushes);
  // 1800 degrees are five full turns. Sector 3 with jitter 10 ends at 135 + 1800 + 10 = 1945. A
  // big prize turned into sector 0 has to show sector 0 as well.
  EXPECT_FLOAT_EQ(wheel->getDisk()->getRotation(), d.sector * 45.f + 1800.f + d.jitter)
      << "the disk ends with sector " << d.sector << " under the pointer";
}

TEST_F(RouletteTest, PrizeMessageShowsAndGoes) {
  data()->setLastRouletterDay(today() - 1);
  RouletteLayer* wheel = openWheel();
  // Sector 4 is never changed by the third number, and its message is string 188.
  const Draw d = seekSector(4);
  spin(wheel);
  eng::Node* tip = scene()->getChildByTag(RouletteLayer::kTipTag);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->getLocalZOrder(), 100);
  ASSERT_EQ(tip->getChildrenCount(), 1u);
  auto* words = dynamic_cast<eng::Label*>(tip->getChildren()[0]);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->getString(), text(kPrizes[d.sector].text));
  EXPECT_EQ(words->getColor().r, 255);
  EXPECT_EQ(words->getColor().g, 0);
  // The message lives 0.7 + 1.0 + 0.7 = 2.4 s. It must still be there after 2.2 s and be gone
  // after 2.5 s.
  advance(0.7 + 1.0 + 0.7 - 0.2);
  EXPECT_EQ(scene()->getChildByTag(RouletteLayer::kTipTag), tip) << "still fading out";
  advance(0.3);
  EXPECT_EQ(scene()->getChildByTag(RouletteLayer::kTipTag), nullptr);
}

TEST_F(RouletteTest, WithoutTheTimerLayerThePrizeComesWithoutMessage) {
  // Takes out the timer layer that SetUp added; the spin must still pay its 10 coins, with no
  // message node in the scene.
  found(scene()->getChildByTag(TimerLayer::kTag))->removeFromParent();
  frame();
  data()->setLastRouletterDay(today() - 1);
  RouletteLayer* wheel = openWheel();
  seekSector(0);
  spin(wheel);
  EXPECT_EQ(data()->getCurMoney(), 10);
  EXPECT_EQ(scene()->getChildByTag(RouletteLayer::kTipTag), nullptr);
}

class RoulettePrizeTest : public RouletteTest, public ::testing::WithParamInterface<int> {};

TEST_P(RoulettePrizeTest, SectorGrantsItsPrize) {
  const int sector = GetParam();
  // The stored day has to be set before the wheel opens, because opening already chooses between
  // the ready and the done state.
  ownedBeforeAFreeSpin();
  RouletteLayer* wheel = openWheel();
  seekSector(sector);
  spin(wheel);
  const Prize& p = kPrizes[sector];
  const Counts c = counts();
  EXPECT_EQ(c.coins, 5 + p.coins);
  EXPECT_EQ(c.hammers, 1 + p.hammers);
  EXPECT_EQ(c.resets, 2 + p.resets);
  EXPECT_EQ(c.brushes, 3 + p.brushes);
  // Stored through, not only in memory.
  EXPECT_EQ(eng::settings().getInt("cur_money", -1), 5 + p.coins);
}

// Sector 1 (the jackpot: coins and every prop at once) and sector 5 (resets only) matter most; the rest
// follow the same path.
INSTANTIATE_TEST_SUITE_P(Sectors, RoulettePrizeTest, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7));

// The app killed as the jackpot (coins and every prop) is granted: the prize is kept whole or not at all.
TEST_F(RouletteTest, AKillAsTheJackpotLandsKeepsThePrizeWhole) {
  ownedBeforeAFreeSpin();
  RouletteLayer* wheel = openWheel();
  seekSector(1);
  // Taps directly instead of calling spin(), which would run past the grant before the commits
  // could be watched.
  tap(wheel->getSpinButton());
  advance(kSpin - 0.5);  // the disk still settles
  ASSERT_EQ(data()->getCurMoney(), 5) << "nothing granted yet";
  // Attached 8.1 s into the spin, after the spin day was stored, so the watch is on the grant
  // itself, which falls within the next 0.6 s.
  lumo_test::CommitPointStore* points = lumo_test::watchCommits(store);
  advance(0.6);
  const Prize& jackpot = kPrizes[1];
  ASSERT_EQ(data()->getCurMoney(), 5 + jackpot.coins);
  for (const lumo_test::Profile& p : points->points()) {
    // The coins decide which side a commit is on: with 105 coins the props must read 11, 12 and
    // 13, otherwise still 1, 2 and 3.
    const bool granted = lumo_test::intIn(p, "cur_money") == 5 + jackpot.coins;
    EXPECT_EQ(lumo_test::intIn(p, "hammer_count"), granted ? 1 + jackpot.hammers : 1);
    EXPECT_EQ(lumo_test::intIn(p, "item_reset_count"), granted ? 2 + jackpot.resets : 2);
    EXPECT_EQ(lumo_test::intIn(p, "change_color_count"), granted ? 3 + jackpot.brushes : 3);
  }
}

TEST_F(RouletteTest, SecondTapOnTheSameDayDoesNothing) {
  data()->setLastRouletterDay(today() - 1);
  RouletteLayer* wheel = openWheel();
  spin(wheel);
  const Counts c = counts();
  expectDone(wheel);
  tap(wheel->getSpinButton());  // hidden: the tap finds nothing
  // Goes straight to the handler without a button, so the handler has to notice for itself that
  // today's spin is used.
  wheel->runRouletteLayer(nullptr);
  // Waits out a full spin's time, so a spin started by mistake would have reached its grant before
  // the coins are compared.
  advance(kSpin + 0.1);
  EXPECT_EQ(counts().coins, c.coins);
  EXPECT_EQ(wheel->getDisk()->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(bridgeCount("AddData 28"), 1);

  // A fresh wheel has no memory of the first one; it opens as done because the stored day equals
  // today.
  RouletteLayer* later = openWheel();
  expectDone(later);
}

TEST_F(RouletteTest, ClockBackAcrossNewYearSkipsTodayAndFreesTomorrow) {
  // Day 364 is stored while the clock says day 2. The wheel opens ready because the days differ,
  // but the tap just stores 2 and starts no turn; on day 3 the stored day is the one before, and
  // the spin runs.
  data()->setLastRouletterDay(364);
  setDayOfYear(2027, 2);
  RouletteLayer* wheel = openWheel();
  expectReady(wheel);
  tap(wheel->getSpinButton());
  EXPECT_EQ(data()->getLastRouletterDay(), 2);
  // No running action on the disk tells a refused spin from one that has not paid yet.
  EXPECT_EQ(wheel->getDisk()->getNumberOfRunningActions(), 0u) << "no spin today";
  advance(kSpin + 0.1);
  EXPECT_EQ(data()->getCurMoney(), 0);

  wheel->closeRouletteUI(nullptr);
  setDayOfYear(2027, 3);
  RouletteLayer* tomorrow = openWheel();
  expectReady(tomorrow);
  spin(tomorrow);
  expectDone(tomorrow);
  EXPECT_EQ(data()->getLastRouletterDay(), 3);
}

TEST_F(RouletteTest, NothingStoredOnFirstOfJanuaryOpensDone) {
  setDate(2026, 1, 1);
  // An unset spin day reads as 0, which is also 1 January's day of the year, so the day counts as
  // used. A day later today is 1 and the spin is free, as the next test shows.
  expectDone(openWheel());
}

TEST_F(RouletteTest, NothingStoredOnALaterDayGivesAFreeSpin) {
  setDate(2026, 1, 2);
  RouletteLayer* wheel = openWheel();
  expectReady(wheel);
  spin(wheel);
  expectDone(wheel);
  EXPECT_GT(counts().coins + counts().hammers + counts().resets + counts().brushes, 0);
}

TEST_F(RouletteTest, ClosingReenablesTheMenu) {
  RouletteLayer* wheel = openWheel();
  EXPECT_FALSE(menu->enabled);
  // Closed without a spin: the menu that the wheel switched off must be usable again and the wheel
  // gone from the scene.
  tap(wheel->getCloseButton());
  EXPECT_TRUE(menu->enabled);
  EXPECT_EQ(scene()->getChildByTag(RouletteLayer::kTag), nullptr);
}

// Over the spins of many different seconds, the draw matches the weights exactly within a 5-sigma band
// of the binomial spread (a false alarm about once in 1.7 million runs per sector).
TEST(RouletteDraw, SectorsFollowTheirWeights) {
  constexpr int kSpins = 200000;
  // Each sector is drawn 10 times in 80. Sectors 1 to 3 keep 3 of their 10, and the other 3 * 7 =
  // 21 go to sector 0, making 31; the eight shares add up to 80 / 80.
  const double expected[8] = {31 / 80.0, 3 / 80.0, 3 / 80.0, 3 / 80.0, 10 / 80.0, 10 / 80.0, 10 / 80.0, 10 / 80.0};
  std::array<int, 8> hits{};
  std::array<int, 45> jitters{};
  for (int i = 0; i < kSpins; ++i) {
    // Seeds afresh for each draw, as the game does with the clock, using instants 7 s apart. The
    // seeds are fixed, so repeated runs count the same hits.
    srand48(1798000000L + i * 7L);
    int j = -1;
    const int s = RouletteLayer::DrawSector(&j);
    // The range checks are fatal because `s` and `j` index the arrays below; starting `j` at -1
    // exposes a draw that never sets it.
    ASSERT_GE(s, 0);
    ASSERT_LT(s, 8);
    ASSERT_GE(j, 0);
    ASSERT_LT(j, 45);
    ++hits[s];
    ++jitters[j];
  }
  for (int s = 0; s < 8; ++s) {
    const double p = expected[s];
    // For a share of 0.125 sigma is about 0.00074, so the measured share may differ by some
    // 0.0037.
    const double sigma = std::sqrt(p * (1 - p) / kSpins);
    EXPECT_NEAR(hits[s] / double(kSpins), p, 5 * sigma) << "sector " << s;
  }
  // About 4444 hits are expected for each of the 45 values, so even a single missing one means
  // that the range is wrong.
  for (int j = 0; j < 45; ++j) EXPECT_GT(jitters[j], 0) << "every jitter occurs";
}

// The game's draw is the one written out above, number for number.
TEST(RouletteDraw, DrawUsesTheNumbersInOrder) {
  for (std::int64_t t = 1798000000; t < 1798000000 + 500; ++t) {
    const Draw want = expectedDraw(t);
    // expectedDraw has used up numbers from the shared generator, and DrawSector draws from
    // wherever it stands, so the same seed has to be set again.
    srand48(static_cast<long>(t));
    int j = -1;
    EXPECT_EQ(RouletteLayer::DrawSector(&j), want.sector) << t;
    EXPECT_EQ(j, want.jitter) << t;
  }
}
