// Sound names resolve inside the resource root, with a same-stem stand-in for a missing format, and the
// SDL_mixer backend plays, pauses and logs through the dummy audio driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/file_utils.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "hosts/desktop/sdl_audio.h"
#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A valid 16-bit mono PCM file of `samples` samples of silence.
void writeWav(const fs::path& path, int samples) {
  std::ofstream f(path, std::ios::binary);
  // Copies the value's bytes as they lie in memory, so the little-endian fields a WAV needs come
  // out right on a little-endian host.
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t data = static_cast<std::uint32_t>(samples) * 2;
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36. With 100 samples, data is 200 and this writes 236.
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  // A 16-byte format chunk follows: PCM, one channel, 22050 samples a second, 44100 bytes a second
  // (22050 * 2), 2 bytes a frame, 16 bits a sample.
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(44100);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(data);
  for (int i = 0; i < samples; ++i) u16(0);
}

// Builds a small resource tree in a scratch folder and points the process-wide FileUtils at it for
// one test; TearDown puts the former root back so that later tests don't inherit a folder that is
// gone.
class SoundFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = base_ / "root";
    fs::create_directories(root_ / "sounds");
    // One second of sound at 22050 Hz, long enough that an unlooped play is still running when a
    // test asks right after starting it.
    writeWav(root_ / "sounds" / "pop.wav", 22050);
    writeWav(root_ / "sounds" / "both.wav", 100);
    writeWav(root_ / "sounds" / "both.mp3", 100);  // not really mp3; only its name matters here
    std::ofstream(root_ / "sounds" / "theme.ogg") << "x";
    writeWav(base_ / "outside.wav", 100);
    oldRoot_ = eng::FileUtils::instance().getResourceRoot();
    eng::FileUtils::instance().setResourceRoot(root_.string());
  }
  void TearDown() override {
    eng::FileUtils::instance().setResourceRoot(oldRoot_);
  }
  std::string in(const char* name) const { return (root_ / name).string(); }
  lumo_test::TempDir scratch_;
  // Must stay below scratch_: members are initialised in declaration order, and this one reads
  // scratch_.
  const fs::path base_ = scratch_.root();
  fs::path root_;
  std::string oldRoot_;
};

TEST_F(SoundFiles, NamesResolveToTheFileThatServesThem) {
  struct Case {
    const char* name;
    const char* served;  // relative to the root; null for none
  } cases[] = {
      {"sounds/pop.wav", "sounds/pop.wav"},
      {"sounds/pop.mp3", "sounds/pop.wav"},    // missing .mp3 served by the .wav
      {"sounds/pop.ogg", "sounds/pop.wav"},
      {"sounds/pop", "sounds/pop.wav"},        // no extension at all
      {"sounds/both.mp3", "sounds/both.mp3"},  // an existing file is taken as it is
      {"sounds/theme.mp3", "sounds/theme.ogg"},  // .wav tried first, then .ogg
      {"sounds/none.mp3", nullptr},
      {"../outside.wav", nullptr},  // climbing out of the root is refused
      {"sounds/../../outside.mp3", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // Both sides are canonicalised, so a symlinked temp folder or another spelling of the same
    // path doesn't fail the comparison.
    std::string expected = c.served != nullptr ? fs::weakly_canonical(in(c.served)).string() : "";
    std::string got = lumo::resolveSoundFile(c.name);
    if (!got.empty()) got = fs::weakly_canonical(got).string();
    EXPECT_EQ(got, expected) << c.name;
  }
  std::string absolute = (base_ / "outside.wav").string();
  EXPECT_EQ(lumo::resolveSoundFile(absolute), "") << "an absolute path is refused";
}

class SdlAudioTest : public SoundFiles {
 protected:
  static void SetUpTestSuite() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Flags of 0 start no subsystem, so audio is not yet up when a test constructs its SdlAudio.
    ASSERT_EQ(SDL_Init(0), 0);
  }
};

TEST_F(SdlAudioTest, MusicPlaysPausesResumesAndStops) {
  lumo::SdlAudio audio;
  ASSERT_TRUE(audio.hasDevice()) << "the dummy driver opens";
  EXPECT_FALSE(audio.isMusicPlaying());
  audio.playMusic("sounds/pop.mp3", true);
  EXPECT_TRUE(audio.isMusicPlaying());
  audio.pauseMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
  audio.resumeMusic();
  EXPECT_TRUE(audio.isMusicPlaying());
  audio.stopMusic(true);
  EXPECT_FALSE(audio.isMusicPlaying());
  audio.playMusic("sounds/pop.wav", false);  // after release it loads again
  EXPECT_TRUE(audio.isMusicPlaying());
  audio.stopMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(SdlAudioTest, VolumesAreClampedAndKept) {
  lumo::SdlAudio audio;
  audio.setMusicVolume(0.5f);
  // Out of range on both sides: 2 reads back as 1, and -1 below as 0.
  audio.setEffectsVolume(2.f);
  EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1.f);
  audio.setEffectsVolume(-1.f);
  EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.f);
}

// Six failing calls yield three lines: gone.mp3 fails four times (three plays and a preload) but
// is logged once, then the outside path and the music name once each, in order of first failure.
TEST_F(SdlAudioTest, MissingSoundIsSilentAndLoggedOncePerName) {
  eng::RecordingLog log;
  eng::installLog(&log);
  {
    lumo::SdlAudio audio;
    log.take();  // whatever opening the device said
    audio.playEffect("sounds/pop.mp3");  // exists as .wav: no log
    for (int i = 0; i < 3; ++i) audio.playEffect("sounds/gone.mp3");
    audio.preloadEffect("sounds/gone.mp3");
    audio.playEffect("../outside.wav");
    audio.playMusic("sounds/nomusic.mp3", true);
    audio.stopAllEffects();
    std::vector<std::string> lines = log.take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("sounds/gone.mp3"), std::string::npos);
    EXPECT_NE(lines[1].find("../outside.wav"), std::string::npos);
    EXPECT_NE(lines[2].find("sounds/nomusic.mp3"), std::string::npos);
  }
  eng::installLog(nullptr);
}

// Uses no fixture, so it sets the bad driver itself and restores the dummy one for tests that run
// later in the process.
TEST(SdlAudioNoDevice, WithoutADeviceItRemembersStateAndLogsOnce) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  eng::RecordingLog log;
  eng::installLog(&log);
  {
    lumo::SdlAudio audio;
    EXPECT_FALSE(audio.hasDevice());
    audio.playMusic("sounds/battle.mp3", true);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playEffect("sounds/e_error.mp3");
  }
  eng::installLog(nullptr);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Counted after the audio object is destroyed, so the single line covers its whole life:
  // opening, music, effect and shutdown.
  EXPECT_EQ(log.take().size(), 1u);
}

}  // namespace
