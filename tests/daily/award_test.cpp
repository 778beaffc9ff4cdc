// The sign-in calendar's ladder, its stamps and chest, and the free-coin gift.
#include <set>

#include "Classes/Menus/AwardLayer.h"
#include "Classes/Menus/DailyAwardLayer.h"
#include "engine/ui/label.h"
#include "tests/daily/daily_fixture.h"
#include "tests/support/commit_points.h"

namespace {

// stampedDays passes this to spritesOf, which matches the picture name exactly and looks at direct
// children of the panel.
const char* const kStamp = "ui_cat/lingfquguo.png";
// Where the seven day pictures stand on the panel.
const eng::Vec2 kDayAt[7] = {{75, 440}, {215, 440}, {355, 440}, {495, 440}, {110, 240}, {285, 240}, {460, 240}};

// The day under a stamp or chest at `p`, or -1. The chest stands 3 left of and 10 above its day, and the
// stamp of an opened chest where the chest stood.
int dayAt(eng::Vec2 p) {
  // Exact float comparison works because positions and offsets are small whole numbers. A chest
  // for day 2 stands at (355 - 3, 440 + 10) = (352, 450) and answers 2; a position that fits
  // neither form answers -1.
  for (int c = 0; c < 7; ++c) {
    if (p.x == kDayAt[c].x && p.y == kDayAt[c].y) return c;
    if (p.x == kDayAt[c].x - 3 && p.y == kDayAt[c].y + 10) return c;
  }
  return -1;
}

}  // namespace

// Helpers that read the calendar back through picture positions: dayAt turns a position into a day
// 0 to 6, and stampedDays and chestDay build on it. signIn runs one whole visit and can be called
// day after day on the same profile, since it reports the coins gained and not the balance.
class AwardTest : public DailyTest {
 protected:
  AwardLayer* openCalendar() {
    return scene()->add(eng::make<AwardLayer>(), CenterLayer::kAwardZ, AwardLayer::kTag);
  }
  // An unrecognised position puts -1 in the set, which daysBefore never contains, so a misplaced
  // stamp fails the comparison. Two stamps on one day merge into one entry.
  static std::set<int> stampedDays(const AwardLayer* cal) {
    std::set<int> days;
    for (eng::Sprite* s : spritesOf(cal->getPanel(), kStamp)) {
      EXPECT_FLOAT_EQ(s->getScale(), 0.6f);
      days.insert(dayAt(s->getPosition()));
    }
    return days;
  }
  // Answers -1 without a chest, and also for a chest standing at a position that belongs to no
  // day.
  static int chestDay(const AwardLayer* cal) {
    return cal->getChest() ? dayAt(cal->getChest()->getPosition()) : -1;
  }
  // The set 0 to n - 1: daysBefore(3) is {0, 1, 2}, and daysBefore(0) is empty, as at the start of
  // a week.
  static std::set<int> daysBefore(int n) {
    std::set<int> s;
    for (int c = 0; c < n; ++c) s.insert(c);
    return s;
  }
  // Opens today's calendar, checks it offers day `expected` with the days before stamped, opens the
  // chest and waits for the calendar to close; answers the coins gained.
  int signIn(int expected) {
    const int before = data()->getCurMoney();
    AwardLayer* cal = openCalendar();
    // Chest and stamps are compared before the tap, because opening the chest adds today's stamp.
    EXPECT_EQ(chestDay(cal), expected);
    EXPECT_EQ(stampedDays(cal), daysBefore(expected));
    tap(cal->getChest());
    advance(AwardLayer::kCloseDelay + 0.05);
    // Looked up by tag and not through `cal`, since the layer should have left the scene by now.
    EXPECT_EQ(scene()->getChildByTag(AwardLayer::kTag), nullptr) << "the calendar closes itself";
    return data()->getCurMoney() - before;
  }
};

TEST_F(AwardTest, DayPicturesStandInTwoRows) {
  AwardLayer* cal = openCalendar();
  for (int c = 0; c < 7; ++c) {
    // The pictures are numbered from 1 and the days from 0, so day 0 uses b1.png.
    const std::string name = "ui_cat/b" + std::to_string(c + 1) + ".png";
    auto pics = spritesOf(cal->getPanel(), name);
    ASSERT_EQ(pics.size(), 1u) << name;
    EXPECT_EQ(pics[0]->getPosition().x, kDayAt[c].x) << name;
    EXPECT_EQ(pics[0]->getPosition().y, kDayAt[c].y) << name;
  }
}

TEST_F(AwardTest, SevenConsecutiveDaysClimbTheLadderThenStartAgain) {
  addMenu();
  // Written out as numbers instead of read from AwardLayer::kLadder, so a changed reward in the
  // game shows up here. The steps add up to the 385 checked below.
  const int kLadder[7] = {10, 15, 25, 40, 60, 85, 150};
  int total = 0;
  for (int i = 0; i < 7; ++i) {
    // Days 40 to 46 of the year. Nothing is stored at first, so day 40 begins at step 0; after
    // that each sign-in finds yesterday's day stored and moves up one step.
    setDayOfYear(2026, 40 + i);
    const int gained = signIn(i);
    EXPECT_EQ(gained, kLadder[i]) << "day " << i;
    total += gained;
    EXPECT_EQ(data()->GetDayAwawd(), 40 + i);
    EXPECT_EQ(data()->GetDayAwawd1(), i);
  }
  EXPECT_EQ(total, 385);
  EXPECT_EQ(data()->getCurMoney(), 385);
  EXPECT_EQ(bridgeCount("AddData 3"), 7);

  // Day 47 follows day 46, but the stored index is 6, the last step, so the ladder wraps to 0
  // instead of climbing.
  setDayOfYear(2026, 47);
  EXPECT_EQ(signIn(0), 10) << "the eighth day starts a new week with nothing stamped";
}

// One stored state, the day it is opened on and what the calendar must show. If today is last + 1
// the chest moves to index + 1, wrapping after 6; if today equals last there is no chest and days
// 0 to index are stamped; otherwise the ladder restarts at 0.
struct LadderCase {
  const char* name;
  int last, index;  // stored sign-in day and ladder index (nothing stored: 0, 0)
  int year, today;  // day of the year of the opening
  int chest;        // day offered, -1 for none
  int stampedUpTo;  // days 0 .. stampedUpTo - 1 carry a stamp
  int reward;       // coins of the chest (0 without one)
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures; without
// it the struct would appear as raw bytes.
void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

class AwardLadderTest : public AwardTest, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(AwardLadderTest, OffersTheRightDay) {
  const LadderCase& c = GetParam();
  addMenu();
  data()->SetDayAwawd(c.last);
  data()->SetDayAwawd1(c.index);
  setDayOfYear(c.year, c.today);
  // Confirms that the date built by setDayOfYear really falls on the wanted day of the year before
  // the calendar is judged by it.
  ASSERT_EQ(today(), c.today);
  AwardLayer* cal = openCalendar();
  EXPECT_EQ(chestDay(cal), c.chest);
  EXPECT_EQ(stampedDays(cal), daysBefore(c.stampedUpTo));
  // A case without a chest ends here: there is nothing to tap, and its reward column is not read.
  if (c.chest < 0) return;
  tap(cal->getChest());
  EXPECT_EQ(data()->getCurMoney(), c.reward);
  EXPECT_EQ(data()->GetDayAwawd(), c.today);
  EXPECT_EQ(data()->GetDayAwawd1(), c.chest);
  // Read straight after the tap, while the calendar is still waiting out its close delay and its
  // panel can be inspected.
  EXPECT_EQ(stampedDays(cal), daysBefore(c.chest + 1)) << "the opened chest gets its stamp";
}

// An empty profile reads as day 0, index 0, which gives the NothingStored cases their values: on 1
// January today is also 0, so the day counts as signed; on 2 January today is 0 + 1, so step 1
// with 15 coins is offered; on day 57 the ladder starts at 0. The lambda makes each name a test
// name suffix, so names must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Days, AwardLadderTest,
    ::testing::Values(LadderCase{"NextDay", 100, 3, 2026, 101, 4, 4, 60},
                      LadderCase{"AfterTheSeventh", 100, 6, 2026, 101, 0, 0, 10},
                      LadderCase{"SkippedOneDay", 100, 3, 2026, 102, 0, 0, 10},
                      LadderCase{"SkippedMany", 100, 5, 2026, 200, 0, 0, 10},
                      LadderCase{"AlreadySignedToday", 100, 3, 2026, 100, -1, 4, 0},
                      LadderCase{"AlreadySignedFirstDay", 100, 0, 2026, 100, -1, 1, 0},
                      LadderCase{"NewYearAfterThirtyFirst", 364, 2, 2026, 0, 0, 0, 10},
                      LadderCase{"NothingStoredFirstOfJanuary", 0, 0, 2026, 0, -1, 1, 0},
                      LadderCase{"NothingStoredSecondOfJanuary", 0, 0, 2026, 1, 1, 1, 15},
                      LadderCase{"NothingStoredLaterDay", 0, 0, 2026, 57, 0, 0, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AwardTest, ThirtyFirstDecemberToFirstJanuaryRestarts) {
  addMenu();
  // In 2025 these dates are days 363 and 364 of the year, so the second sign-in climbs to step 1.
  // 1 January is day 0, not 365, and does not count as the next day.
  setDate(2025, 12, 30);
  EXPECT_EQ(signIn(0), 10);
  setDate(2025, 12, 31);
  EXPECT_EQ(signIn(1), 15);
  setDate(2026, 1, 1);
  EXPECT_EQ(signIn(0), 10) << "day 0 follows day 364: the ladder restarts";
}

TEST_F(AwardTest, ReopeningOnASignedDayShowsStampsAndNoChest) {
  addMenu();
  data()->SetDayAwawd(20);
  data()->SetDayAwawd1(1);
  setDayOfYear(2026, 21);
  // Stored day 20 with index 1 and today 21 lead to step 2, worth 25 coins. signIn also closes
  // this first calendar, so the one opened next is read from the stored state.
  EXPECT_EQ(signIn(2), 25);
  AwardLayer* again = openCalendar();
  EXPECT_EQ(again->getChest(), nullptr);
  EXPECT_EQ(stampedDays(again), daysBefore(3)) << "stamps up to and including today";
}

TEST_F(AwardTest, ClosingWithoutTheChestChangesNothing) {
  ProbeMenu* menu = addMenu();
  data()->SetDayAwawd(20);
  data()->SetDayAwawd1(1);
  setDayOfYear(2026, 21);
  AwardLayer* cal = openCalendar();
  EXPECT_FALSE(menu->enabled) << "the calendar disables the menu while it is open";
  // The close button leaves the chest untouched, so the stored day 20 and index 1 must survive,
  // and reopening on day 21 offers day 2 again.
  tap(findButton(cal, "ui_cat/btn_close.png"));
  EXPECT_TRUE(menu->enabled);
  EXPECT_EQ(scene()->getChildByTag(AwardLayer::kTag), nullptr);
  EXPECT_EQ(data()->getCurMoney(), 0);
  EXPECT_EQ(data()->GetDayAwawd(), 20);
  EXPECT_EQ(data()->GetDayAwawd1(), 1);
  EXPECT_EQ(chestDay(openCalendar()), 2) << "the same chest is offered again";
}

TEST_F(AwardTest, ChestGrantsOnceAndClosesAfterOneSecond) {
  ProbeMenu* menu = addMenu();
  setDayOfYear(2026, 30);
  AwardLayer* cal = openCalendar();
  eng::MenuItemImage* chest = cal->getChest();
  ASSERT_NE(chest, nullptr);
  tap(chest);
  EXPECT_FALSE(chest->isEnabled());
  tap(chest);
  // Calls the handler directly, past the disabled button, so the handler itself has to refuse a
  // second grant.
  cal->onChestClicked(chest);
  EXPECT_EQ(data()->getCurMoney(), 10) << "a second tap grants nothing";
  EXPECT_EQ(bridgeCount("AddData 3"), 1);
  EXPECT_TRUE(data()->getIsSendData()) << "the bridge had the method, so the events will be sent";

  // 0.9 s after the taps the calendar must still stand; the next step brings it to 1.1 s, past the
  // delay, and the menu must be switched on again.
  advance(AwardLayer::kCloseDelay - 0.1);
  EXPECT_EQ(scene()->getChildByTag(AwardLayer::kTag), cal) << "still open just before 1.0 s";
  EXPECT_FALSE(menu->enabled);
  advance(0.2);
  EXPECT_EQ(scene()->getChildByTag(AwardLayer::kTag), nullptr);
  EXPECT_TRUE(menu->enabled);
}

// The app killed while the chest opens: every profile the kill can leave has the day's coins and the
// day's mark together or neither (the mark alone loses the coins; the coins alone pay the day twice).
TEST_F(AwardTest, AKillWhileTheChestOpensKeepsItsCoinsAndItsDayTogether) {
  setDayOfYear(2026, 30);
  data()->SetDayAwawd(29);
  data()->SetDayAwawd1(2);  // three days in a row: today is the fourth
  data()->setCurMoney(7);
  AwardLayer* cal = openCalendar();
  // Watching starts once the profile is prepared. A state from the preparation, such as day 29
  // with 0 coins, would match neither pair accepted below.
  lumo_test::CommitPointStore* points = lumo_test::watchCommits(store);
  tap(cal->getChest());
  advance(AwardLayer::kCloseDelay + 0.1);
  // The fourth step pays 40, so the balance goes from 7 to 47.
  const int paid = 7 + AwardLayer::kLadder[3];
  ASSERT_EQ(data()->getCurMoney(), paid);
  for (const lumo_test::Profile& p : points->points()) {
    const int coins = lumo_test::intIn(p, "cur_money");
    const int day = lumo_test::intIn(p, "day_award_id");
    EXPECT_TRUE((coins == 7 && day == 29) || (coins == paid && day == 30)) << "coins " << coins << ", day " << day;
    // The step is a third value that must change in the same commit: 3 alongside day 30, and 2
    // alongside day 29.
    EXPECT_EQ(lumo_test::intIn(p, "day_award_id1"), day == 30 ? 3 : 2) << "the ladder's step goes with its day";
  }
}

TEST_F(AwardTest, WorksWithoutAMenu) {
  // No addMenu here: opening and closing both have to cope with a scene that has no menu to
  // switch.
  setDayOfYear(2026, 30);
  AwardLayer* cal = openCalendar();
  tap(cal->getChest());
  advance(1.1);
  EXPECT_EQ(data()->getCurMoney(), 10);
  EXPECT_EQ(scene()->getChildByTag(AwardLayer::kTag), nullptr);
}

// ---- the free-coin gift ------------------------------------------------------------------------

class GiftTest : public DailyTest {
 protected:
  DailyAwardLayer* openGift(ProbeMenu* menu) {
    DailyAwardLayer* gift = scene()->add(eng::make<DailyAwardLayer>(), DailyAwardLayer::kZOrder, DailyAwardLayer::kTag);
    gift->SetOutLayer(menu);
    // The helper switches the menu off itself, so a menu found enabled after the gift is taken was
    // switched on by the gift.
    menu->SwitchControl(false);
    return gift;
  }
  // The coin is a direct child of the menu, not of the gift, and so can outlive the gift layer.
  // Null means that no coin is flying.
  static eng::Sprite* flyingCoin(const ProbeMenu* menu) {
    auto coins = spritesOf(menu, "ui_cat/icon_coin_1.png");
    return coins.empty() ? nullptr : coins[0];
  }
};

TEST_F(GiftTest, GrantsTenAtOnceAndTheCoinFliesToTheBalance) {
  ProbeMenu* menu = addMenu();
  data()->SetDayAwawd(today());  // signed in already: no calendar follows
  DailyAwardLayer* gift = openGift(menu);
  auto* get = gift->findAs<eng::Button>("get");
  ASSERT_NE(get, nullptr);
  auto* offer = gift->findAs<eng::Text>("offer");
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->getString(), "Take 10 free coins");
  EXPECT_FALSE(data()->IsShowDaily());

  tap(get);
  EXPECT_TRUE(data()->IsShowDaily());
  EXPECT_EQ(data()->getCurMoney(), 10) << "granted when the gift is taken";
  EXPECT_TRUE(menu->enabled);
  EXPECT_EQ(scene()->getChildByTag(DailyAwardLayer::kTag), nullptr) << "the gift goes at once";
  eng::Sprite* coin = flyingCoin(menu);
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->getLocalZOrder(), 10);

  // At 0.4 s the same sprite is still under way, strictly between x 360 and 640; by 0.55 s it must
  // be gone, with the balance unchanged.
  advance(0.4);
  ASSERT_EQ(flyingCoin(menu), coin);
  EXPECT_GT(coin->getPositionX(), 360.f);
  EXPECT_LT(coin->getPositionX(), 640.f);
  advance(0.15);
  EXPECT_EQ(data()->getCurMoney(), 10) << "the landing is only a picture";
  EXPECT_EQ(flyingCoin(menu), nullptr);
  // Waits until about 1.05 s after the tap, longer than the 0.7 s in which
  // CalendarFollowsWhenNotSignedIn sees the calendar appear.
  advance(0.5);
  EXPECT_EQ(scene()->getChildByTag(AwardLayer::kTag), nullptr) << "already signed in: no calendar";
}

// The app killed while the gift is taken: its coins and the day's marker survive together or not at all.
TEST_F(GiftTest, AKillWhileTheGiftIsTakenKeepsItsCoinsAndItsMarkerTogether) {
  ProbeMenu* menu = addMenu();
  data()->SetDayAwawd(today());
  data()->setCurMoney(7);
  DailyAwardLayer* gift = openGift(menu);
  lumo_test::CommitPointStore* points = lumo_test::watchCommits(store);
  tap(gift->findByName("get"));
  advance(1.0);
  ASSERT_EQ(data()->getCurMoney(), 17);
  // The marker holds the day of the month, 10 on 10 March, while the sign-in day is a day of the
  // year. This local hides the fixture's today(), which answers the latter.
  const int today = clock.localTime().mday;
  for (const lumo_test::Profile& p : points->points()) {
    const int coins = lumo_test::intIn(p, "cur_money");
    const int marked = lumo_test::intIn(p, "day_id_111");
    // Comparing the two conditions accepts both or neither: 17 coins with the marker, or another
    // balance without it.
    EXPECT_EQ(coins == 17, marked == today) << "coins " << coins << ", marked on day " << marked;
  }
}

TEST_F(GiftTest, CalendarFollowsWhenNotSignedIn) {
  ProbeMenu* menu = addMenu();
  data()->SetDayAwawd(today() - 1);
  DailyAwardLayer* gift = openGift(menu);
  tap(gift->findByName("get"));
  advance(0.5 + 0.2);
  eng::Node* cal = scene()->getChildByTag(AwardLayer::kTag);
  // The cast gives null for a missing node as well as for one of another type, so this covers both
  // before `cal` is used.
  ASSERT_NE(dynamic_cast<AwardLayer*>(cal), nullptr);
  EXPECT_EQ(cal->getLocalZOrder(), CenterLayer::kSignInZ);
  // The calendar has opened but its chest is untouched, so the balance holds just the gift's 10
  // coins.
  EXPECT_EQ(data()->getCurMoney(), 10);
}

TEST_F(GiftTest, TwinklesAreNotDoubledOnReentry) {
  ProbeMenu* menu = addMenu();
  DailyAwardLayer* gift = openGift(menu);
  EXPECT_EQ(spritesOf(gift, "ui_cat/zhuanshi_xing.png").size(), 3u);
  // Detaching hands over ownership, and `held` keeps the gift alive until it is added again, so
  // the same object enters the scene twice.
  eng::NodePtr held = gift->detachFromParent();
  // The cast restores the concrete type that `gift` needs. It is valid because `held` is that very
  // gift, and release() passes ownership on without a double delete.
  gift = scene()->add(std::unique_ptr<DailyAwardLayer>(static_cast<DailyAwardLayer*>(held.release())),
                      DailyAwardLayer::kZOrder, DailyAwardLayer::kTag);
  EXPECT_EQ(spritesOf(gift, "ui_cat/zhuanshi_xing.png").size(), 3u);
}
