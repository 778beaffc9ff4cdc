#pragma once
// The loading screen (tag 43, z-order 2): shows the loading animation, preloads the atlases of the
// resource manifest one request per frame, and when the last one has arrived replaces the main menu by
// the game screen, started, resumed or time-started by the mode.
#include <deque>
#include <memory>
#include <string>

#include "Classes/Common/SceneTags.h"
#include "engine/core/node.h"

namespace eng {
class Texture;
}

class GameLoading : public eng::Layer {
 public:
  static constexpr int kTag = lumo_scene::kLoadingTag;
  static constexpr int kZOrder = lumo_scene::kLoadingZ;
  // Seconds between building the screen and its first request.
  static constexpr double kStartDelay = 1.0;

  bool init() override;
  void onEnter() override;
  void update(float dt) override;  // one request per frame while requests remain

  // The atlas callback: runs on the main thread with each loaded picture (null when it is missing).
  void loadingTextureCallBack(std::shared_ptr<eng::Texture> texture);

  std::size_t getAtlasTotal() const { return atlasTotal; }
  std::size_t getAtlasLoaded() const { return atlasLoaded; }
  bool isLoadingAtlases() const { return loadingAtlases; }
  const std::deque<std::string>& getPendingAtlases() const { return pendingAtlases; }

 private:
  void finishLoading();

  std::deque<std::string> pendingAtlases;
  std::size_t atlasTotal = 0;
  std::size_t atlasLoaded = 0;
  bool loadingAtlases = false;
  bool reservedAhead = false;
};
