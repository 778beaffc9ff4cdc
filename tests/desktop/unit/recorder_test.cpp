// The recording's script text (touches that read back as the same floats, stored values the language can
// carry, frame counts between lines, the closing dump) and its file: written whole, and an unwritable
// place reported once while the game goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "hosts/desktop/recorder.h"
#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using lumo::GameRecorder;

// The float the runner's `touch` reads from a word, as it reads it (strtod, then a float cast).
float readBack(const std::string& word) { return static_cast<float>(std::strtod(word.c_str(), nullptr)); }

TEST(RecorderScript, TouchesReadBackAsTheFloatsTheGameSaw) {
  struct Case {
    eng::TouchPhase phase;
    float x, y;
    const char* word;
  };
  // Window points of odd-sized windows map to design points with long fractions.
  const Case cases[] = {
      {eng::TouchPhase::Began, 432.f, 216.f, "down"},
      {eng::TouchPhase::Moved, 357.f * 720.f / 541.f, (963.f - 17.f) * 1280.f / 963.f, "move"},
      {eng::TouchPhase::Ended, 0.1f, 1279.9999f, "up"},
      {eng::TouchPhase::Cancelled, 0.f, 0.f, "cancel"},
  };
  for (const Case& c : cases) {
    std::istringstream line(GameRecorder::touchLine(c.phase, {c.x, c.y}));
    std::string touch, word, x, y, extra;
    line >> touch >> word >> x >> y;
    EXPECT_EQ(touch, "touch");
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(readBack(x), c.x) << x;
    EXPECT_EQ(readBack(y), c.y) << y;
    EXPECT_FALSE(line >> extra);
  }
}

TEST(RecorderScript, ClockLineIsUtc) {
  EXPECT_EQ(GameRecorder::clockLine(0), "clock 1970-01-01 00:00:00");
  EXPECT_EQ(GameRecorder::clockLine(1798084799), "clock 2026-12-24 03:59:59");
}

TEST(RecorderScript, StoreLinesCarryWhatTheLanguageCan) {
  const std::vector<eng::SettingEntry> entries = {
      {"cur_money", 120},
      {"sound_on", false},
      {"save_cur_stars", std::string("0012 45")},
      {"user_id", std::string()},
      {"note", std::string("two\nlines")},
      {"padded", std::string(" lead")},
      {"bad key", 1},
  };
  const std::vector<std::string> lines = GameRecorder::storeLines(entries);
  ASSERT_EQ(lines.size(), entries.size());
  EXPECT_EQ(lines[0], "store int cur_money 120");
  EXPECT_EQ(lines[1], "store bool sound_on false");
  EXPECT_EQ(lines[2], "store text save_cur_stars 0012 45");
  EXPECT_EQ(lines[3], "store text user_id ");
  // What would read back differently is said in a comment, never written as a wrong value.
  for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("# not kept", 0), 0u) << lines[i];
}

TEST(RecorderScript, LinesFallBetweenFrameCountsAndTheScriptEndsInADump) {
  GameRecorder r("unused");
  r.note(0, "clock 2026-12-24 03:00:00");
  r.note(0, "start");
  r.note(300, "touch down 36 216");
  r.note(300, "touch up 36 216");
  r.note(299, "key back");  // never earlier than what is already noted
  r.note(360, "background");
  EXPECT_EQ(r.script(400),
            "# A game recorded on the desktop; lumo-sim replays it.\n"
            "clock 2026-12-24 03:00:00\nstart\nframes 300\ntouch down 36 216\ntouch up 36 216\nkey back\n"
            "frames 60\nbackground\nframes 40\ndump\n");
  EXPECT_EQ(r.script(360).substr(r.script(360).size() - 17), "\nbackground\ndump\n");
}

class RecorderFile : public ::testing::Test {
 protected:
  void SetUp() override { eng::installLog(&log_); }
  void TearDown() override { eng::installLog(nullptr); }
  std::size_t filesIn(const fs::path& d) const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
  }
  lumo_test::TempDir scratch_;
  const fs::path dir_ = scratch_.root();
  eng::RecordingLog log_;
};

TEST_F(RecorderFile, EachSaveReplacesTheWholeFile) {
  const fs::path file = dir_ / "game.sim";
  GameRecorder r(file.string());
  r.note(0, "start");
  ASSERT_TRUE(r.save(10));
  r.note(20, "key back");
  ASSERT_TRUE(r.save(30));
  EXPECT_EQ(lumo_test::readFile(file), r.script(30));
  EXPECT_EQ(filesIn(dir_), 1u);  // no temporary file left beside it
  EXPECT_TRUE(log_.take().empty());
}

TEST_F(RecorderFile, AnUnwritablePlaceIsReportedOnceAndChangesNothing) {
  struct Case {
    const char* what;
    fs::path path;
  };
  fs::create_directories(dir_ / "taken" / "inside");  // a folder where the file should go: rename fails
  const Case cases[] = {
      {"missing folder", dir_ / "no-such-folder" / "game.sim"},
      {"a folder in the file's place", dir_ / "taken"},
  };
  for (const Case& c : cases) {
    GameRecorder r(c.path.string());
    r.note(0, "start");
    EXPECT_FALSE(r.save(5)) << c.what;
    EXPECT_FALSE(r.save(6)) << c.what;
    const std::vector<std::string> lines = log_.take();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find(c.path.string()), std::string::npos) << lines[0];
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_EQ(filesIn(dir_), 1u);  // only the folder: no temporary file left
}

}  // namespace
