/*
 * Logs recorded calls as text lines in one list. Where a call also changes volume or music state,
 * NullAudio applies it first, so the getters answer as they would without recording. take() moves
 * a cursor and erases nothing, so heard() still returns the full history.
 */
#include "engine/platform/audio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace eng {

std::string formatVolume(float v) {
  // NaN equals nothing, itself included, so the read-back test below could never match it.
  if (v == 0.f || std::isnan(v)) return "0";  // also folds -0
  // The fewest significant digits that read back as the same float.
  char buf[32];
  // For 0.1f one digit already gives "0.1", which reads back equal; nine digits are enough for any
  // finite float.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

void RecordingAudio::playEffect(std::string_view path) {
  heard_.push_back("effect " + std::string(path));
}

void RecordingAudio::setEffectsVolume(float v) {
  NullAudio::setEffectsVolume(v);
  heard_.push_back("effects-volume " + formatVolume(v));
}

void RecordingAudio::playMusic(std::string_view path, bool loop) {
  NullAudio::playMusic(path, loop);
  std::string line = "music " + std::string(path);
  if (loop) line += " loop";
  heard_.push_back(std::move(line));
}

void RecordingAudio::stopMusic(bool release) {
  NullAudio::stopMusic(release);
  heard_.push_back("music stop");
}

void RecordingAudio::pauseMusic() {
  NullAudio::pauseMusic();
  heard_.push_back("music pause");
}

void RecordingAudio::resumeMusic() {
  NullAudio::resumeMusic();
  heard_.push_back("music resume");
}

void RecordingAudio::setMusicVolume(float v) {
  NullAudio::setMusicVolume(v);
  heard_.push_back("music-volume " + formatVolume(v));
}

std::vector<std::string> RecordingAudio::take() {
  std::vector<std::string> out(heard_.begin() + static_cast<std::ptrdiff_t>(taken_), heard_.end());
  taken_ = heard_.size();
  return out;
}

}  // namespace eng
