// The hint button: what it shows and charges, the states in which it only clicks, and the answers that
// arrive too late (the board changed, the screen went away).
#include "tests/screen/screen_fixture.h"

#include <functional>
#include <vector>

#include "Classes/Board/Star.h"
#include "Classes/GameScreen/LumoHint.h"
#include "engine/core/background.h"

namespace {

// Rows bottom first: a red block of 6 on the left, a blue pair, the rest lone stars of alternating colour.
const char* const kBoard =
    "1112343434"
    "1112434343"
    "3434343434"
    "4343434343"
    "0000000000"
    "0000000000"
    "0000000000"
    "0000000000"
    "0000000000"
    "0000000000";

class HintTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    eng::BackgroundWork::instance().setMode(eng::BackgroundWork::Mode::Deterministic);
  }
  void TearDown() override {
    eng::BackgroundWork::instance().waitIdle();
    eng::BackgroundWork::instance().setMode(eng::BackgroundWork::Mode::Worker);
    ScreenTest::TearDown();
  }
  LumoLayer* playingScreen(const char* text = kBoard) {
    LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
    screen->getBoard()->placeStarsFromText(text);
    screen->SwitchControl(true);
    return screen;
  }
  // Presses the hint and lets the answer arrive.
  static LumoHint* askHint(LumoLayer* screen) {
    LumoHint* h = screen->getHint();
    if (h) h->request();
    return h;
  }
};

TEST_F(HintTest, ShowsTheBestGroupAndChargesWhenShown) {
  data()->setCurMoney(12);
  LumoLayer* screen = playingScreen();
  ASSERT_NE(screen->getHintButton(), nullptr) << "the layout carries the button";
  LumoHint* hint = askHint(screen);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->state(), LumoHint::State::Searching);
  EXPECT_EQ(data()->getCurMoney(), 12) << "nothing is paid before the hint shows";
  frame();
  ASSERT_EQ(hint->state(), LumoHint::State::Shown);
  // Taking the lone 2s first would waste them; the block of six red stars is the best first group.
  EXPECT_EQ(hint->cell(), (rules::Cell{0, 0}));
  EXPECT_EQ(hint->groupSize(), 6);
  EXPECT_EQ(hint->points(), 180);
  EXPECT_EQ(data()->getCurMoney(), 7);
  EXPECT_EQ(textOf(screen->getCoinText()), "7");
  Star* pulsing = screen->getBoard()->starAt(0, 0);
  ASSERT_NE(pulsing, nullptr);
  EXPECT_NE(pulsing->getActionByTag(0x4849), nullptr);

  // A second press while it shows changes nothing and costs nothing.
  hint->request();
  frame();
  EXPECT_EQ(data()->getCurMoney(), 7);

  // The tap on the hinted cell takes the group and the hint goes.
  tapAt({36.f, 216.f});
  EXPECT_EQ(hint->state(), LumoHint::State::Idle);
  advance(2);
  EXPECT_EQ(data()->getCurScore(), 180);
}

TEST_F(HintTest, AHeldHintIsSpentBeforeCoins) {
  data()->setHintCount(1);
  data()->setCurMoney(3);
  LumoLayer* screen = playingScreen();
  askHint(screen);
  frame();
  EXPECT_EQ(screen->getHint()->state(), LumoHint::State::Shown);
  EXPECT_EQ(data()->getHintCount(), 0);
  EXPECT_EQ(data()->getCurMoney(), 3);
  EXPECT_EQ(eng::settings().getInt("hint_count", -1), 0);
}

struct Refusal {
  const char* name;
  std::function<void(LumoLayer*)> setUp;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class HintRefusedTest : public HintTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HintRefusedTest, OnlyClicks) {
  data()->setCurMoney(20);
  LumoLayer* screen = playingScreen();
  GetParam().setUp(screen);
  const int coins = data()->getCurMoney();
  askHint(screen);
  frame();
  EXPECT_NE(screen->getHint()->state(), LumoHint::State::Shown);
  EXPECT_EQ(data()->getCurMoney(), coins);
  EXPECT_TRUE(heard("effect sounds/e_clickpop.mp3"));
}

INSTANTIATE_TEST_SUITE_P(
    States, HintRefusedTest,
    ::testing::Values(
        Refusal{"too_few_coins", [](LumoLayer*) { getLumoDataMgr()->setCurMoney(4); }},
        // The tapped group still waits in the removal queue.
        Refusal{"group_queued", [](LumoLayer* s) { s->getBoard()->onClick({36.f, 216.f}); }},
        Refusal{"hammer_armed", [](LumoLayer* s) { s->OnUsebreak(s->getHammerButton()); }},
        Refusal{"no_group_left",
                [](LumoLayer* s) {
                  s->getBoard()->placeStarsFromText(
                      "1234123412000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "000000000");
                }},
        Refusal{"time_over", [](LumoLayer*) { getLumoDataMgr()->setTimeIsOver(true); }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(HintTest, AnAnswerForABoardThatChangedIsDroppedUnpaid) {
  data()->setCurMoney(12);
  LumoLayer* screen = playingScreen();
  LumoHint* hint = askHint(screen);
  // The player's tap lands before the answer arrives: the board it was asked about is going.
  screen->getBoard()->onClick({36.f, 216.f});
  frame();
  EXPECT_EQ(hint->state(), LumoHint::State::Idle);
  EXPECT_EQ(data()->getCurMoney(), 12);
}

// A tap given in the frame the answer comes back was made before the hint could be seen: it goes first,
// so a hint is never paid and wiped before it is drawn. Enter over the board becomes its tap a frame later.
struct TapAsTheAnswerArrives {
  const char* name;
  std::vector<eng::KeyCode> cursorKeys;  // pressed before the hint, to place the keyboard cursor
  std::function<void()> give;            // queued for the frame the answer comes back in
  LumoHint::State after;
  int coinsAfter;
};
void PrintTo(const TapAsTheAnswerArrives& t, std::ostream* os) { *os << t.name; }

class HintTapAsTheAnswerArrivesTest : public HintTest, public ::testing::WithParamInterface<TapAsTheAnswerArrives> {};

TEST_P(HintTapAsTheAnswerArrivesTest, TheTapGoesFirst) {
  data()->setCurMoney(12);
  LumoLayer* screen = playingScreen();
  eng::InputDispatcher& in = eng::Director::instance().input();
  for (eng::KeyCode k : GetParam().cursorKeys) in.queueKeyPress(k);
  frame();
  LumoHint* hint = askHint(screen);
  GetParam().give();
  frames(4);
  EXPECT_EQ(hint->state(), GetParam().after);
  EXPECT_EQ(data()->getCurMoney(), GetParam().coinsAfter);
}

void queueTapAt(eng::Vec2 p) { eng::Director::instance().input().queueTap(p); }

INSTANTIATE_TEST_SUITE_P(
    Taps, HintTapAsTheAnswerArrivesTest,
    ::testing::Values(
        // A lone star changes nothing: the hint then shows, paid, and lasts until the next tap.
        TapAsTheAnswerArrives{"lone_star", {}, [] { queueTapAt({324.f, 216.f}); }, LumoHint::State::Shown, 7},
        // The red block goes: the answer is for a board that is going, dropped unpaid.
        TapAsTheAnswerArrives{"group", {}, [] { queueTapAt({36.f, 216.f}); }, LumoHint::State::Idle, 12},
        // The cursor shows on the bottom-left cell at the first key and moves four cells right, to a lone star.
        TapAsTheAnswerArrives{"enter_on_a_lone_star",
                              {eng::KeyCode::Right, eng::KeyCode::Right, eng::KeyCode::Right, eng::KeyCode::Right,
                               eng::KeyCode::Right},
                              [] { eng::Director::instance().input().queueKeyPress(eng::KeyCode::Enter); },
                              LumoHint::State::Shown, 7}),
    [](const ::testing::TestParamInfo<TapAsTheAnswerArrives>& info) { return std::string(info.param.name); });

TEST_F(HintTest, AnAnswerAfterTheScreenWentAwayFindsNobody) {
  eng::BackgroundWork::instance().setMode(eng::BackgroundWork::Mode::Worker);
  data()->setCurMoney(12);
  LumoLayer* screen = playingScreen();
  askHint(screen);
  screen->removeFromParent();
  frame();  // the screen is destroyed at the end of this frame
  eng::BackgroundWork::instance().waitIdle();
  frames(2);  // the answer's completion runs with nobody to take it
  EXPECT_EQ(data()->getCurMoney(), 12);
}

TEST_F(HintTest, AResetMovesTheStarsAndEndsTheHint) {
  data()->setCurMoney(20);
  data()->setResetCount(1);
  LumoLayer* screen = playingScreen();
  LumoHint* hint = askHint(screen);
  frame();
  ASSERT_EQ(hint->state(), LumoHint::State::Shown);
  screen->OnUsenell(screen->getResetButton());
  advance(0.2);
  EXPECT_EQ(hint->state(), LumoHint::State::Idle);
}

}  // namespace
