#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <ctime>

#include "Classes/Common/CSingleton.h"
#include "Classes/Common/CommonFunc.h"
#include "Classes/Common/Motion.h"
#include "engine/platform/settings_store.h"
#include "engine/platform/services.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// ---- reduced motion ----

// The setting is read once and kept: it must still follow a change made straight in the store (as the
// runner's store command does), the switch, and a store put in place of another, even one that takes the
// old one's place in memory.
TEST(ReducedMotionTest, FollowsEveryChangeOfTheStoreAndOfTheStoreItself) {
  auto first = eng::makeMemorySettingsStore();
  eng::installSettings(first.get());
  EXPECT_FALSE(ReducedMotion());
  first->setBool("reduced_motion", true);
  EXPECT_TRUE(ReducedMotion());
  first->setInt("stats_games", 3);  // another key changes nothing
  EXPECT_TRUE(ReducedMotion());
  SetReducedMotion(false);
  EXPECT_FALSE(ReducedMotion());
  EXPECT_FALSE(first->getBool("reduced_motion", true));

  first->setBool("reduced_motion", true);
  EXPECT_TRUE(ReducedMotion());
  eng::installSettings(nullptr);
  first.reset();
  auto second = eng::makeMemorySettingsStore();  // may well sit where the first one was
  eng::installSettings(second.get());
  EXPECT_FALSE(ReducedMotion());
  eng::installSettings(nullptr);
}

// ---- number to text ----

TEST(ConvertToStr, GivesDecimalText) {
  const std::pair<int, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {-12, "-12"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(ConvertToStr(value), text);
}

// ---- calendar ----

class CalendarTest : public ::testing::Test {
 protected:
  void TearDown() override { eng::installClock(nullptr); }

  // Epoch seconds of a local date at noon, whatever the time zone of the machine.
  static std::int64_t localNoon(int year, int month, int mday) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = mday;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
  }
};

TEST_F(CalendarTest, GenCurTimerReadsTheInstalledClock) {
  eng::SimulatedClock clock(eng::TimeOfDay{localNoon(2024, 12, 31), 0});
  eng::installClock(&clock);

  eng::CalendarTime cal;
  GenCurTimer(cal);
  EXPECT_EQ(cal.year, 2024);
  EXPECT_EQ(cal.month, 12);
  EXPECT_EQ(cal.mday, 31);
  EXPECT_EQ(cal.yday, 365);  // a leap year
  EXPECT_EQ(cal.hour, 12);

  std::tm tm{};
  GenCurTimer(tm);
  EXPECT_EQ(tm.tm_year, 124);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_mday, 31);
  EXPECT_EQ(tm.tm_yday, 365);

  // The simulated clock moves on; the helper follows it into the new year.
  clock.advance(24 * 3600.0);
  GenCurTimer(cal);
  EXPECT_EQ(cal.year, 2025);
  EXPECT_EQ(cal.month, 1);
  EXPECT_EQ(cal.mday, 1);
  EXPECT_EQ(cal.yday, 0);
}

// ---- singleton base ----

struct Manifest : CSingleton<Manifest> {
  int id = 0;
  explicit Manifest(int i) : id(i) {}
};

TEST(CSingletonTest, RegistersOnConstructionAndLogsADoubleOne) {
  eng::RecordingLog log;
  eng::installLog(&log);
  EXPECT_EQ(Manifest::Instance(), nullptr);
  {
    auto* first = new Manifest(1);
    EXPECT_EQ(Manifest::Instance(), first);
    EXPECT_TRUE(log.take().empty());

    auto* second = new Manifest(2);
    EXPECT_EQ(Manifest::Instance(), second);  // the newer one takes over
    std::vector<std::string> lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("CSingleton.h function:CSingleton line:19"));

    delete second;
    EXPECT_EQ(Manifest::Instance(), nullptr);
    EXPECT_TRUE(log.take().empty());

    // The first one finds nothing registered any more.
    delete first;
    lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], EndsWith("CSingleton.h function:~CSingleton line:25"));
  }
  eng::installLog(nullptr);
}

}  // namespace
