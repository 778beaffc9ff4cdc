#pragma once
// Sound on Web Audio. Names resolve as on the desktop (a missing "x.mp3" is served by "x.wav"); the page
// starts its audio on the first touch, as browsers require: music asked for before that starts then, and
// effects before that are not heard. Volumes are the game's own (0 mutes).
#include <string>
#include <string_view>

#include "engine/platform/audio.h"

namespace lumo::web {

class WebAudio : public eng::NullAudio {
 public:
  void playEffect(std::string_view path) override;
  void preloadEffect(std::string_view path) override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  void playMusic(std::string_view path, bool loop) override;
  void stopMusic(bool release) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setMusicVolume(float volume) override;
};

}  // namespace lumo::web
