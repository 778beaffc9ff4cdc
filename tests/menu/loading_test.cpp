// The loading screen: the cache purge on entry, one request per frame in list order, completion by count
// whatever the order of arrival, the resume flag, and the two alerts of a bad atlas.
#include "tests/menu/menu_fixture.h"

#include <filesystem>
#include <fstream>

#include "Classes/Board/Lumo.h"
#include "engine/assets/texture.h"
#include "tests/platform/temp_dir.h"

namespace {

class LoadingTest : public MenuTest {
 protected:
  // The loading screen as the menu puts it up, over a menu with the mode stored.
  GameLoading* putUpLoading(int mode) {
    eng::settings().setInt("nowMode", mode);
    openRevealedMenu();
    auto screen = eng::make<GameLoading>();
    return scene()->add(std::move(screen), GameLoading::kZOrder, GameLoading::kTag);
  }
  // The manifest's pictures, loaded now (the texture cache keeps them).
  std::vector<std::shared_ptr<eng::Texture>> manifestTextures() {
    std::vector<std::shared_ptr<eng::Texture>> out;
    for (const std::string& name : manifest->getUIFileNameDeq()) out.push_back(eng::TextureCache::instance().addImage(name));
    return out;
  }
  bool hasFrame(const char* name) { return eng::SpriteFrameCache::instance().getSpriteFrameByName(name) != nullptr; }
};

TEST_F(LoadingTest, EnteringPurgesEveryFrameAndTextureLoadedBefore) {
  // The timer layer loaded the launch atlases when it entered.
  ASSERT_TRUE(hasFrame("destroy_effect_0.png"));
  ASSERT_TRUE(hasFrame("red_0.png"));
  ASSERT_GT(eng::TextureCache::instance().cachedCount(), 0u);
  GameLoading* screen = putUpLoading(LumoDataMgr::kModeClassic);
  EXPECT_FALSE(hasFrame("destroy_effect_0.png"));
  EXPECT_FALSE(hasFrame("red_0.png"));
  EXPECT_FALSE(hasFrame("loading_back.png"));
  EXPECT_EQ(eng::TextureCache::instance().cachedCount(), 0u);
  EXPECT_EQ(screen->getAtlasTotal(), 16u);
  EXPECT_EQ(screen->getPendingAtlases().size(), 16u);
  EXPECT_TRUE(screen->isLoadingAtlases());
}

TEST_F(LoadingTest, WaitsOneSecondThenRequestsOneAtlasPerFrameInListOrder) {
  GameLoading* screen = putUpLoading(LumoDataMgr::kModeClassic);
  const std::deque<std::string> names = manifest->getUIFileNameDeq();
  frames(60);
  EXPECT_EQ(screen->getPendingAtlases().size(), 16u);
  for (std::size_t i = 1; i < 16; ++i) {
    frame();
    ASSERT_EQ(screen->getPendingAtlases().size(), 16u - i);
    EXPECT_EQ(screen->getPendingAtlases().front(), names[i]);
  }
  // The last request goes out on the 16th frame; its picture is decoded and delivered in that same step,
  // which completes the loading: the screen is gone by the end of the frame (so it is looked up again,
  // not used through the old pointer).
  frame();
  EXPECT_EQ(loading(), nullptr);
  EXPECT_NE(game(), nullptr);
}

TEST_F(LoadingTest, TheSixteenthArrivalCompletesWhateverTheOrder) {
  struct Case {
    const char* name;
    std::vector<int> order;
  };
  std::vector<int> forward(16), backward(16), interleaved;
  for (int i = 0; i < 16; ++i) forward[i] = i, backward[i] = 15 - i;
  for (int i = 1; i < 16; i += 2) interleaved.push_back(i);
  for (int i = 0; i < 16; i += 2) interleaved.push_back(i);
  for (const Case& c : {Case{"forward", forward}, Case{"backward", backward}, Case{"odd first", interleaved}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameLoading* screen = putUpLoading(LumoDataMgr::kModeClassic);
    const auto textures = manifestTextures();
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      screen->loadingTextureCallBack(textures[c.order[k]]);
      if (k + 1 < c.order.size()) {
        ASSERT_EQ(game(), nullptr) << "after " << k + 1;
        ASSERT_NE(menu(), nullptr);
      }
    }
    EXPECT_EQ(screen->getAtlasLoaded(), 16u);
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->getLocalZOrder(), 2);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(loading(), nullptr);
    EXPECT_EQ(data()->getLevel(), 1);
    TearDown();
  }
}

TEST_F(LoadingTest, ARealLoadEndsOnTheGameScreenWithTheBrushFramesBack) {
  struct Case {
    int mode;
    bool timeMeter;
  };
  for (const Case& c : {Case{LumoDataMgr::kModeClassic, false}, Case{LumoDataMgr::kModeTime, true}}) {
    SCOPED_TRACE(c.mode);
    SetUp();
    putUpLoading(c.mode);
    ASSERT_TRUE(runUntil([&] { return game() != nullptr; }, 200));
    frame();
    EXPECT_EQ(loading(), nullptr);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(found(game())->getTimeMeter() != nullptr, c.timeMeter);
    // The brush's burst frames come back with the manifest's last atlas.
    for (const char* f : {"destroy_effect_0.png", "destroy_effect_1.png", "GameLayer_0.png"}) EXPECT_TRUE(hasFrame(f)) << f;
    EXPECT_TRUE(alerts.take().empty());
    TearDown();
  }
}

TEST_F(LoadingTest, TheContinueFlagResumesTheSavedGame) {
  const std::string board(100, '0');
  std::string text = board;
  for (int i = 0; i < 30; ++i) text[i] = static_cast<char>('1' + (i % 5));
  // A snapshot as the pause dialog stores it: level 3, score 2150.
  eng::settings().setInt("nowMode", LumoDataMgr::kModeClassic);
  {
    LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeClassic);
    ASSERT_NE(screen, nullptr);
    screen->getBoard()->placeStarsFromText(text);
    data()->setLevel(3);
    data()->setCurScore(2150);
    screen->getBoard()->saveCurStars();
    screen->removeFromParent();
    frame();
  }
  data()->setLevel(1);
  data()->setCurScore(0);
  GameLoading* screen = putUpLoading(LumoDataMgr::kModeClassic);
  data()->setIsContinue(true);
  for (const auto& t : manifestTextures()) screen->loadingTextureCallBack(t);
  ASSERT_NE(game(), nullptr);
  EXPECT_EQ(data()->getLevel(), 3);
  EXPECT_EQ(data()->getCurScore(), 2150);
}

TEST_F(LoadingTest, AnyOtherModeShowsNoScreen) {
  GameLoading* screen = putUpLoading(5);
  for (const auto& t : manifestTextures()) screen->loadingTextureCallBack(t);
  frame();
  EXPECT_EQ(game(), nullptr);
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(loading(), nullptr);
}

TEST_F(LoadingTest, ATextureWithoutPathRaisesNullTitledWithItsDescription) {
  GameLoading* screen = putUpLoading(LumoDataMgr::kModeClassic);
  auto nameless = std::make_shared<eng::Texture>("", 2, 2, std::vector<std::uint8_t>(16, 255));
  screen->loadingTextureCallBack(nameless);
  screen->loadingTextureCallBack(nullptr);  // a missing picture is ignored
  const auto shown = alerts.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "NULL");
  EXPECT_NE(shown[0].title.find("2x2"), std::string::npos);
  EXPECT_EQ(screen->getAtlasLoaded(), 0u);
}

// A picture named with five characters, served from a copy of the resource root.
class ShortPathTest : public LoadingTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(LUMO_RESOURCE_DIR)) {
      fs::create_symlink(entry.path(), root / entry.path().filename());
    }
    fs::copy_file(fs::path(LUMO_RESOURCE_DIR) / "bank.png", root / "b.png");
    LoadingTest::SetUp();
    eng::FileUtils::instance().setResourceRoot(root.string());
  }
  lumo_test::TempDir scratch;
  const std::filesystem::path root = scratch.root();
};

TEST_F(ShortPathTest, AFiveCharacterPathRaisesTheAlertAndBlocksCompletion) {
  manifest->getUIFileNameDeq()[0] = "b.png";
  GameLoading* screen = putUpLoading(LumoDataMgr::kModeClassic);
  advance(2.0);
  const auto shown = alerts.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "");
  EXPECT_EQ(shown[0].message, "PathSize <= 5");
  EXPECT_EQ(screen->getAtlasLoaded(), 15u);
  EXPECT_EQ(loading(), screen);
  EXPECT_NE(menu(), nullptr);
  EXPECT_EQ(game(), nullptr);
}

}  // namespace
