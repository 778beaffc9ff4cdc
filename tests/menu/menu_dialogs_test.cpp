// The main menu's dialogs at awkward moments: two dialogs open at once, the menu leaving while one is
// open, the daily rewards taken twice or cut short, and the back key or a pause request where no game is.
#include <functional>

#include "Classes/App/StartGame.h"
#include "Classes/Menus/AwardLayer.h"
#include "Classes/Menus/DailyAwardLayer.h"
#include "Classes/Menus/ExitLayer.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/HelpLayer.h"
#include "Classes/Menus/IfContinue.h"
#include "Classes/Menus/PauseLayer.h"
#include "Classes/Menus/RouletteLayer.h"
#include "Classes/Menus/StatsLayer.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "engine/platform/bridge.h"
#include "tests/menu/menu_fixture.h"

namespace {

class MenuDialogsTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  }

  eng::Node* tagged(int tag) {
    eng::Node* n = scene()->getChildByTag(tag);
    return n && !n->isDoomed() ? n : nullptr;
  }
  int count(const std::function<bool(eng::Node*)>& match) {
    int n = 0;
    for (eng::Node* c : scene()->getChildren()) n += !c->isDoomed() && match(c) ? 1 : 0;
    return n;
  }
  int calendars() {
    return count([](eng::Node* n) { return dynamic_cast<AwardLayer*>(n) != nullptr; });
  }
  AwardLayer* calendar() {
    for (eng::Node* c : scene()->getChildren()) {
      if (auto* a = dynamic_cast<AwardLayer*>(c); a && !c->isDoomed()) return a;
    }
    return nullptr;
  }
  // The calendar's close button.
  static eng::Button* closeOf(const AwardLayer* cal) {
    eng::Button* found = nullptr;
    std::function<void(const eng::Node*)> walk = [&](const eng::Node* n) {
      for (eng::Node* c : n->getChildren()) {
        auto* b = dynamic_cast<eng::Button*>(c);
        if (b && b->getNormalImage() == "ui_cat/btn_close.png") found = b;
        walk(c);
      }
    };
    walk(cal);
    return found;
  }
  IfContinue* continueDialog() { return dynamic_cast<IfContinue*>(tagged(IfContinue::kTag)); }
  eng::Button* dialogButton(IfContinue* d, const char* name) {
    return d && d->getDialogRoot() ? d->getDialogRoot()->findAs<eng::Button>(name) : nullptr;
  }
  // The classic button pressed with a fail on record: the continue dialog opens over the menu.
  IfContinue* askToContinue() {
    data()->setFailLv(3);
    data()->setFailScore(2100);
    tap(button("jingdianmoshi"));
    return continueDialog();
  }
  void notSignedInToday() { data()->SetDayAwawd(eng::wallClock().localTime().yday - 1); }
  void giftNotTakenToday() {
    store->setInt("day_id_111", 0);
    LumoDataMgr::ResetForTests();
  }
};

}  // namespace

// --- one modal dialog at a time over the menu -----------------------------------------------------

TEST_F(MenuDialogsTest, ClosingADialogOverAnotherKeepsTheMenuDisabledBeneathTheOther) {
  // The daily sequence opens its dialogs 1 s after entry whatever is already open; closing the later one
  // must not re-enable the menu under the continue dialog, whose time button would then destroy the menu.
  struct Case {
    const char* name;
    std::function<void()> openAndClose;  // opens a second dialog and closes it
  };
  const Case cases[] = {
      {"the daily calendar, closed",
       [this] {
         notSignedInToday();
         advance(1.2);
         ASSERT_NE(calendar(), nullptr);
         tap(closeOf(calendar()));
       }},
      {"the daily calendar, its chest opened",
       [this] {
         notSignedInToday();
         advance(1.2);
         ASSERT_NE(calendar(), nullptr);
         tap(calendar()->getChest());
         advance(1.1);
       }},
      {"the free-coin gift, taken",
       [this] {
         advance(1.1);
         auto* gift = dynamic_cast<DailyAwardLayer*>(tagged(DailyAwardLayer::kTag));
         ASSERT_NE(gift, nullptr);
         tap(gift->findByName("get"));
         advance(0.6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (std::string(c.name).find("gift") != std::string::npos) giftNotTakenToday();
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
    data()->setIsLoading(true);  // a later menu of the run: starts build the game screen at once
    openRevealedMenu();
    IfContinue* ask = askToContinue();
    ASSERT_NE(ask, nullptr);
    c.openAndClose();
    EXPECT_EQ(continueDialog(), ask);
    EXPECT_FALSE(found(button("shijianmoshi"))->isEnabled()) << "the continue dialog is still open";
    tap(button("shijianmoshi"));
    EXPECT_EQ(game(), nullptr);
    ASSERT_NE(menu(), nullptr);

    // The dialog that stayed still works, and only it gives the menu back.
    tap(dialogButton(ask, "btn_Cancle"));
    EXPECT_EQ(continueDialog(), nullptr);
    EXPECT_TRUE(found(button("shijianmoshi"))->isEnabled());
    TearDown();
  }
}

TEST_F(MenuDialogsTest, TheExitDialogClosedOverAPageKeepsTheMenuDisabledBeneathThePage) {
  // The back key over a page opens the exit dialog; "close" on it must leave the menu under the page as
  // the page left it, or a tap through the page starts a game with the page still over it.
  struct Case {
    const char* name;
    int tag;
    void (CenterLayer::*open)(eng::Node*);
  };
  const Case cases[] = {
      {"help", HelpLayer::kTag, &CenterLayer::OnHelp},
      {"statistics", StatsLayer::kTag, &CenterLayer::OnStats},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    data()->setIsLoading(true);
    openRevealedMenu();
    (found(menu())->*c.open)(nullptr);
    ASSERT_NE(tagged(c.tag), nullptr);
    backKey();
    advance(0.2);
    auto* exit = dynamic_cast<ExitLayer*>(tagged(ExitLayer::kTag));
    ASSERT_NE(exit, nullptr);
    exit->OnClose(nullptr);
    frame();
    EXPECT_EQ(tagged(ExitLayer::kTag), nullptr);
    ASSERT_NE(tagged(c.tag), nullptr);
    EXPECT_FALSE(found(button("jingdianmoshi"))->isEnabled()) << "the page is still open";
    tap(button("jingdianmoshi"));
    EXPECT_EQ(game(), nullptr);
    TearDown();
  }
}

TEST_F(MenuDialogsTest, TheMenuTakesItsDialogsWithItWhenAGameReplacesIt) {
  // However the menu goes while one of its dialogs is open, the dialog goes with it: nothing is left over
  // the game screen that asks about (or calls into) a menu that no longer exists.
  struct Case {
    const char* name;
    int tag;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"continue", IfContinue::kTag, [this] { ASSERT_NE(askToContinue(), nullptr); }},
      {"exit",
       ExitLayer::kTag,
       [this] {
         backKey();
         advance(0.2);
       }},
      {"help", HelpLayer::kTag, [this] { found(menu())->OnHelp(nullptr); }},
      {"statistics", StatsLayer::kTag, [this] { found(menu())->OnStats(nullptr); }},
      {"gift",
       DailyAwardLayer::kTag,
       [this] {
         giftNotTakenToday();
         advance(1.1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
    data()->setIsLoading(true);
    openRevealedMenu();
    c.open();
    ASSERT_NE(tagged(c.tag), nullptr);
    eng::Node* dialog = tagged(c.tag);
    // The way the fault came: the menu's start runs while the dialog is still up.
    eng::settings().setInt("nowMode", LumoDataMgr::kModeTime);
    data()->setIsLoading(true);
    found(menu())->sureStartGame();
    frame();
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(tagged(c.tag), nullptr);
    for (eng::Node* n : scene()->getChildren()) EXPECT_NE(n, dialog);
    advance(1.0);
    EXPECT_EQ(countTag(LumoLayer::kTag), 1);
    TearDown();
  }
}

TEST_F(MenuDialogsTest, AContinueDialogWhoseMenuIsGoneDoesNothing) {
  // Kept alive in the scene on purpose (the menu's own removal would take it): its buttons must neither
  // reach the freed menu nor start anything.
  data()->setIsLoading(true);
  openRevealedMenu();
  ASSERT_NE(askToContinue(), nullptr);
  eng::NodePtr held = found(continueDialog())->detachFromParent();
  found(menu())->removeFromParent();
  frame();  // the menu is destroyed at the end of this frame
  auto* ask = scene()->add(std::unique_ptr<IfContinue>(static_cast<IfContinue*>(held.release())),
                           IfContinue::kZOrder, IfContinue::kTag);
  frame();
  for (auto handler : {&IfContinue::onContinueGame, &IfContinue::onStart2, &IfContinue::onCancle}) {
    (ask->*handler)(nullptr);
    frame();
  }
  EXPECT_EQ(ask->GetMenu(), nullptr);
  EXPECT_EQ(game(), nullptr);
  EXPECT_EQ(data()->getFailLv(), 3) << "the fail on record is untouched";
}

// --- the daily rewards -----------------------------------------------------------------------------

TEST_F(MenuDialogsTest, OneCalendarAtATimeAndOneRewardADay) {
  struct Case {
    const char* name;
    std::function<void()> race;  // brings the calendar button and the daily sequence together
  };
  const Case cases[] = {
      {"calendar button within the first second",
       [this] {
         notSignedInToday();
         advance(0.5);
         tap(button("tool_item_4"));
         advance(1.0);
       }},
      {"calendar button between the gift's get and its own calendar",
       [this] {
         giftNotTakenToday();
         notSignedInToday();
         advance(1.1);
         auto* gift = dynamic_cast<DailyAwardLayer*>(tagged(DailyAwardLayer::kTag));
         ASSERT_NE(gift, nullptr);
         tap(gift->findByName("get"));
         tap(button("tool_item_4"));
         advance(1.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    openRevealedMenu();
    c.race();
    EXPECT_EQ(calendars(), 1);
    ASSERT_NE(calendar(), nullptr);
    const int reward = AwardLayer::kLadder[calendar()->getStreakIndex()];
    const int before = data()->getCurMoney();
    while (AwardLayer* cal = calendar()) {
      if (!cal->getChest()) break;
      tap(cal->getChest());
      advance(1.1);
    }
    EXPECT_EQ(data()->getCurMoney() - before, reward);
    TearDown();
  }
}

TEST_F(MenuDialogsTest, AChestRechecksTheDayBeforeItPays) {
  // Two calendars built before either chest was opened (as two entry points once allowed).
  notSignedInToday();
  auto* first = scene()->add(eng::make<AwardLayer>(), CenterLayer::kAwardZ, AwardLayer::kTag);
  auto* second = scene()->add(eng::make<AwardLayer>(), CenterLayer::kSignInZ, AwardLayer::kTag);
  ASSERT_NE(first->getChest(), nullptr);
  ASSERT_NE(second->getChest(), nullptr);
  const int reward = AwardLayer::kLadder[second->getStreakIndex()];
  tap(second->getChest());
  EXPECT_EQ(data()->getCurMoney(), reward);
  first->onChestClicked(first->getChest());
  EXPECT_EQ(data()->getCurMoney(), reward) << "the same day pays once";
  advance(1.1);
  EXPECT_EQ(calendars(), 0);
  EXPECT_EQ(bridgeCount("AddData 3"), 1);
}

TEST_F(MenuDialogsTest, TheGiftsCoinsArriveWhenItIsTakenNotWhenTheCoinLands) {
  struct Case {
    const char* name;
    std::function<void()> within;  // what comes in the coin's half second of flight
  };
  const Case cases[] = {
      {"a game is started", [this] { tap(button("shijianmoshi")); }},
      {"the app is ended",
       [this] {
         found(menu())->removeFromParent();
         LumoDataMgr::ResetForTests();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    giftNotTakenToday();
    data()->setCurMoney(5);
    data()->setIsLoading(true);
    openRevealedMenu();
    advance(1.1);
    auto* gift = dynamic_cast<DailyAwardLayer*>(tagged(DailyAwardLayer::kTag));
    ASSERT_NE(gift, nullptr);
    tap(gift->findByName("get"));
    EXPECT_EQ(store->getInt("cur_money", -1), 15);
    if (menu()) {
      EXPECT_EQ(found(dynamic_cast<eng::Label*>(child("shuzhi")))->getString(), "15");
    }
    c.within();
    advance(1.0);
    EXPECT_EQ(getLumoDataMgr()->getCurMoney(), 15);
    EXPECT_EQ(store->getInt("cur_money", -1), 15) << "paid once, whatever came after";
    TearDown();
  }
}

// --- no pause dialog without a game, no exit dialog over one -----------------------------------------

TEST_F(MenuDialogsTest, TheBackKeyDuringTheFirstLoadingScreenLeavesNoExitDialogOverTheGame) {
  openRevealedMenu();
  tap(button("jingdianmoshi"));
  ASSERT_NE(loading(), nullptr);
  backKey();
  advance(0.2);
  EXPECT_EQ(tagged(ExitLayer::kTag), nullptr);
  ASSERT_TRUE(runUntil([&] { return game() != nullptr; }, 240));
  advance(0.5);
  EXPECT_EQ(tagged(ExitLayer::kTag), nullptr);
  EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);
}

TEST_F(MenuDialogsTest, APauseRequestOverTheLogoOrAMenuOpensNoPauseDialog) {
  struct Case {
    const char* name;
    bool logo;        // the start logo is up, else the main menu
    bool exitDialog;  // what the request opens there, as the back key would
  };
  for (const Case& c : {Case{"the start logo", true, false}, Case{"the main menu", false, true}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    GB_InstallPlatformHandlers();
    if (c.logo) {
      scene()->addChild(eng::make<StartGame>());
    } else {
      openRevealedMenu();
    }
    advance(1.0);
    eng::PlatformRequests::instance().postPause();
    advance(0.3);
    EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);
    EXPECT_EQ(tagged(ExitLayer::kTag) != nullptr, c.exitDialog);
    // The menu the logo hands over to comes without a pause dialog over it.
    advance(7.0);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);
    eng::PlatformRequests::instance().clearHandlers();
    TearDown();
  }
}

TEST_F(MenuDialogsTest, NothingOfTheDailySequenceOpensOverTheFirstLoadingScreen) {
  // The classic button within the menu's first second: the gift and the calendar would open over the
  // loading screen and stay over the game once the menu is gone.
  giftNotTakenToday();
  notSignedInToday();
  openRevealedMenu();
  tap(button("jingdianmoshi"));
  ASSERT_NE(loading(), nullptr);
  advance(1.5);
  EXPECT_EQ(tagged(DailyAwardLayer::kTag), nullptr);
  EXPECT_EQ(calendars(), 0);
  ASSERT_TRUE(runUntil([&] { return game() != nullptr; }, 240));
  advance(1.0);
  EXPECT_EQ(calendars(), 0);
  EXPECT_EQ(tagged(DailyAwardLayer::kTag), nullptr);
  EXPECT_FALSE(data()->IsShowDaily()) << "the gift is still today's, offered by the next menu";
}

TEST_F(MenuDialogsTest, AMenuComingUpLeavesNoPauseDialogAndGoingTakesAForgottenExitDialog) {
  // A pause request in the last tenth of a second of a game (the fail dialog sliding out to the menu) opens
  // a pause dialog that the menu then finds over itself.
  scene()->add(eng::make<PauseLayer>(), PauseLayer::kZOrder, PauseLayer::kTag);
  openRevealedMenu();
  EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);

  // "exit" forgets the menu before asking the platform to end the app; if the app lives on a moment and a
  // game starts, the dialog must not stay over it.
  backKey();
  advance(0.2);
  auto* exit = dynamic_cast<ExitLayer*>(tagged(ExitLayer::kTag));
  ASSERT_NE(exit, nullptr);
  exit->OnExit(nullptr);
  EXPECT_TRUE(bridgeSaw("FinishGame"));
  data()->setIsLoading(true);
  tap(button("shijianmoshi"));
  ASSERT_NE(game(), nullptr);
  EXPECT_EQ(tagged(ExitLayer::kTag), nullptr);
}
