#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>

#include "engine/core/director.h"
#include "engine/platform/services.h"

namespace {

// The text is the shortest decimal that still names the same float: 0.1f gives 0.1 rather than
// 0.100000001, while 2/3 needs seven digits, 0.6666667. Negative zero loses its sign.
TEST(FormatVolume, ShortestDecimal) {
  const struct {
    float v;
    const char* text;
  } cases[] = {
      {0.f, "0"}, {-0.f, "0"}, {1.f, "1"}, {0.5f, "0.5"}, {0.25f, "0.25"}, {0.1f, "0.1"},
      {0.3f, "0.3"}, {0.7f, "0.7"}, {0.125f, "0.125"}, {2.f / 3.f, "0.6666667"}, {1.5f, "1.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::formatVolume(c.v), c.text) << c.v;
}

TEST(RecordingAudio, RecordsEachCallAsItsLineAndTakeReturnsOnlyNewLines) {
  eng::RecordingAudio audio;
  audio.playEffect("sounds/e_error.mp3");
  audio.playMusic("sounds/battle.mp3", true);
  audio.playMusic("sounds/menu.mp3", false);
  audio.pauseMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
  audio.resumeMusic();
  EXPECT_TRUE(audio.isMusicPlaying());
  audio.setMusicVolume(0.5f);
  audio.setEffectsVolume(0.f);
  audio.stopMusic(true);
  audio.preloadEffect("sounds/x.mp3");  // preloading is not something one hears
  EXPECT_EQ(audio.take(), (std::vector<std::string>{
                              "effect sounds/e_error.mp3",
                              "music sounds/battle.mp3 loop",
                              "music sounds/menu.mp3",
                              "music pause",
                              "music resume",
                              "music-volume 0.5",
                              "effects-volume 0",
                              "music stop",
                          }));
  EXPECT_FALSE(audio.isMusicPlaying());
  EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0.5f);
  EXPECT_TRUE(audio.take().empty());
  audio.playEffect("a.wav");
  EXPECT_EQ(audio.take(), std::vector<std::string>{"effect a.wav"});
  // heard keeps the full history across takes: eight lines from the first batch and one from the
  // second. The recording log, by contrast, drops what it hands out.
  EXPECT_EQ(audio.heard().size(), 9u);
}

TEST(SimulatedClock, CalendarFollowsSetAndAdvance) {
  // localTime depends on the process's time zone, so it is fixed to UTC here; tzset makes the C
  // library pick up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  eng::SimulatedClock clock;
  clock.set({1798761598, 250000});  // 2026-12-31 23:59:58.25 UTC
  auto c = clock.localTime();
  EXPECT_EQ(c.year, 2026);
  EXPECT_EQ(c.month, 12);
  EXPECT_EQ(c.mday, 31);
  // Month and mday count from 1 but yday from 0, so the last day of a 365-day year is 364.
  EXPECT_EQ(c.yday, 364);
  EXPECT_EQ(c.hour, 23);
  EXPECT_EQ(c.minute, 59);
  EXPECT_EQ(c.second, 58);

  // A frame is about 16666.67 microseconds. Cutting each one to 16666 would leave 180 frames 120
  // microseconds short, and rounding to 16667 would put them 60 over, so the fraction must not be
  // lost between calls.
  for (int i = 0; i < 180; ++i) clock.advance(1.0 / 60.0);  // three seconds of frames
  auto t = clock.now();
  EXPECT_EQ(t.seconds, 1798761601);
  EXPECT_EQ(t.microseconds, 250000);  // whole microseconds, no drift from summing 1/60
  c = clock.localTime();
  EXPECT_EQ(c.year, 2027);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.mday, 1);
  EXPECT_EQ(c.yday, 0);
  EXPECT_EQ(c.wday, 5);  // a Friday
  EXPECT_EQ(c.second, 1);

  // 250000 + 800000 = 1050000 microseconds, which is one more second and 50000 left.
  clock.advance(0.8);  // carries into the next second
  EXPECT_EQ(clock.now().seconds, 1798761602);
  EXPECT_EQ(clock.now().microseconds, 50000);

  clock.set({1772323200, 0});  // setting again restarts from there: 2026-03-01 (no leap day in 2026)
  c = clock.localTime();
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.mday, 1);
  // 31 days of January plus 28 of February, counted from 0.
  EXPECT_EQ(c.yday, 59);
  EXPECT_EQ(clock.epochSeconds(), 1772323200);
}

TEST(SystemClock, AgreesWithTheCLibrary) {
  // Bracketed by the same clock it reads: time() reads a coarser clock that can lag a fresh second.
  auto wall = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
  };
  eng::SystemClock clock;
  std::int64_t before = wall();
  auto t = clock.now();
  std::int64_t after = wall();
  EXPECT_GE(t.seconds, before);
  EXPECT_LE(t.seconds, after);
  EXPECT_GE(t.microseconds, 0);
  EXPECT_LT(t.microseconds, 1000000);
}

TEST(Log, LogfFormatsToTheInstalledLogAndTakeReturnsNewLines) {
  eng::RecordingLog log;
  eng::installLog(&log);
  eng::logf(eng::LogLevel::Warning, "setHistoryLevelScoreByLevel error, level=%d score=%d", 3, -1);
  std::string longText(3000, 'q');
  eng::logf(eng::LogLevel::Info, "%s|%d", longText.c_str(), 7);  // longer than any fixed buffer
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "setHistoryLevelScoreByLevel error, level=3 score=-1");
  EXPECT_EQ(lines[1], longText + "|7");
  EXPECT_TRUE(log.take().empty());
  eng::logf(eng::LogLevel::Error, "again");
  EXPECT_EQ(log.take(), std::vector<std::string>{"again"});
  // The log is a local installed by pointer, so it must be uninstalled before the test returns;
  // after null, messages go to stderr.
  eng::installLog(nullptr);
  eng::logf(eng::LogLevel::Debug, "to stderr, not to the recording");
  EXPECT_TRUE(log.take().empty());
}

// A long run that takes its lines regularly (the runner, a fuzzer on millions of inputs) must not keep
// every line it ever handed out.
TEST(Log, ALogTakenFromRegularlyKeepsNothingItHandedOut) {
  eng::RecordingLog log;
  for (int i = 0; i < 10000; ++i) {
    log.write(eng::LogLevel::Error, "particles fuzz.plist: missing or bad number: maxParticles");
    ASSERT_EQ(log.take().size(), 1u);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(Services, DefaultsAreUsableAndNullRestoresThem) {
  eng::resetServices();
  eng::SettingsStore* defaultStore = &eng::settings();
  eng::settings().setInt("x", 1);  // the default memory store works
  EXPECT_EQ(eng::settings().getInt("x"), 1);
  eng::audio().playEffect("a");
  EXPECT_FALSE(eng::bridge().AddData(1));  // the null bridge lacks every method
  EXPECT_FALSE(eng::bridge().isYLF().has_value());
  eng::alert().show("t", "m");
  // 1700000000 lies in November 2023, so passing shows that the default clock reads real time; the
  // simulated one below stands at 100.
  EXPECT_GT(eng::wallClock().epochSeconds(), 1700000000);

  eng::RecordingAudio audio;
  eng::RecordingBridge bridge;
  eng::RecordingAlert alert;
  eng::SimulatedClock clock({100, 0});
  auto store = eng::makeMemorySettingsStore();
  eng::installAudio(&audio);
  eng::installBridge(&bridge);
  eng::installAlert(&alert);
  eng::installClock(&clock);
  eng::installSettings(store.get());
  eng::audio().playEffect("e");
  eng::bridge().More();
  eng::alert().show("Title", "Message");
  EXPECT_EQ(eng::wallClock().epochSeconds(), 100);
  EXPECT_EQ(&eng::settings(), store.get());
  EXPECT_EQ(audio.take(), std::vector<std::string>{"effect e"});
  EXPECT_EQ(bridge.take(), std::vector<std::string>{"More"});
  auto shown = alert.take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Title");
  EXPECT_EQ(shown[0].message, "Message");
  EXPECT_TRUE(alert.take().empty());

  // Null brings back the same default store object, not a new one, so x still reads 1. Audio,
  // bridge and alert stay installed until resetServices, which must run before these locals are
  // destroyed.
  eng::installSettings(nullptr);
  eng::installClock(nullptr);
  EXPECT_EQ(&eng::settings(), defaultStore);
  EXPECT_EQ(eng::settings().getInt("x"), 1);
  EXPECT_GT(eng::wallClock().epochSeconds(), 1700000000);
  eng::resetServices();
  eng::audio().playEffect("after reset");
  EXPECT_TRUE(audio.take().empty());
}

TEST(RecordingBridge, RecordsCallsAndAnswersTheConfiguredYlf) {
  eng::RecordingBridge bridge;
  EXPECT_TRUE(bridge.AddData(34));
  EXPECT_TRUE(bridge.SendData());
  // This bridge answers with a value, false until configured, where the null bridge answers
  // nullopt. Asking is itself recorded, hence the two isYLF lines below.
  EXPECT_EQ(bridge.isYLF(), std::optional<bool>(false));
  bridge.setYlfAnswer(true);
  EXPECT_EQ(bridge.isYLF(), std::optional<bool>(true));
  EXPECT_TRUE(bridge.FinishGame());
  EXPECT_EQ(bridge.take(), (std::vector<std::string>{"AddData 34", "SendData", "isYLF", "isYLF", "FinishGame"}));
  EXPECT_TRUE(bridge.take().empty());
}

// Requests posted from other threads run on the main thread during the next frame step, never before.
TEST(PlatformRequests, HandlersRunOnTheMainThreadInTheNextFrame) {
  auto& director = eng::Director::instance();
  director.reset();
  auto& requests = eng::PlatformRequests::instance();
  const auto mainThread = std::this_thread::get_id();
  // True only around director.step, so a handler that ran straight from a post would fail its
  // check.
  bool inStep = false;
  std::vector<std::string> seen;
  requests.setPauseHandler([&] {
    EXPECT_TRUE(inStep);
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    seen.push_back("pause");
  });
  requests.setUserIdHandler([&](const std::string& id) {
    EXPECT_TRUE(inStep);
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    seen.push_back("user " + id);
  });
  std::thread platform([&] {
    requests.postUserId("u-42");
    requests.postPause();
  });
  // Joining first fixes the order of the requests: the thread's user id and pause, then the main
  // thread's pause.
  platform.join();
  requests.postPause();  // from the main thread too
  EXPECT_TRUE(seen.empty());
  inStep = true;
  director.step(1.0 / 60.0);
  inStep = false;
  EXPECT_EQ(seen, (std::vector<std::string>{"user u-42", "pause", "pause"}));
  inStep = true;
  director.step(1.0 / 60.0);
  inStep = false;
  EXPECT_EQ(seen.size(), 3u);  // each request runs once
  // The handlers capture locals by reference, so they must be cleared before the test returns.
  requests.clearHandlers();
  requests.postPause();
  director.step(1.0 / 60.0);  // no handler: nothing happens
  EXPECT_EQ(seen.size(), 3u);
  director.reset();
}

}  // namespace
