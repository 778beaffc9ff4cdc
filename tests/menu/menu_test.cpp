// The main menu: the bear intro, starting and continuing games, sound, the settings fan, the daily
// sequence, the back key with the exit dialog, the help page and the user id line.
#include "tests/menu/menu_fixture.h"

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Menus/ExitLayer.h"
#include "Classes/Menus/HelpLayer.h"
#include "Classes/Menus/IfContinue.h"
#include "tests/support/commit_points.h"

namespace {

// The five buttons that lie on "set" while the fan is closed. The fan tests compare each one's
// position with that of "set", so a button added to the fan belongs here and in the table of
// offsets.
const char* const kFanButtons[] = {"btn_help1", "btn_help2", "btn_help3", "more", "about"};

// --- bear intro ----------------------------------------------------------------------------------

using BearIntroTest = MenuTest;

// Uses openMenu() and not openRevealedMenu(), because the latter marks the bear as already tapped
// and would skip the state tested here.
TEST_F(BearIntroTest, FirstMenuIsCoveredByTheBearAndTheModeButtonsCannotBeHit) {
  openMenu();
  advance(0.5);
  for (const char* name : {"jingdianmoshi", "shijianmoshi"}) {
    SCOPED_TRACE(name);
    eng::Button* b = button(name);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isVisible());
    // Hidden and also shrunk to a hundredth: the reveal has to restore both the visibility and the
    // scale, and the next test checks for exactly 1.
    EXPECT_FLOAT_EQ(b->getScaleX(), 0.01f);
  }
  for (const char* name : {"set", "more", "btn_help1", "tool_item_3", "tool_item_4", "qiqiu_1", "tengwan"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(found(child(name))->isVisible());
  }
  EXPECT_TRUE(found(child("center_bear"))->isVisible());
  EXPECT_TRUE(found(child("start_title"))->isVisible());
  // The time button's spot lies outside the bear: a tap there reaches nothing and starts nothing.
  tapAt({360.f, 470.f});
  advance(0.5);
  // Both mode buttons store their mode under this key when they start a game, so reading 0 here
  // shows that neither handler ran.
  EXPECT_EQ(eng::settings().getInt("nowMode", 0), 0);
  EXPECT_EQ(loading(), nullptr);
  EXPECT_EQ(game(), nullptr);
  EXPECT_NE(child("center_bear"), nullptr);
}

// The sound switch has two icons for one place in the fan: btn_help2 while music is 1, btn_help3
// while it is 0. The reveal must show the one that matches the stored value and leave the other
// hidden, not fade in both.
TEST_F(BearIntroTest, TappingTheBearRevealsTheMenuWithTheSoundIconOfTheStoredState) {
  struct Case {
    int music;
    const char* shown;
    const char* hidden;
  };
  for (const Case& c : {Case{1, "btn_help2", "btn_help3"}, Case{0, "btn_help3", "btn_help2"}}) {
    SCOPED_TRACE(c.music);
    // The framework has already run SetUp once before the body and runs TearDown once more after
    // it. With a pair per case, two set-ups come in a row at the start and two tear-downs at the
    // end, so both must stand being repeated.
    SetUp();
    data()->setBackgroundMusic(c.music);
    openMenu();
    tap(child("center_bear"));
    // Long enough for the reveal to finish; the checks below want end values (scale 1, opacity
    // 255), which a fade or a growth still under way would miss.
    advance(0.6);
    EXPECT_TRUE(data()->getIsShowBear());
    // The tapped bear is taken out of the tree, so the lookup by name finds nothing. The title is
    // treated differently: it stays in the tree and is only faded to opacity 0.
    EXPECT_EQ(child("center_bear"), nullptr);
    for (const char* name : {"jingdianmoshi", "shijianmoshi"}) {
      EXPECT_TRUE(found(child(name))->isVisible()) << name;
      EXPECT_FLOAT_EQ(found(child(name))->getScaleX(), 1.f) << name;
    }
    for (const char* name : {"set", "more", "btn_help1", "tool_item_3", "tool_item_4", "qiqiu_2", "paopao_1", "tengwan"}) {
      EXPECT_TRUE(found(child(name))->isVisible()) << name;
      EXPECT_EQ(found(child(name))->getOpacity(), 255) << name;
    }
    EXPECT_TRUE(found(child(c.shown))->isVisible());
    EXPECT_EQ(found(child(c.shown))->getOpacity(), 255);
    EXPECT_FALSE(found(child(c.hidden))->isVisible());
    EXPECT_FALSE(found(child("about"))->isVisible());
    EXPECT_EQ(found(child("start_title"))->getOpacity(), 0);
    TearDown();
  }
}

TEST_F(BearIntroTest, ALaterMenuOfTheRunHasNoBearAndStartsAtOnce) {
  openMenu();
  tap(child("center_bear"));
  advance(0.6);
  // The menu is removed by hand and a frame is run so that it is really gone before the next one
  // opens. What carries over is the flag in the data manager that the tap on the bear set.
  found(menu())->removeFromParent();
  frame();
  openMenu();
  // Here the bear still exists as a node and is merely invisible, unlike after a tap, so found()
  // is right and a null check would fail.
  EXPECT_FALSE(found(child("center_bear"))->isVisible());
  EXPECT_FALSE(found(child("start_title"))->isVisible());
  EXPECT_TRUE(found(child("jingdianmoshi"))->isVisible());
  // Tapped with no wait after opening: with the bear already seen, the mode buttons must work from
  // the menu's first frame.
  tap(button("jingdianmoshi"));
  EXPECT_NE(loading(), nullptr);
}

// --- starting and continuing ---------------------------------------------------------------------

using StartGameTest = MenuTest;

TEST_F(StartGameTest, ClassicWithNothingOnRecordStartsWithoutAsking) {
  openRevealedMenu();
  tap(button("jingdianmoshi"));
  EXPECT_EQ(eng::settings().getInt("nowMode", 0), LumoDataMgr::kModeClassic);
  EXPECT_EQ(scene()->getChildByTag(IfContinue::kTag), nullptr);
  ASSERT_NE(loading(), nullptr);
  EXPECT_EQ(loading()->getLocalZOrder(), 2);
  // The flag is set as soon as the loading screen goes up, and it outlives the menu. Later starts
  // of the run see it and build the game screen directly.
  EXPECT_TRUE(data()->getIsLoading());
  // Reads the recorder itself because the log is needed twice in this expression; the fixture's
  // heard() takes the lines away, so its second call would find none.
  EXPECT_TRUE(audio.heard().size() > 0 && indexOf(audio.heard(), "effect sounds/click.mp3") >= 0);
}

// Each case leaves just one kind of record, to show that any of the three is enough by itself to
// bring up the question. A pending win counts even though no board is saved with it.
TEST_F(StartGameTest, ClassicWithAnythingOnRecordAsksWhetherToContinue) {
  struct Case {
    const char* name;
    std::function<void(LumoDataMgr*)> record;
  };
  const Case cases[] = {
      {"pending win, empty board", [](LumoDataMgr* d) { d->setSuccessLv(2); }},
      {"saved board", [](LumoDataMgr* d) { d->saveCurStarsToFile(std::string(100, '1')); }},
      {"pending fail", [](LumoDataMgr* d) { d->setFailLv(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
    c.record(data());
    openRevealedMenu();
    tap(button("jingdianmoshi"));
    eng::Node* dialog = scene()->getChildByTag(IfContinue::kTag);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getLocalZOrder(), IfContinue::kZOrder);
    EXPECT_EQ(loading(), nullptr);
    // The menu stays in the scene beneath the dialog, so its buttons must be disabled or a tap
    // could start a game past the unanswered question.
    EXPECT_FALSE(found(button("jingdianmoshi"))->isEnabled());
    EXPECT_FALSE(found(button("set"))->isEnabled());
    TearDown();
  }
}

TEST_F(StartGameTest, ContinuingAPendingWinReopensTheWinNotTheBoard) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setSuccessLv(2);
  data()->setSuccessScore(2400);
  openRevealedMenu();
  tap(button("jingdianmoshi"));
  auto* dialog = dynamic_cast<IfContinue*>(scene()->getChildByTag(IfContinue::kTag));
  ASSERT_NE(dialog, nullptr);
  // Calls the handler directly, so this test covers what continuing does and not whether the
  // dialog's button can be hit.
  dialog->onContinueGame();
  frame();
  ASSERT_NE(game(), nullptr);
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(loading(), nullptr);
  ASSERT_NE(game()->getBoard()->GetCurState(), nullptr);
  // The two 2s are unrelated: this one is the status reported by the board's current state, the
  // next is the level, taken from setSuccessLv(2) above.
  EXPECT_EQ(game()->getBoard()->GetCurState()->GetStatus(), 2);
  EXPECT_EQ(data()->getLevel(), 2);
}

// A new game chosen over a pending fail, with the app killed as it starts: the fail stays on record whole
// or goes whole, never its level kept with its score cleared.
TEST_F(StartGameTest, AKillAsANewGameStartsNeverLeavesHalfARecord) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setFailLv(3);
  data()->setFailScore(1500);
  openRevealedMenu();
  tap(button("jingdianmoshi"));
  auto* dialog = dynamic_cast<IfContinue*>(scene()->getChildByTag(IfContinue::kTag));
  ASSERT_NE(dialog, nullptr);
  // Watching starts only after the fail has been set up. Level and score are written there by two
  // separate calls, and a commit between them would itself be a half record.
  lumo_test::CommitPointStore* points = lumo_test::watchCommits(store);
  ASSERT_TRUE(press(dialog->getDialogRoot(), "NewGame"));
  frame();
  // Without this the loop could pass for the wrong reason: if the new game had left the fail
  // alone, every commit would hold 3/1500 and look whole.
  ASSERT_EQ(data()->getFailLv(), 0);
  // Each point is the stored profile as a kill at that moment would leave it. 3/1500 and 0/0 are
  // accepted; 3/0, the level kept with its score cleared, fails, and so does 0/1500.
  for (const lumo_test::Profile& p : points->points()) {
    const int level = lumo_test::intIn(p, "fail_curlv");
    const int score = lumo_test::intIn(p, "fail_curscore");
    EXPECT_TRUE((level == 3 && score == 1500) || (level == 0 && score == 0)) << level << "/" << score;
  }
}

// Win, fail and saved board are all put on record, more than enough to make the classic button
// ask. The time button must pass over them and clear the win and the fail, both level and score.
TEST_F(StartGameTest, TimeButtonNeverAsksAndResetsTheModeRecords) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeTime);
  data()->setSuccessLv(4);
  data()->setSuccessScore(900);
  data()->setFailLv(5);
  data()->setFailScore(700);
  data()->saveCurStarsToFile(std::string(100, '2'));
  openRevealedMenu();
  tap(button("shijianmoshi"));
  EXPECT_EQ(eng::settings().getInt("nowMode", 0), LumoDataMgr::kModeTime);
  EXPECT_EQ(scene()->getChildByTag(IfContinue::kTag), nullptr);
  EXPECT_EQ(data()->getSuccessLv(), 0);
  EXPECT_EQ(data()->getSuccessScore(), 0);
  EXPECT_EQ(data()->getFailLv(), 0);
  EXPECT_EQ(data()->getFailScore(), 0);
  EXPECT_NE(eng::settings().getInt("cur_energy_time", 0), 0);
  ASSERT_NE(loading(), nullptr);
  // The time start disables the menu under the loading screen.
  EXPECT_FALSE(found(button("jingdianmoshi"))->isEnabled());
}

TEST_F(StartGameTest, OnlyTheFirstStartOfARunGoesThroughTheLoadingScreen) {
  openRevealedMenu();
  tap(button("jingdianmoshi"));
  ASSERT_NE(loading(), nullptr);
  // The limit is 120 frames, about two seconds at the 60 frames a second that the daily tests
  // count with. The menu is checked at once, the loading screen one frame later.
  ASSERT_TRUE(runUntil([&] { return game() != nullptr; }, 120));
  EXPECT_EQ(menu(), nullptr);
  frame();
  EXPECT_EQ(loading(), nullptr);

  found(game())->removeFromParent();
  frame();
  openMenu();
  struct Case {
    const char* button;
    bool timeMeter;
  };
  for (const Case& c : {Case{"jingdianmoshi", false}, Case{"shijianmoshi", true}}) {
    SCOPED_TRACE(c.button);
    // The first case uses the menu opened above. Its start replaces that menu with a game screen,
    // so the second case has to remove the game and open a menu again.
    if (!menu()) {
      found(game())->removeFromParent();
      frame();
      openMenu();
    }
    tap(button(c.button));
    // Built in the same frame as the tap: no loading screen in between.
    EXPECT_EQ(loading(), nullptr);
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->getLocalZOrder(), 2);
    // Only the time mode has a time meter, which shows that the tapped button's mode reached the
    // new game screen.
    EXPECT_EQ(game()->getTimeMeter() != nullptr, c.timeMeter);
    EXPECT_EQ(menu(), nullptr);
  }
}

TEST_F(StartGameTest, TheLoadingScreenKeepsTapsFromTheMenuBelow) {
  openRevealedMenu();
  tap(button("jingdianmoshi"));
  ASSERT_NE(loading(), nullptr);
  // A second tap on the classic button while the pictures load would build a second game screen.
  tap(button("jingdianmoshi"));
  tap(button("shijianmoshi"));
  // The menu stays alive beneath the loading screen until the game is built, so the taps above did
  // have a target to reach.
  EXPECT_NE(menu(), nullptr);
  EXPECT_EQ(game(), nullptr);
  ASSERT_TRUE(runUntil([&] { return game() != nullptr; }, 120));
  frame();
  // Counts the nodes with the tag, since a lookup by tag returns a single node and would not
  // reveal a second game screen.
  EXPECT_EQ(countTag(LumoLayer::kTag), 1);
  // A tap on the time button that got through would have stored its own mode, even if no second
  // screen had been built.
  EXPECT_EQ(eng::settings().getInt("nowMode", 0), LumoDataMgr::kModeClassic);
}

// --- sound -----------------------------------------------------------------------------------------

using SoundTest = MenuTest;

TEST_F(SoundTest, EntrySetsBothVolumesFromTheStoredSwitch) {
  for (int music : {0, 1}) {
    SCOPED_TRACE(music);
    SetUp();
    data()->setBackgroundMusic(music);
    openRevealedMenu();
    const float v = music ? 1.f : 0.f;
    EXPECT_FLOAT_EQ(audio.getMusicVolume(), v);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), v);
    // Taken once and kept: heard() empties the log, and the two checks below must search the same
    // lines.
    const auto lines = heard();
    // Expected for both values of the switch: with the sound off the music is started all the same
    // and only its volume is 0, so that switching on later needs no more than a volume change.
    EXPECT_GE(indexOf(lines, "music sounds/enter_game.mp3 loop"), 0);
    EXPECT_LT(indexOf(lines, "music stop"), indexOf(lines, "music sounds/enter_game.mp3 loop"));
    TearDown();
  }
}

TEST_F(SoundTest, ToggleClicksFirstThenSwitchesBothVolumesAndTheIcons) {
  data()->setBackgroundMusic(0);
  openRevealedMenu();
  tap(button("set"));
  // The fan has to be open before the icon is tapped; until then all its buttons lie on "set". The
  // lines heard so far are then dropped, leaving only those of the toggle.
  advance(0.3);
  heard();
  tap(button("btn_help3"));
  auto lines = heard();
  EXPECT_EQ(data()->getBackgroundMusic(), 1);
  EXPECT_FLOAT_EQ(audio.getMusicVolume(), 1.f);
  EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1.f);
  // indexOf gives -1 for a missing line, which would satisfy the order check below, so the click's
  // presence is established first.
  ASSERT_GE(indexOf(lines, "effect sounds/e_clickpop.mp3"), 0);
  EXPECT_LT(indexOf(lines, "effect sounds/e_clickpop.mp3"), indexOf(lines, "music-volume 1"));
  EXPECT_TRUE(found(child("btn_help2"))->isVisible());
  EXPECT_FALSE(found(child("btn_help3"))->isVisible());

  tap(button("btn_help2"));
  lines = heard();
  EXPECT_EQ(data()->getBackgroundMusic(), 0);
  EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0.f);
  EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.f);
  // The click goes out while the effects are still audible.
  EXPECT_LT(indexOf(lines, "effect sounds/e_clickpop.mp3"), indexOf(lines, "effects-volume 0"));
  EXPECT_TRUE(found(child("btn_help3"))->isVisible());
  EXPECT_FALSE(found(child("btn_help2"))->isVisible());
}

// --- settings fan ----------------------------------------------------------------------------------

using FanTest = MenuTest;

// Offsets are relative to "set". With "set" at (300, 100), btn_help1 ends at (300, 320) and
// "about" at (80, 100). The two sound icons share one offset because only one of them is visible
// at a time.
TEST_F(FanTest, OpensByTheOffsetsAndClosesExactlyOntoSet) {
  openRevealedMenu();
  const eng::Vec2 home = found(child("set"))->getPosition();
  struct Offset {
    const char* name;
    eng::Vec2 by;
  };
  const Offset offsets[] = {{"btn_help2", {0, 110}}, {"btn_help3", {0, 110}}, {"btn_help1", {0, 220}},
                            {"more", {-110, 0}},     {"about", {-220, 0}}};
  for (const char* name : kFanButtons) EXPECT_EQ(found(child(name))->getPosition(), home) << name;
  tap(button("set"));
  advance(0.3);
  EXPECT_TRUE(found(menu())->isSettingsOpen());
  for (const Offset& o : offsets) {
    const eng::Vec2 p = found(child(o.name))->getPosition();
    EXPECT_FLOAT_EQ(p.x, home.x + o.by.x) << o.name;
    EXPECT_FLOAT_EQ(p.y, home.y + o.by.y) << o.name;
  }
  tap(button("set"));
  advance(0.4);
  EXPECT_FALSE(found(menu())->isSettingsOpen());
  // Compared exactly, with no tolerance: a remainder left by closing would be carried into the
  // next opening.
  for (const char* name : kFanButtons) EXPECT_EQ(found(child(name))->getPosition(), home) << name;
}

// Closing by the reversed offset would go wrong here: "about", half way out at -110, moved back by
// 220 would end 110 beyond "set". The close has to aim at the position of "set" itself.
TEST_F(FanTest, ClosingDuringTheOpeningStillEndsOnSet) {
  openRevealedMenu();
  const eng::Vec2 home = found(child("set"))->getPosition();
  tap(button("set"));
  frames(6);  // the opening is half way
  tap(button("set"));
  advance(0.5);
  for (const char* name : kFanButtons) EXPECT_EQ(found(child(name))->getPosition(), home) << name;
}

// --- daily sequence --------------------------------------------------------------------------------

using DailyTest = MenuTest;

TEST_F(DailyTest, TheFreeCoinGiftWaitsOneSecondAfterEntry) {
  // Undoes markDailyDone() from the set-up. The stored day is cleared and the data manager is then
  // reset, so that it reads the store again and does not go on with the day it already holds.
  store->setInt("day_id_111", 0);
  LumoDataMgr::ResetForTests();
  ASSERT_FALSE(data()->IsShowDaily());
  // Not openMenu(), which runs a frame of its own and would shift the count. 59 frames are about
  // 0.98 s and must show nothing; 61 are about 1.02 s and must show the gift.
  ShowMainMenu();
  frames(59);
  EXPECT_EQ(scene()->getChildByTag(CenterLayer::kDailyTag), nullptr);
  frames(2);
  eng::Node* gift = scene()->getChildByTag(CenterLayer::kDailyTag);
  ASSERT_NE(gift, nullptr);
  EXPECT_EQ(gift->getLocalZOrder(), CenterLayer::kDailyZ);
  EXPECT_FALSE(found(button("set"))->isEnabled());
}

TEST_F(DailyTest, TheCalendarFollowsWhenTheGiftIsTakenButNotTheSignIn) {
  // The set-up leaves both the gift and the sign-in done. Only the sign-in is put back to
  // yesterday, so the sequence must skip the gift and go on to the calendar.
  data()->SetDayAwawd(eng::wallClock().localTime().yday - 1);
  ShowMainMenu();
  frames(61);
  EXPECT_EQ(scene()->getChildByTag(CenterLayer::kAwardTag), nullptr);
  // The calendar comes slightly later than the gift would: not yet at 61 frames, but there by 67,
  // about 1.12 s after entry.
  frames(6);
  eng::Node* calendar = scene()->getChildByTag(CenterLayer::kAwardTag);
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->getLocalZOrder(), CenterLayer::kSignInZ);
}

TEST_F(DailyTest, NothingOpensWhenBothAreDoneToday) {
  ShowMainMenu();
  advance(3.0);
  EXPECT_EQ(scene()->getChildByTag(CenterLayer::kDailyTag), nullptr);
  EXPECT_EQ(scene()->getChildByTag(CenterLayer::kAwardTag), nullptr);
  EXPECT_TRUE(button("set") == nullptr || button("set")->isEnabled());
}

TEST_F(DailyTest, FreeCoinsAddTenAndShowThemAndTheLandingOnlyRemovesTheCoin) {
  data()->setCurMoney(35);
  CenterLayer* m = openRevealedMenu();
  m->GrantFreeCoins();
  // The ten coins are booked by the call itself: 35 becomes 45 before any coin has landed.
  EXPECT_EQ(data()->getCurMoney(), 45);
  EXPECT_EQ(found(dynamic_cast<eng::Label*>(child("shuzhi")))->getString(), "45");
  auto coin = std::make_unique<eng::Node>();
  eng::Node* flying = m->add(std::move(coin));
  // A plain node stands for the flying coin and the landing is called by hand. It must remove the
  // node and leave the total at 45; adding again would give 55.
  m->AddFreeCoinCallback(flying);
  // Read before another frame runs: a removed node is destroyed at the end of the frame, and the
  // pointer must not be used after that.
  EXPECT_EQ(flying->getParent(), nullptr);
  EXPECT_EQ(data()->getCurMoney(), 45);
  EXPECT_EQ(found(dynamic_cast<eng::Label*>(child("shuzhi")))->getString(), "45");
  advance(0.5);
  // Signed in today already: no calendar follows.
  EXPECT_EQ(scene()->getChildByTag(CenterLayer::kAwardTag), nullptr);
}

TEST_F(DailyTest, EntryShowsCoinsAndTheBestTotalOfTheMode) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setCurMoney(120);
  data()->setHistoryScore(5415);
  openRevealedMenu();
  EXPECT_EQ(found(dynamic_cast<eng::Label*>(child("shuzhi")))->getString(), "120");
  EXPECT_EQ(found(dynamic_cast<eng::Label*>(child("zuigaofen")))->getString(), "5415");
}

// --- back key and exit dialog ----------------------------------------------------------------------

using ExitTest = MenuTest;

// Two presses come before the dialog has opened and one after it is up, so both a request still
// waiting and a dialog already open must swallow further presses.
TEST_F(ExitTest, BackPressedOftenOpensOneExitDialog) {
  openRevealedMenu();
  backKey();
  backKey();
  advance(0.2);
  backKey();
  advance(0.3);
  EXPECT_EQ(countTag(ExitLayer::kTag), 1);
  eng::Node* dialog = scene()->getChildByTag(ExitLayer::kTag);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getLocalZOrder(), ExitLayer::kZOrder);
  EXPECT_FALSE(found(button("jingdianmoshi"))->isEnabled());
}

TEST_F(ExitTest, CloseReturnsToTheMenuAndExitEndsTheApp) {
  openRevealedMenu();
  backKey();
  advance(0.2);
  ASSERT_NE(scene()->getChildByTag(ExitLayer::kTag), nullptr);
  eng::Node* close = scene()->getChildByTag(ExitLayer::kTag)->findByName("close");
  heard();
  tap(close);
  EXPECT_EQ(scene()->getChildByTag(ExitLayer::kTag), nullptr);
  EXPECT_TRUE(found(button("jingdianmoshi"))->isEnabled());
  EXPECT_GE(indexOf(heard(), "effect sounds/e_clickpop.mp3"), 0);

  // Opening the dialog a second time also shows that closing it left the back key working.
  backKey();
  advance(0.2);
  // Empties the bridge log so that a FinishGame found below can only come from the tap on "exit".
  bridge.take();
  ASSERT_NE(scene()->getChildByTag(ExitLayer::kTag), nullptr);
  tap(scene()->getChildByTag(ExitLayer::kTag)->findByName("exit"));
  const auto calls = bridge.take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "FinishGame"), calls.end());
  // The request does not end the app on the spot, so the menu must be usable again in the
  // meantime.
  EXPECT_TRUE(found(button("jingdianmoshi"))->isEnabled());
}

// --- help --------------------------------------------------------------------------------------

using HelpTest = MenuTest;

TEST_F(HelpTest, ClosingTheHelpPageReenablesEveryMenuButtonAndKeepsTheFanOpen) {
  openRevealedMenu();
  tap(button("set"));
  advance(0.3);
  tap(button("btn_help1"));
  eng::Node* page = scene()->getChildByTag(HelpLayer::kTag);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getLocalZOrder(), HelpLayer::kZOrder);
  for (const char* name : {"set", "jingdianmoshi", "shijianmoshi", "tool_item_3", "tool_item_4", "btn_help1", "btn_help2", "more"}) {
    EXPECT_FALSE(found(button(name))->isEnabled()) << name;
  }
  tap(page->findByName("close"));
  EXPECT_EQ(scene()->getChildByTag(HelpLayer::kTag), nullptr);
  for (const char* name : {"set", "jingdianmoshi", "shijianmoshi", "tool_item_3", "tool_item_4", "btn_help1", "btn_help2", "more"}) {
    EXPECT_TRUE(found(button(name))->isEnabled()) << name;
  }
  EXPECT_TRUE(found(menu())->isSettingsOpen());
  // Checks that the open flag and the positions still agree. Had the page reset the flag, this tap
  // would open the fan again and btn_help1 would not come back onto "set".
  tap(button("set"));
  advance(0.4);
  EXPECT_EQ(found(child("btn_help1"))->getPosition(), found(child("set"))->getPosition());
}

// --- user id ---------------------------------------------------------------------------------------

using UserIdTest = MenuTest;

// The same id is stored in both cases, so only the platform's answer decides. With the answer
// false the three nodes are hidden and the text stays empty, even though an id is known.
TEST_F(UserIdTest, TheLineShowsOnlyWhenThePlatformProvidesIds) {
  struct Case {
    bool ylf;
    const char* id;
    bool visible;
    const char* text;
  };
  for (const Case& c : {Case{false, "p-42", false, ""}, Case{true, "p-42", true, "ID: p-42"}}) {
    SCOPED_TRACE(c.ylf);
    SetUp();
    // The answer and the id are set before the menu opens, because the line is checked right after
    // entry.
    bridge.setYlfAnswer(c.ylf);
    data()->setUserId(c.id);
    openRevealedMenu();
    for (const char* name : {"UserId", "Server1", "Server2"}) {
      EXPECT_EQ(found(child(name))->isVisible(), c.visible) << name;
    }
    EXPECT_EQ(found(dynamic_cast<eng::Label*>(child("UserId")))->getString(), c.text);
    TearDown();
  }
}

}  // namespace
