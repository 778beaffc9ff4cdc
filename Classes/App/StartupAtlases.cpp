/*
 * Adds the frames of each listed atlas to the shared sprite-frame cache, every entry naming the
 * plist first and its picture second; TimerLayer runs this on entering the scene, before it starts
 * its timer for usage data.
 */
#include "Classes/App/StartupAtlases.h"

#include "engine/assets/sprite_frame_cache.h"

void LoadStartupAtlases() {
  static const char* const kAtlases[][2] = {
      {"ui_cat/cat/red/red.plist", "ui_cat/cat/red/red.png"},
      {"ui_cat/cat/yellow/yellow.plist", "ui_cat/cat/yellow/yellow.png"},
      {"ui_cat/cat/blue/blue.plist", "ui_cat/cat/blue/blue.png"},
      {"ui_cat/cat/green/green.plist", "ui_cat/cat/green/green.png"},
      {"ui_cat/cat/purple/purple.plist", "ui_cat/cat/purple/purple.png"},
      {"effect/destroy_effect.plist", "effect/destroy_effect.png"},
      {"ui_cat/wait/waitting.plist", "ui_cat/wait/waitting.png"},
  };
  eng::SpriteFrameCache& cache = eng::SpriteFrameCache::instance();
  for (const auto& atlas : kAtlases) cache.addSpriteFramesWithFile(atlas[0], atlas[1]);
}
