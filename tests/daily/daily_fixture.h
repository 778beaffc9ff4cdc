#pragma once
// The shared game set-up in UTC, starting at noon of 10 March 2026, for the daily rewards and the wheel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Classes/App/TimerLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "engine/ui/sprite.h"
#include "tests/support/game_fixture.h"

// The main menu without its interface: records what the dialogs ask of its buttons.
class ProbeMenu : public CenterLayer {
 public:
  ProbeMenu() : CenterLayer(false) {}
  void SwitchControl(bool on) override {
    switches.push_back(on);
    enabled = on;
  }
  std::vector<bool> switches;
  bool enabled = true;
};

class DailyTest : public GameFixture {
 protected:
  DailyTest() : GameFixture({.start = {epochOf(2026, 3, 10), 0}}) {}

  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    GameFixture::SetUp();
  }

  // Noon of a calendar day (UTC is the local time here).
  static std::int64_t epochOf(int year, int month, int day, int hour = 12) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return static_cast<std::int64_t>(timegm(&t));
  }
  void setDate(int year, int month, int day, int hour = 12) { clock.set({epochOf(year, month, day, hour), 0}); }
  // Day `yday` of `year` (0 = 1 January); timegm normalises the overflowing day of the month.
  void setDayOfYear(int year, int yday) { setDate(year, 1, yday + 1); }
  int today() const { return clock.localTime().yday; }

  ProbeMenu* addMenu() {
    return scene()->add(eng::make<ProbeMenu>(), 0, CenterLayer::kTag);
  }
  TimerLayer* addTimerLayer() { return scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag); }
};

// The first button below `root` (depth first) whose normal picture is `picture`.
inline eng::Button* findButton(const eng::Node* root, const std::string& picture) {
  if (!root) return nullptr;
  for (eng::Node* n : root->getChildren()) {
    auto* b = dynamic_cast<eng::Button*>(n);
    if (b && b->getNormalImage() == picture) return b;
    if (eng::Button* inner = findButton(n, picture)) return inner;
  }
  return nullptr;
}

// Nameless sprites of `parent` made from `picture`.
inline std::vector<eng::Sprite*> spritesOf(const eng::Node* parent, const std::string& picture) {
  std::vector<eng::Sprite*> out;
  if (!parent) return out;
  for (eng::Node* n : parent->getChildren()) {
    auto* s = dynamic_cast<eng::Sprite*>(n);
    if (s && s->getResourceName() == picture) out.push_back(s);
  }
  return out;
}
