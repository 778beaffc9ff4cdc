/*
 * Turns the engine's audio calls into calls to the page's own player. Sound names are resolved to
 * files first, and music and volume changes go through NullAudio before the page is told.
 */
#include "hosts/web/web_audio.h"

#include <algorithm>

#include "engine/assets/file_utils.h"
#include "hosts/web/web_glue.h"

namespace lumo::web {

namespace {
float clampVolume(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

void WebAudio::playEffect(std::string_view path) {
  // An empty result means no file to play, so the effect is skipped silently.
  std::string file = eng::resolveSoundFile(path);
  if (!file.empty()) lumo_web_play_effect(file.c_str());
}

void WebAudio::preloadEffect(std::string_view path) {
  std::string file = eng::resolveSoundFile(path);
  if (!file.empty()) lumo_web_preload_effect(file.c_str());
}

void WebAudio::stopAllEffects() { lumo_web_stop_effects(); }

void WebAudio::setEffectsVolume(float volume) {
  // Must come before the page call, which reads both volumes back through the getters; 1.5 is
  // passed on as 1.
  NullAudio::setEffectsVolume(clampVolume(volume));
  lumo_web_set_volumes(getEffectsVolume(), getMusicVolume());
}

void WebAudio::setMusicVolume(float volume) {
  NullAudio::setMusicVolume(clampVolume(volume));
  lumo_web_set_volumes(getEffectsVolume(), getMusicVolume());
}

void WebAudio::playMusic(std::string_view path, bool loop) {
  std::string file = eng::resolveSoundFile(path);
  // Unresolved music still ends the current track.
  if (file.empty()) {
    stopMusic(false);
    return;
  }
  // The base is given the path as asked for, the page the resolved file.
  NullAudio::playMusic(path, loop);
  lumo_web_play_music(file.c_str(), loop ? 1 : 0);
}

void WebAudio::stopMusic(bool release) {
  NullAudio::stopMusic(release);
  lumo_web_stop_music();
}

void WebAudio::pauseMusic() {
  NullAudio::pauseMusic();
  lumo_web_pause_music();
}

void WebAudio::resumeMusic() {
  NullAudio::resumeMusic();
  lumo_web_resume_music();
}

}  // namespace lumo::web
