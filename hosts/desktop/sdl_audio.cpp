/*
 * Plays effects on mixer channels and music as a single stream. chunkFor() decodes an effect on
 * first use and keeps it by name until the destructor, while playMusic() holds one track at a
 * time. open_ guards the playing, loading and volume calls to the mixer; the volumes and the
 * playing and paused flags are kept either way, so the getters have an answer without a device.
 */
#include "hosts/desktop/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/file_utils.h"
#include "engine/platform/log.h"

namespace lumo {

namespace {

// MIX_MAX_VOLUME is 128, so 0.5 gives 64 and anything above 1 gives 128.
int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

}  // namespace

SdlAudio::SdlAudio() {
  if ((SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      eng::logf(eng::LogLevel::Warning, "no sound: the audio system does not start (%s)", SDL_GetError());
      return;
    }
    // The host may have started audio already; only a start made here is undone in the destructor.
    initedSubsystem_ = true;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);  // WAV needs none of them; missing decoders are fine
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    eng::logf(eng::LogLevel::Warning, "no sound: cannot open the audio device (%s); SDL_AUDIODRIVER=dummy runs silent",
              Mix_GetError());
    return;
  }
  open_ = true;
  Mix_AllocateChannels(16);
}

SdlAudio::~SdlAudio() {
  if (open_) {
    // Playback is halted before the sounds are freed, and they are freed before the mixer closes.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_ != nullptr) Mix_FreeMusic(music_);
    for (auto& [name, chunk] : chunks_) {
      if (chunk != nullptr) Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
  }
  Mix_Quit();
  if (initedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::noteMissing(std::string_view name) {
  // Effects and music share this set. playMusic() looks for a missing track again at each call, so
  // the set is what keeps the log to one line a name.
  if (missing_.find(name) != missing_.end()) return;
  missing_.emplace(name);
  eng::logf(eng::LogLevel::Warning, "sound %.*s not found", static_cast<int>(name.size()), name.data());
}

Mix_Chunk* SdlAudio::chunkFor(std::string_view name) {
  auto it = chunks_.find(name);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  std::string path = resolveSoundFile(name);
  if (path.empty()) {
    noteMissing(name);
  } else {
    chunk = Mix_LoadWAV(path.c_str());
    if (chunk == nullptr)
      eng::logf(eng::LogLevel::Warning, "sound %s cannot be decoded: %s", path.c_str(), Mix_GetError());
  }
  // A failed load is kept as null, so a missing or broken effect is not looked up again at every
  // play.
  chunks_.emplace(std::string(name), chunk);
  return chunk;
}

void SdlAudio::playEffect(std::string_view path) {
  if (!open_) return;
  Mix_Chunk* chunk = chunkFor(path);
  // Channel -1 asks for the first free one; with all sixteen busy the effect is not heard.
  if (chunk != nullptr) Mix_PlayChannel(-1, chunk, 0);
}

void SdlAudio::preloadEffect(std::string_view path) {
  if (open_) chunkFor(path);
}

void SdlAudio::stopAllEffects() {
  if (open_) Mix_HaltChannel(-1);
}

void SdlAudio::setEffectsVolume(float volume) {
  effectsVolume_ = std::clamp(volume, 0.f, 1.f);
  if (open_) Mix_Volume(-1, mixVolume(effectsVolume_));
}

void SdlAudio::playMusic(std::string_view path, bool loop) {
  musicPlaying_ = true;
  musicPaused_ = false;
  if (!open_) return;
  // A track that is still loaded starts again without its file being read. After a failed load
  // music_ is null, so the same name is tried afresh.
  if (music_ == nullptr || musicName_ != path) {
    Mix_HaltMusic();
    if (music_ != nullptr) Mix_FreeMusic(music_);
    music_ = nullptr;
    musicName_.assign(path);
    std::string file = resolveSoundFile(path);
    if (file.empty()) {
      noteMissing(path);
    } else {
      music_ = Mix_LoadMUS(file.c_str());
      if (music_ == nullptr)
        eng::logf(eng::LogLevel::Warning, "music %s cannot be decoded: %s", file.c_str(), Mix_GetError());
    }
  }
  if (music_ == nullptr) return;
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // For music -1 repeats without end and 1 plays once, unlike the channel call above, where 0
  // plays once.
  Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlAudio::stopMusic(bool release) {
  musicPlaying_ = false;
  musicPaused_ = false;
  if (!open_) return;
  Mix_HaltMusic();
  if (release && music_ != nullptr) {
    Mix_FreeMusic(music_);
    music_ = nullptr;
    musicName_.clear();
  }
}

void SdlAudio::pauseMusic() {
  musicPaused_ = musicPlaying_;
  if (open_) Mix_PauseMusic();
}

void SdlAudio::resumeMusic() {
  musicPaused_ = false;
  if (open_) Mix_ResumeMusic();
}

void SdlAudio::setMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.f, 1.f);
  if (open_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

bool SdlAudio::isMusicPlaying() const {
  // Without a device or a loaded track the answer follows the calls made, so a missing track
  // counts as playing until it is paused or stopped. Otherwise the mixer is asked, and a track
  // played once answers false after its end.
  if (!open_ || music_ == nullptr) return musicPlaying_ && !musicPaused_;
  return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

}  // namespace lumo
