#pragma once
// Sound effects and background music, by resource name.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void playEffect(std::string_view path) = 0;
  virtual void preloadEffect(std::string_view path) = 0;
  virtual void stopAllEffects() = 0;
  virtual void setEffectsVolume(float volume) = 0;
  virtual float getEffectsVolume() const = 0;
  virtual void playMusic(std::string_view path, bool loop) = 0;
  // `release` also frees the decoded music.
  virtual void stopMusic(bool release = false) = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  virtual void setMusicVolume(float volume) = 0;
  virtual float getMusicVolume() const = 0;
  virtual bool isMusicPlaying() const = 0;
};

// Remembers the volumes and the music state, plays nothing.
class NullAudio : public Audio {
 public:
  void playEffect(std::string_view) override {}
  void preloadEffect(std::string_view) override {}
  void stopAllEffects() override {}
  void setEffectsVolume(float v) override { effects_ = v; }
  float getEffectsVolume() const override { return effects_; }
  void playMusic(std::string_view, bool) override { playing_ = true; paused_ = false; }
  void stopMusic(bool) override { playing_ = false; paused_ = false; }
  void pauseMusic() override { paused_ = playing_; }
  void resumeMusic() override { paused_ = false; }
  void setMusicVolume(float v) override { music_ = v; }
  float getMusicVolume() const override { return music_; }
  bool isMusicPlaying() const override { return playing_ && !paused_; }

 private:
  float effects_ = 1.f, music_ = 1.f;
  bool playing_ = false, paused_ = false;
};

// Records what it heard as lines: "effect PATH", "music PATH[ loop]", "music stop", "music pause",
// "music resume", "music-volume V", "effects-volume V" (V the shortest decimal: 0, 1, 0.5).
class RecordingAudio : public NullAudio {
 public:
  void playEffect(std::string_view path) override;
  void setEffectsVolume(float v) override;
  void playMusic(std::string_view path, bool loop) override;
  void stopMusic(bool release) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setMusicVolume(float v) override;
  std::vector<std::string> take();
  const std::vector<std::string>& heard() const { return heard_; }

 private:
  std::vector<std::string> heard_;
  std::size_t taken_ = 0;
};

// Shortest decimal text of a volume.
std::string formatVolume(float v);

}  // namespace eng
