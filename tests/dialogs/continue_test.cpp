// The continue dialog over the main menu: new game, cancel, and what it is not (no menu, no keys).
#include "tests/dialogs/dialog_fixture.h"

namespace {

class ContinueTest : public DialogTest {
 protected:
  // The menu at tag 12 with the continue dialog over it, opened the way the menu opens it.
  IfContinue* openOverMenu() {
    CenterLayer* m = ShowMainMenu();
    if (!m) return nullptr;
    IfContinue* ask = scene()->add(eng::make<IfContinue>(), IfContinue::kZOrder, IfContinue::kTag);
    if (!ask) return nullptr;
    ask->SetOutLayer(m);
    m->SwitchControl(false);
    frame();
    return ask;
  }
  // The menu's "set" button: one of those its SwitchControl enables and disables.
  eng::Button* menuButton() {
    CenterLayer* m = menu();
    return m && m->getRoot() ? m->getRoot()->findAs<eng::Button>("set") : nullptr;
  }
};

TEST_F(ContinueTest, BuildsOnlyItsOwnDialogBelowTheCentre) {
  IfContinue* ask = scene()->add(eng::make<IfContinue>(), IfContinue::kZOrder, IfContinue::kTag);
  ASSERT_NE(ask, nullptr);
  ASSERT_NE(ask->getDialogRoot(), nullptr) << "res/NewOrCon.csb loads";
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  EXPECT_FLOAT_EQ(ask->getDialogRoot()->getPositionX(), vis.width / 2.f);
  EXPECT_FLOAT_EQ(ask->getDialogRoot()->getPositionY(), vis.height / 2.f - 50.f);
  for (const char* name : {"ContinueGame", "NewGame", "btn_Cancle"}) {
    EXPECT_NE(ask->getDialogRoot()->findAs<eng::Button>(name), nullptr) << name;
  }
  EXPECT_EQ(ask->getRoot(), nullptr) << "none of the menu's layout";
  EXPECT_EQ(ask->findByName("jingdianmoshi"), nullptr);
}

TEST_F(ContinueTest, HearsNoKeysAndRunsNoDailySequence) {
  // No menu at tag 12, a stand-in game at tag 17: if the dialog heard the back key as the menu does, the
  // dispatcher would open a pause dialog; if it ran the menu's entry, the daily gift would open.
  scene()->addChild(std::make_unique<eng::Layer>(), 2, 17);
  scene()->add(eng::make<IfContinue>(), IfContinue::kZOrder, IfContinue::kTag);
  frame();
  queueBackKey();
  advance(2.0);
  EXPECT_EQ(pauseDialog(), nullptr);
  EXPECT_EQ(child(CenterLayer::kExitTag), nullptr);
  EXPECT_EQ(child(CenterLayer::kDailyTag), nullptr);
  EXPECT_EQ(child(CenterLayer::kAwardTag), nullptr);
  EXPECT_NE(child<IfContinue>(IfContinue::kTag), nullptr);
}

struct PendingCase {
  const char* what;
  int successLv;
  int failLv;
};
void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.what; }

class ContinueNewGameTest : public ContinueTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(ContinueNewGameTest, NewGameDiscardsThePendingRecordAndStartsAtLevelOne) {
  const PendingCase c = GetParam();
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setLevel(6);
  data()->setCurScore(9000);
  data()->setSuccessLv(c.successLv);
  data()->setSuccessScore(c.successLv ? 8000 : 0);
  data()->setFailLv(c.failLv);
  data()->setFailScore(c.failLv ? 7000 : 0);
  data()->setIsLoading(true);  // pictures loaded: the game screen comes at once
  IfContinue* ask = openOverMenu();
  ASSERT_NE(ask, nullptr);
  audio.take();

  ASSERT_TRUE(press(ask->getDialogRoot(), "NewGame"));
  frame();
  EXPECT_TRUE(heard("effect sounds/e_clickpop.mp3"));
  EXPECT_EQ(child<IfContinue>(IfContinue::kTag), nullptr);
  EXPECT_NE(gameScreen(), nullptr) << "a new classic game starts";
  EXPECT_EQ(data()->getLevel(), 1);
  EXPECT_EQ(data()->getCurScore(), 0);
  EXPECT_EQ(data()->getSuccessLv(), 0);
  EXPECT_EQ(data()->getSuccessScore(), 0);
  EXPECT_EQ(data()->getFailLv(), 0);
  EXPECT_EQ(data()->getFailScore(), 0);
}

INSTANTIATE_TEST_SUITE_P(Records, ContinueNewGameTest,
                         ::testing::Values(PendingCase{"win", 4, 0}, PendingCase{"fail", 0, 5}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ContinueTest, CancelReenablesTheMenuWithoutASound) {
  IfContinue* ask = openOverMenu();
  ASSERT_NE(ask, nullptr);
  ASSERT_NE(menuButton(), nullptr);
  ASSERT_FALSE(menuButton()->isEnabled()) << "the menu is disabled under the dialog";
  audio.take();

  ASSERT_TRUE(press(ask->getDialogRoot(), "btn_Cancle"));
  EXPECT_EQ(child<IfContinue>(IfContinue::kTag), nullptr);
  EXPECT_NE(menu(), nullptr);
  EXPECT_TRUE(menuButton()->isEnabled());
  EXPECT_FALSE(heard("effect sounds/e_clickpop.mp3"));
  EXPECT_FALSE(heard("effect sounds/click.mp3"));
}

class ContinueNoOuterTest : public ContinueTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContinueNoOuterTest, ButtonsDoNothingWithoutTheMenu) {
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  data()->setSuccessLv(3);
  data()->setIsLoading(true);
  IfContinue* ask = scene()->add(eng::make<IfContinue>(), IfContinue::kZOrder, IfContinue::kTag);
  frame();
  ASSERT_TRUE(press(ask->getDialogRoot(), GetParam()));
  advance(0.5);
  EXPECT_EQ(child<IfContinue>(IfContinue::kTag), ask) << "the dialog stays";
  EXPECT_EQ(gameScreen(), nullptr);
  EXPECT_EQ(child(CenterLayer::kLoadingTag), nullptr);
  EXPECT_EQ(data()->getSuccessLv(), 3) << "no record is touched";
}

INSTANTIATE_TEST_SUITE_P(Buttons, ContinueNoOuterTest,
                         ::testing::Values("ContinueGame", "NewGame", "btn_Cancle"));

}  // namespace
