// The timer layer's services: the pause dispatcher, the 30-second usage-event sender and CloseTipMsg.
#include "Classes/App/TimerLayer.h"
#include "Classes/Menus/ExitLayer.h"
#include "Classes/Menus/PauseLayer.h"
#include "engine/ui/label.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Tags under which the tests put a menu or a game into the scene; the dispatcher tells the two
// apart by what it finds there.
constexpr int kMenuTag = 12;
constexpr int kGameTag = 17;

std::string wordsOf(PauseLayer* dialog) {
  auto* words = dialog && dialog->getRoot() ? dialog->getRoot()->findAs<eng::Text>("Text_1") : nullptr;
  return words ? words->getString() : "<none>";
}

// A bare scene with only the timer layer, as after start-up with the logo gone.
class DispatcherTest : public ShellTest {
 protected:
  // The scene has to be running before scene() can take the timer layer, and the texts are loaded
  // here because the tests compare the dialog's words with them.
  void SetUp() override {
    ShellTest::SetUp();
    getGameStringData()->LoadConf();
    eng::Director::instance().runWithScene(eng::make<eng::Scene>());
    timer = scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag);
  }

  FakeMenu* addMenu() { return scene()->add(eng::make<FakeMenu>(), 0, kMenuTag); }
  // A stand-in for the game screen at tag 17: the dispatcher pauses only a game.
  eng::Node* addGame() { return scene()->addChild(std::make_unique<eng::Layer>(), 2, kGameTag); }
  // Opens the dialog without going through the dispatcher, so a test can choose which words it
  // shows before the request.
  PauseLayer* openPause(int words) {
    PauseLayer* dialog = scene()->add(eng::make<PauseLayer>(), PauseLayer::kZOrder, PauseLayer::kTag);
    dialog->ShowWords(words);
    return dialog;
  }

  // Owned by the scene: once a test removes the layer, this pointer must not be used again.
  TimerLayer* timer = nullptr;
};

}  // namespace

TEST_F(DispatcherTest, RequestsWithinATenthOfASecondOpenOnePauseDialog) {
  addGame();
  timer->StartPauseBtn();
  frames(3);
  timer->StartPauseBtn();  // merged into the pending one: the dialog still comes 0.1 s after the first
  // Five frames of 1/60 s make 0.083 s since the first request, so nothing is open yet; the sixth
  // completes 0.1 s. Had the second request restarted the delay, the dialog would come only at
  // frame nine.
  frames(2);
  EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);
  frame();
  auto* dialog = dynamic_cast<PauseLayer*>(tagged(PauseLayer::kTag));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getLocalZOrder(), PauseLayer::kZOrder);
  EXPECT_EQ(wordsOf(dialog), getGameStringData()->GetData(PauseLayer::kTextPlaying));
  // Leaves ample time for a second dialog to appear if the two requests had not been merged.
  advance(1.0);
  EXPECT_EQ(countTagged(PauseLayer::kTag), 1);
  EXPECT_EQ(tagged(ExitLayer::kTag), nullptr);
}

TEST_F(DispatcherTest, ARequestWithThePauseDialogOpenSwitchesItsWords) {
  struct Case {
    const char* name;
    bool menu;
    int wordsBefore;
    int expectedText;
  };
  const Case cases[] = {
      {"in a game", false, 1, PauseLayer::kTextPlaying},
      {"over the main menu", true, 0, PauseLayer::kTextOverMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No game node is added in either case: with a pause dialog already open, only the menu's
    // presence decides the words.
    FakeMenu* menu = c.menu ? addMenu() : nullptr;
    PauseLayer* dialog = openPause(c.wordsBefore);
    // If the dialog already showed the expected words, the check after the request would pass
    // without any switch.
    ASSERT_NE(wordsOf(dialog), getGameStringData()->GetData(c.expectedText));
    timer->StartPauseBtn();
    advance(0.2);
    EXPECT_EQ(countTagged(PauseLayer::kTag), 1);
    // The same pointer shows that the open dialog was reused, not replaced by a new one.
    EXPECT_EQ(tagged(PauseLayer::kTag), dialog);
    EXPECT_EQ(wordsOf(dialog), getGameStringData()->GetData(c.expectedText));
    EXPECT_EQ(tagged(ExitLayer::kTag), nullptr);
    if (menu) {
      EXPECT_TRUE(menu->switches.empty());
    }
    // The cases share one scene, so each must leave only the timer layer behind for the next.
    dialog->removeFromParent();
    if (menu) menu->removeFromParent();
    frame();
  }
}

TEST_F(DispatcherTest, BackOnTheMainMenuOpensTheExitDialogOnce) {
  FakeMenu* menu = addMenu();
  timer->StartPauseBtn();
  advance(0.2);
  auto* exit = dynamic_cast<ExitLayer*>(tagged(ExitLayer::kTag));
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->getLocalZOrder(), ExitLayer::kZOrder);
  EXPECT_EQ(exit->GetOutLayer(), menu);
  // Exactly one call, with false, came from opening the dialog; a second entry after the next
  // request would mean the menu was switched again.
  EXPECT_EQ(menu->switches, std::vector<bool>{false});
  EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);

  // With the exit dialog open a further back request does nothing at all.
  timer->StartPauseBtn();
  advance(0.2);
  EXPECT_EQ(countTagged(ExitLayer::kTag), 1);
  EXPECT_EQ(tagged(ExitLayer::kTag), exit);
  EXPECT_EQ(menu->switches, std::vector<bool>{false});
  EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);
}

TEST_F(DispatcherTest, PausesOnlyAGameAndOffersTheExitOnlyOverAMenuThatStays) {
  struct Case {
    const char* name;
    bool menu, loading, game;
    bool pauseDialog, exitDialog;
  };
  const Case cases[] = {
      {"nothing but the timer layer (the logo)", false, false, false, false, false},
      {"a game", false, false, true, true, false},
      {"the main menu", true, false, false, false, true},
      {"the main menu under the loading screen", true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<eng::Node*> added;
    if (c.menu) added.push_back(addMenu());
    // A plain layer is enough for the loading screen, since only its tag 43 matters here; with it
    // present the menu no longer leads to an exit dialog.
    if (c.loading) added.push_back(scene()->addChild(std::make_unique<eng::Layer>(), 2, 43));
    if (c.game) added.push_back(addGame());
    timer->StartPauseBtn();
    advance(0.2);
    EXPECT_EQ(tagged(PauseLayer::kTag) != nullptr, c.pauseDialog);
    EXPECT_EQ(tagged(ExitLayer::kTag) != nullptr, c.exitDialog);
    // A dialog left open would change what the next case's request does.
    for (int tag : {PauseLayer::kTag, ExitLayer::kTag}) {
      if (eng::Node* d = tagged(tag)) d->removeFromParent();
    }
    for (eng::Node* n : added) n->removeFromParent();
    frame();
  }
}

TEST_F(DispatcherTest, TheRequestIsDecidedWhenTheTimerFiresNotWhenItIsMade) {
  // At this moment the scene holds only the timer layer, where a request opens nothing; the exit
  // dialog can come only from looking again when the delay ends.
  timer->StartPauseBtn();
  FakeMenu* menu = addMenu();  // the menu arrives within the 0.1 s
  advance(0.2);
  EXPECT_EQ(tagged(PauseLayer::kTag), nullptr);
  EXPECT_NE(tagged(ExitLayer::kTag), nullptr);
  EXPECT_EQ(menu->switches, std::vector<bool>{false});
}

TEST_F(DispatcherTest, PlatformPauseReachesTheDispatcherOnlyWhenTheSceneHoldsTheTimerLayer) {
  GB_InstallPlatformHandlers();
  eng::Node* game = addGame();
  eng::PlatformRequests::instance().postPause();
  advance(0.2);
  ASSERT_NE(tagged(PauseLayer::kTag), nullptr);

  // Without the timer layer, and without any scene, the request is dropped.
  tagged(PauseLayer::kTag)->removeFromParent();
  timer->removeFromParent();
  frame();
  eng::PlatformRequests::instance().postPause();
  // Five times the dispatcher's delay, so a request that was merely late would show up as a second
  // child beside the game.
  advance(0.5);
  EXPECT_EQ(scene()->getChildrenCount(), 1u);
  EXPECT_EQ(tagged(kGameTag), game);
  // This drops the scene and its nodes, `game` included; the direct call after it must cope with
  // having no scene to search.
  eng::Director::instance().reset();
  GB_StartPauseBtn();
  EXPECT_EQ(scene(), nullptr);
}

TEST_F(DispatcherTest, CloseTipMsgRemovesTheTipAndIgnoresNull) {
  eng::Node* tip = scene()->addChild(std::make_unique<eng::Node>(), 100, 35);
  timer->CloseTipMsg(nullptr);
  EXPECT_EQ(tagged(35), tip);
  timer->CloseTipMsg(tip);
  // The tip leaves the tree at once, before another frame runs; only its destruction waits.
  EXPECT_EQ(tagged(35), nullptr);
  frame();  // destroyed at the end of the frame without harm
  EXPECT_EQ(scene()->getChildrenCount(), 1u);
}

// --- the usage-event sender ------------------------------------------------------------------------

namespace {

// A platform that has every method but AddData.
class NoAddDataBridge : public eng::RecordingBridge {
 public:
  // Returns false without calling the base class, so the event is refused and not recorded either,
  // while the other calls are still recorded.
  bool AddData(int) override { return false; }
};

}  // namespace

TEST_F(ShellTest, UsageSenderSendsAtMostOncePer30SecondsAndOnlyAfterAnEvent) {
  struct Case {
    const char* name;
    bool hasAddData;
    std::vector<double> events;     // seconds after start-up at which an event is reported
    std::vector<double> sendTimes;  // seconds after start-up at which SendData reaches the platform
  };
  // Sends fall on fixed 30-second marks counted from start-up, not from the event: an event at
  // 30.5 goes out at 60, not at 60.5, and those at 1, 10 and 29.5 share the send at 30.
  const Case cases[] = {
      {"no event", true, {}, {}},
      {"one event", true, {1.0}, {30.0}},
      {"several events in one period", true, {1.0, 10.0, 29.5}, {30.0}},
      {"events in two periods", true, {1.0, 40.0}, {30.0, 60.0}},
      {"an event just after a send waits a whole period", true, {30.5}, {60.0}},
      {"a platform without AddData", false, {1.0, 10.0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop body so that it outlives the frames and the TearDown that may still
    // use it.
    NoAddDataBridge partial;
    eng::PlatformBridge* platform = c.hasAddData ? static_cast<eng::PlatformBridge*>(&bridge) : &partial;
    eng::installBridge(platform);
    auto* recording = static_cast<eng::RecordingBridge*>(platform);
    // Clears the pending-send flag of the previous case, which could otherwise cause a send
    // without an event; the bridge is already installed, so start-up runs against the right
    // platform.
    LumoDataMgr::ResetForTests();
    launch();
    std::vector<double> sent;
    std::size_t next = 0;
    // 3900 frames are 65 seconds: past the marks at 30 and 60, short of the one at 90.
    for (int f = 1; f <= 65 * 60; ++f) {
      frame();
      const double t = f / 60.0;
      // The tolerance keeps rounding in f / 60.0 from delaying an event by a frame, and the loop
      // lets several events fall due in one frame.
      while (next < c.events.size() && t >= c.events[next] - 1e-9) {
        GB_SDK_Interface::Instance()->AddData(34);
        ++next;
      }
      for (const std::string& call : recording->take()) {
        // Rounding to a tenth absorbs a frame of lateness, so 1801 / 60 = 30.017 becomes exactly
        // 30.0 and the vectors can be compared with ==.
        if (call == "SendData") sent.push_back(std::round(t * 10.0) / 10.0);
      }
    }
    EXPECT_EQ(sent, c.sendTimes);
    // Every event was followed by a send, which cleared the flag; without AddData it was never set.
    EXPECT_FALSE(getLumoDataMgr()->getIsSendData());
    // Restarts the fixture by hand between cases; the framework's own SetUp before the first and
    // TearDown after the last keep the calls paired.
    TearDown();
    SetUp();
  }
}
