#pragma once
// Sound effects and music on SDL_mixer. Names resolve inside the resource root only. A name whose file is
// missing is served by a file of the same stem in a format the mixer reads (.wav, .ogg, .mp3, .flac, in that
// order), so "sounds/x.mp3" plays "sounds/x.wav". Without an audio device everything is remembered and
// nothing plays.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/assets/file_utils.h"
#include "engine/platform/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace lumo {

using eng::resolveSoundFile;

class SdlAudio : public eng::Audio {
 public:
  // Opens the default audio device (SDL_AUDIODRIVER=dummy works); logs once when it cannot.
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool hasDevice() const { return open_; }

  void playEffect(std::string_view path) override;
  void preloadEffect(std::string_view path) override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override { return effectsVolume_; }
  void playMusic(std::string_view path, bool loop) override;
  void stopMusic(bool release = false) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setMusicVolume(float volume) override;
  float getMusicVolume() const override { return musicVolume_; }
  bool isMusicPlaying() const override;

 private:
  Mix_Chunk* chunkFor(std::string_view name);
  void noteMissing(std::string_view name);

  bool open_ = false;
  bool initedSubsystem_ = false;
  float effectsVolume_ = 1.f, musicVolume_ = 1.f;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;  // null for a name that resolves to nothing
  std::set<std::string, std::less<>> missing_;             // names already logged
  Mix_Music* music_ = nullptr;
  std::string musicName_;
  bool musicPlaying_ = false, musicPaused_ = false;  // state without a device
};

}  // namespace lumo
