// Start-up, the start logo's hand-over to the main menu, and background / foreground.
#include <algorithm>

#include "Classes/App/StartGame.h"
#include "Classes/App/TimerLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "tests/shell/shell_fixture.h"

namespace {

constexpr int kFramesToMenu = 414;  // 2.7 + 1.5 + 2.7 s at 60 frames a second

// Searches by type because the start layer carries no tag. Returns null once the logo has handed
// over or been cleared.
StartGame* startLayer(eng::Scene* scene) {
  for (eng::Node* child : scene->getChildren()) {
    if (auto* start = dynamic_cast<StartGame*>(child)) return start;
  }
  return nullptr;
}

}  // namespace

TEST_F(ShellTest, StartUpBuildsTheManifestTheBridgeAndTheSceneInOrder) {
  EXPECT_EQ(LoadConf::Instance(), nullptr);
  EXPECT_EQ(GB_SDK_Interface::Instance(), nullptr);
  // Wrong values on purpose: the checks for 720 x 1280 and 1/60 s below can then pass only if the
  // start-up sets them itself.
  eng::Director::instance().setAnimationInterval(1.0);
  eng::Director::instance().setDesignResolution({100.f, 100.f}, eng::ResolutionPolicy::ExactFit);
  launch();

  ASSERT_NE(LoadConf::Instance(), nullptr);
  ASSERT_NE(GB_SDK_Interface::Instance(), nullptr);
  EXPECT_EQ(getGameStringData()->GetData(170), "ID: ");  // the configuration was read
  eng::Director& director = eng::Director::instance();
  EXPECT_EQ(director.getDesignSize().width, 720.f);
  EXPECT_EQ(director.getDesignSize().height, 1280.f);
  EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 60.0);

  ASSERT_NE(scene(), nullptr);
  const std::vector<eng::Node*>& children = scene()->getChildren();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_NE(dynamic_cast<TimerLayer*>(children[0]), nullptr);
  EXPECT_EQ(children[0]->getTag(), TimerLayer::kTag);
  EXPECT_EQ(children[0]->getLocalZOrder(), 0);
  EXPECT_NE(dynamic_cast<StartGame*>(children[1]), nullptr);
  EXPECT_EQ(children[1]->getTag(), eng::kNoTag);
  // The message is built only when the check fails, so front() is never called on an empty log.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(ShellTest, ManifestListsTheSixteenAtlasPicturesInLoadOrder) {
  launch();
  const std::deque<std::string>& names = LoadConf::Instance()->getUIFileNameDeq();
  // GameLayer.png stands in the list twice, so there are sixteen entries but fifteen different
  // names. The comparison covers order and repeats, so dropping the second entry would fail here.
  const std::vector<std::string> expected = {
      "AwardScoreLayer.png", "baozha.png",   "crycry.png",   "daiji.png",    "feichu.png",
      "GameLayer.png",       "happy111.png", "huxi.png",     "mobang.png",   "Pause.png",
      "GameLayer.png",       "zhadan.png",   "onlybear.png", "yueliang.png", "diaopai.png",
      "effect/destroy_effect.png"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
  // Init fills afresh: a second call does not append.
  LoadConf::Instance()->Init();
  EXPECT_EQ(LoadConf::Instance()->getUIFileNameDeq().size(), 16u);
}

TEST_F(ShellTest, TimerLayerLoadsTheLaunchAtlasesWhenItEnters) {
  eng::SpriteFrameCache& cache = eng::SpriteFrameCache::instance();
  const char* const frames[] = {"red_0.png", "waitting_0.png"};
  // The fixture empties the frame cache before each test, so these two sample frames can only come
  // from the launch.
  for (const char* f : frames) EXPECT_EQ(cache.getSpriteFrameByName(f), nullptr) << f;
  launch();
  auto* timer = dynamic_cast<TimerLayer*>(tagged(TimerLayer::kTag));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetFrameCache(), &cache);
  for (const char* f : frames) EXPECT_NE(cache.getSpriteFrameByName(f), nullptr) << f;
}

TEST_F(ShellTest, LogoFadesInStaysAndFadesOut) {
  launch();
  StartGame* start = startLayer(scene());
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(start->getChildrenCount(), 1u);
  eng::Node* logo = start->getChildren().front();
  EXPECT_EQ(logo->getOpacity(), 0);
  EXPECT_EQ(logo->getAnchorPoint().x, 0.f);
  EXPECT_EQ(logo->getAnchorPoint().y, 0.f);
  EXPECT_EQ(logo->getPosition().x, 0.f);
  EXPECT_EQ(logo->getPosition().y, 0.f);

  // The fade-in takes 2.7 s, the stay 1.5 s and the fade-out 2.7 s. The three checks fall at 1.35
  // s, 3.45 s and 5.55 s, the middle of each part. One frame changes the opacity by about 1.6, so
  // a tolerance of 3 allows for nearly two frames.
  advance(1.35);  // half the fade-in
  EXPECT_NEAR(logo->getOpacity(), 127, 3);
  advance(2.1);  // in the middle of the stay
  EXPECT_EQ(logo->getOpacity(), 255);
  advance(2.1);  // half the fade-out
  EXPECT_NEAR(logo->getOpacity(), 127, 3);
}

TEST_F(ShellTest, MainMenuReplacesTheLogoSixPointNineSecondsAfterStart) {
  launch();
  // Frame 413 must still show the logo and frame 415 the menu, which leaves one frame of play on
  // either side of the computed 414.
  frames(kFramesToMenu - 1);
  EXPECT_EQ(tagged(CenterLayer::kTag), nullptr);
  EXPECT_NE(startLayer(scene()), nullptr);
  frames(2);
  auto* menu = dynamic_cast<CenterLayer*>(tagged(CenterLayer::kTag));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getLocalZOrder(), 0);
  EXPECT_EQ(startLayer(scene()), nullptr);
  EXPECT_EQ(countTagged(CenterLayer::kTag), 1);
  // The timer layer stays for the whole run.
  EXPECT_NE(dynamic_cast<TimerLayer*>(tagged(TimerLayer::kTag)), nullptr);
  // Running on well past the hand-over shows that it happens once and adds no second menu.
  advance(10.0);
  EXPECT_EQ(countTagged(CenterLayer::kTag), 1);
}

TEST_F(ShellTest, ASceneReplacedBeforeTheLogoEndsGetsNoMenu) {
  launch();
  // At 3.0 s the logo is in its stay. The new scene then runs until 8.0 s, past the 6.9 s at which
  // the menu would have come, and tagged() looks in that new scene.
  advance(3.0);
  eng::Director::instance().runWithScene(eng::make<eng::Scene>());
  advance(5.0);
  EXPECT_EQ(tagged(CenterLayer::kTag), nullptr);
}

TEST_F(ShellTest, BackgroundStopsDrawingMusicAndTimersAndForegroundUndoesThem) {
  launch();
  eng::audio().playMusic("sounds/bg.mp3", true);
  // Drops the record of starting the music, so that the next take() holds the pause alone.
  audio.take();
  eng::Director& director = eng::Director::instance();

  app.applicationDidEnterBackground();
  EXPECT_FALSE(director.isAnimating());
  EXPECT_TRUE(director.isPaused());
  EXPECT_EQ(audio.take(), std::vector<std::string>{"music pause"});
  EXPECT_FALSE(audio.isMusicPlaying());
  // Nothing moves in the background: the logo neither fades nor hands over.
  advance(10.0);
  ASSERT_NE(startLayer(scene()), nullptr);
  ASSERT_FALSE(startLayer(scene())->getChildren().empty());
  EXPECT_EQ(startLayer(scene())->getChildren().front()->getOpacity(), 0);
  EXPECT_EQ(tagged(CenterLayer::kTag), nullptr);

  app.applicationWillEnterForeground();
  EXPECT_TRUE(director.isAnimating());
  EXPECT_FALSE(director.isPaused());
  EXPECT_EQ(audio.take(), std::vector<std::string>{"music resume"});
  EXPECT_TRUE(audio.isMusicPlaying());
  // The full count is needed again, since the time in the background did not count towards the
  // logo.
  frames(kFramesToMenu + 1);
  EXPECT_NE(tagged(CenterLayer::kTag), nullptr);
}

TEST_F(ShellTest, ClearStartScreensTakesTheLogoAndTheMenuButKeepsTheTimerLayer) {
  launch();
  ClearStartScreens();
  EXPECT_EQ(startLayer(scene()), nullptr);
  advance(8.0);  // the logo is gone, so no menu follows
  EXPECT_EQ(tagged(CenterLayer::kTag), nullptr);
  scene()->addChild(eng::make<FakeMenu>(), 0, CenterLayer::kTag);
  ClearStartScreens();
  EXPECT_EQ(tagged(CenterLayer::kTag), nullptr);
  ASSERT_EQ(scene()->getChildrenCount(), 1u);
  EXPECT_EQ(scene()->getChildren().front()->getTag(), TimerLayer::kTag);
}
