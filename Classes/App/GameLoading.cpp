// The loading screen: the spinner animation, the cache purge on entry, the paced atlas requests and the
// hand-over to the game screen.
#include "Classes/App/GameLoading.h"

#include <cstdio>
#include <vector>

#include "Classes/Common/GameScreenRole.h"
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneTags.h"
#include "Classes/Interface/Base/LoadConf.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/sprite.h"

namespace {

constexpr int kMainMenuTag = lumo_scene::kMainMenuTag;
constexpr int kGameScreenTag = lumo_scene::kGameScreenTag, kGameScreenZ = lumo_scene::kGameScreenZ;
const char* const kStartKey = "GameLoading.start";

// What the alert names a texture by: its id, size and resource name.
std::string describe(const eng::Texture& t) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "<Texture id=%llu %dx%d path='", static_cast<unsigned long long>(t.getId()),
                t.getWidth(), t.getHeight());
  return std::string(buf) + t.getPath() + "'>";
}

// The plist beside an atlas's picture: its resource name with the last four characters (".png") replaced.
std::string atlasPlistOf(const std::string& picture) { return picture.substr(0, picture.size() - 4) + ".plist"; }

}  // namespace

bool GameLoading::init() {
  if (!eng::Layer::init()) return false;
  eng::SpriteFrameCache& frames = eng::SpriteFrameCache::instance();
  frames.addSpriteFramesWithFile("Loading.plist");

  const eng::Vec2 centre = visibleCentre();
  if (auto back = eng::Sprite::createWithSpriteFrameName("loading_back.png")) {
    back->setPosition(centre);
    addChild(std::move(back));
  }
  if (auto spinner = eng::Sprite::createWithSpriteFrameName("loading_1.png")) {
    spinner->setPosition(centre.x, centre.y + 265.f);
    std::vector<std::shared_ptr<eng::SpriteFrame>> seq;
    for (int i = 1; i <= 8; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "loading_%d.png", i);
      if (auto f = frames.getSpriteFrameByName(name)) seq.push_back(std::move(f));
    }
    if (!seq.empty()) spinner->runAction(eng::act::animate(std::move(seq), 0.2f, 1));
    addChild(std::move(spinner));
  }

  // The screen covers the menu: taps must not reach the buttons below while the pictures load.
  eng::TouchListener touch;
  touch.swallow = true;
  touch.onBegan = [](const eng::Touch&) { return true; };
  eng::Director::instance().input().addTouchListener(this, std::move(touch));

  scheduleOnce(kStartKey, [this](float) { scheduleUpdate(); }, kStartDelay);
  return true;
}

void GameLoading::onEnter() {
  eng::Layer::onEnter();
  eng::SpriteFrameCache::instance().removeAll();
  eng::TextureCache::instance().removeAll();
  // The game screen's pictures are found on the loader's worker while the atlases load, not in the frame
  // that builds it.
  eng::lookUpLayoutPictures();
  lumo_screens::readGameScreenAhead();
  pendingAtlases.clear();
  if (LoadConf* conf = LoadConf::Instance()) pendingAtlases = conf->getUIFileNameDeq();
  atlasTotal = pendingAtlases.size();
  loadingAtlases = true;
}

void GameLoading::update(float) {
  if (!reservedAhead) {
    // Before the atlases arrive, apart from the frame that builds the screen, which then finds it made.
    reservedAhead = true;
    lumo_screens::reserveGameScreenAhead();
  }
  if (!loadingAtlases) return;
  if (!pendingAtlases.empty()) {
    const std::string name = pendingAtlases.front();
    pendingAtlases.pop_front();
    // The atlas's plist is read and parsed on the loader's worker ahead of its picture, so the frame the
    // picture arrives in only installs the frames.
    if (name.size() > 5) eng::SpriteFrameCache::instance().parseInBackground(atlasPlistOf(name));
    eng::TextureCache::instance().addImageAsync(
        name, [this](std::shared_ptr<eng::Texture> texture) { loadingTextureCallBack(std::move(texture)); });
  }
  if (pendingAtlases.empty()) loadingAtlases = false;
}

void GameLoading::loadingTextureCallBack(std::shared_ptr<eng::Texture> texture) {
  if (!texture) return;
  const std::string path = eng::TextureCache::instance().getFilePath(*texture);
  if (path.empty()) {
    eng::alert().show(describe(*texture), "NULL");
    return;
  }
  if (path.size() <= 5) {
    eng::alert().show("", "PathSize <= 5");
    return;
  }
  eng::SpriteFrameCache::instance().addSpriteFrames(atlasPlistOf(path), texture);
  ++atlasLoaded;
  if (atlasLoaded >= atlasTotal && eng::Director::instance().getRunningScene()) finishLoading();
}

void GameLoading::finishLoading() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  scene->removeChildByTag(kMainMenuTag);
  auto screen = lumo_screens::makeGameScreen();
  const int mode = LumoDataMgr::nowMode();
  if (screen && mode == LumoDataMgr::kModeClassic) {
    LumoGameScreen* game = scene->add(std::move(screen), kGameScreenZ, kGameScreenTag);
    if (getLumoDataMgr()->getIsContinue()) {
      game->OnResume();
    } else {
      game->StartGame();
    }
  } else if (screen && mode == LumoDataMgr::kModeTime) {
    LumoGameScreen* game = scene->add(std::move(screen), kGameScreenZ, kGameScreenTag);
    game->StartTimeGame();
    scene->removeChildByTag(kMainMenuTag);
  }
  // Any other mode: the screen is dropped unseen.
  removeFromParent();
}
