// The game's end of the platform bridge, on a platform with every method and on one without any, and
// the two callbacks from the platform.
#include "Classes/App/TimerLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "engine/ui/label.h"
#include "tests/shell/shell_fixture.h"

namespace {

class BridgeTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    sdk = new GB_SDK_Interface();
  }
  GB_SDK_Interface* sdk = nullptr;
  eng::NullBridge none;
};

}  // namespace

TEST_F(BridgeTest, IsRegisteredAsItsSingletonWhenBuilt) {
  EXPECT_EQ(GB_SDK_Interface::Instance(), sdk);
}

TEST_F(BridgeTest, CallsReachThePlatformAndReportWhetherItHadTheMethod) {
  struct Case {
    const char* name;
    bool platformHasMethods;
    bool more;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"recording platform", true, true, {"AddData 26", "SendData", "More", "FinishGame"}},
      {"platform without the methods", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::installBridge(c.platformHasMethods ? static_cast<eng::PlatformBridge*>(&bridge) : &none);
    LumoDataMgr::ResetForTests();
    bridge.take();
    sdk->AddData(26);
    // The send flag follows the platform: without AddData no SendData would ever follow.
    EXPECT_EQ(getLumoDataMgr()->getIsSendData(), c.platformHasMethods);
    sdk->SendData();
    EXPECT_EQ(sdk->More(), c.more);
    sdk->FinishGame();
    EXPECT_EQ(bridge.take(), c.calls);
  }
}

TEST_F(BridgeTest, ReportUsageWorksWithAndWithoutTheObject) {
  EXPECT_TRUE(GB_ReportUsage(34));
  EXPECT_TRUE(getLumoDataMgr()->getIsSendData());
  delete sdk;
  LumoDataMgr::ResetForTests();
  EXPECT_TRUE(GB_ReportUsage(35));
  EXPECT_TRUE(getLumoDataMgr()->getIsSendData());
  EXPECT_EQ(bridge.take(), (std::vector<std::string>{"AddData 34", "AddData 35"}));
  eng::installBridge(&none);
  LumoDataMgr::ResetForTests();
  EXPECT_FALSE(GB_ReportUsage(36));
  EXPECT_FALSE(getLumoDataMgr()->getIsSendData());
}

TEST_F(BridgeTest, IsYlfKeepsThePlatformsLastAnswerForWhenTheMethodIsMissing) {
  eng::installBridge(&none);
  EXPECT_FALSE(sdk->isYLF());  // never answered yet
  eng::installBridge(&bridge);
  bridge.setYlfAnswer(true);
  EXPECT_TRUE(sdk->isYLF());
  eng::installBridge(&none);
  EXPECT_TRUE(sdk->isYLF());
  eng::installBridge(&bridge);
  bridge.setYlfAnswer(false);
  EXPECT_FALSE(sdk->isYLF());
  eng::installBridge(&none);
  EXPECT_FALSE(sdk->isYLF());
}

// --- the platform's user id ------------------------------------------------------------------------

namespace {

std::string userIdLine(CenterLayer* menu) {
  auto* text = menu && menu->getRoot() ? menu->getRoot()->findAs<eng::Text>("UserId") : nullptr;
  return text ? text->getString() : "<none>";
}

}  // namespace

TEST_F(ShellTest, UserIdIsStoredAndShownByTheMenuWhenItIsUp) {
  bridge.setYlfAnswer(true);  // the menu shows the id line only on such a platform
  launch();
  // The game screen (or the logo) is up: only the store takes it.
  GB_returnUserId("first");
  EXPECT_EQ(eng::settings().getText("user_id", ""), "first");
  EXPECT_EQ(getLumoDataMgr()->getUserId(), "first");

  advance(7.0);
  auto* menu = dynamic_cast<CenterLayer*>(tagged(CenterLayer::kTag));
  ASSERT_NE(menu, nullptr);
  // A menu built later reads the id from the store.
  EXPECT_EQ(userIdLine(menu), getGameStringData()->GetData(170) + "first");
  // Through the platform's request, which reaches the game in the next frame.
  eng::PlatformRequests::instance().postUserId("abc");
  EXPECT_EQ(eng::settings().getText("user_id", ""), "first");
  frame();
  EXPECT_EQ(eng::settings().getText("user_id", ""), "abc");
  EXPECT_EQ(userIdLine(menu), getGameStringData()->GetData(170) + "abc");
}

TEST_F(ShellTest, UserIdWithoutASceneIsStillStored) {
  GB_returnUserId("lonely");
  EXPECT_EQ(eng::settings().getText("user_id", ""), "lonely");
}
