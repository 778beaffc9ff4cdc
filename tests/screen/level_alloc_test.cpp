// A whole classic level allocates nothing in any of its frames. Its own program: it replaces the global
// allocator with a counting one.
//
// A frame is one Director::step: its input, actions, per-frame callbacks, timers and removals. Counted are
// all frames from the one after the game screen is built (the build makes what play needs, as a menu
// press or the win dialog's OK does) to two seconds after the win dialog has appeared: the screen's start
// timers, the board's start and opening, every tap and its group search, the removal with its sparks and
// sounds, the score flight and count-up, the praise, the level-clear marker, the leftovers bursting, the
// bonus and its flight and the win dialog sliding in.
//
// The profile has played a level before: a settings store's first write of a key makes its entry, once in
// a profile's life, and that is not what this checks. The profile is kept in memory, or on disk as the
// player's is (whose sets are written out in the frame that makes them).
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "Classes/Board/Lumo.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Menus/GameWin.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/game_fixture.h"
#include "engine/platform/settings_store.h"
#include "tests/support/level_player.h"

namespace {

// The recording bridge and audio keep every line they are given; a player's devices keep nothing.
GameFixtureOptions quietOptions() {
  GameFixtureOptions o;
  o.bridge = false;
  return o;
}

enum class Profile { InMemory, OnDisk };

class LevelAllocTest : public GameFixture, public ::testing::WithParamInterface<Profile> {
 protected:
  LevelAllocTest() : GameFixture(quietOptions()) {}
  void beforeScene() override {
    eng::installAudio(&quiet);
    if (GetParam() != Profile::OnDisk) return;
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumo-alloc-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    store = eng::openSqliteSettingsStore(dir + "/profile.db", nullptr);
    ASSERT_NE(store, nullptr);
    eng::installSettings(store.get());
  }
  void beforeServicesReset() override {
    store.reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  struct Played {
    bool won = false;
    int taps = 0;
    bool levelEnded = false;
    std::vector<std::pair<int, long>> allocatingFrames;  // frame number, allocations
  };

  // A new classic game from the menu's start, played with the largest group until 2 s after the win dialog
  // shows (at most five minutes).
  Played playLevel(bool count) {
    if (eng::Node* old = scene()->getChildByTag(LumoLayer::kTag)) {
      old->removeFromParent();
      frame();
    }
    Played out;
    LumoLayer* screen = ShowGameScreen(LumoDataMgr::kModeClassic);
    eng::Node* win = scene()->getChildByTag(GameWin::kTag);
    if (!screen || !win) return out;
    const Lumo& board = *screen->getBoard();
    int after = -1;
    for (int f = 0; f < 60 * 300 && after != 0; ++f) {
      if (!win->isVisible() && level_player::tapLargestGroup(board)) ++out.taps;
      clock.advance(1.0 / 60.0);
      const long before = alloc_count::allocations.load();
      alloc_count::counting = count;
      eng::Director::instance().step(1.0 / 60.0);
      alloc_count::counting = false;
      if (const long n = alloc_count::allocations.load() - before; n > 0) out.allocatingFrames.push_back({f, n});
      out.levelEnded = out.levelEnded || board.isLevelEnded();
      if (after < 0 && win->isVisible()) after = 120;
      if (after > 0) --after;
    }
    out.won = win->isVisible();
    return out;
  }

  eng::NullAudio quiet;
  std::string dir;
};

TEST_P(LevelAllocTest, NoFrameOfAClassicLevelAllocates) {
  ASSERT_TRUE(playLevel(false).won);  // the profile's first level

  clock.advance(3600.0);  // another board
  // Its bests are behind it, so the level sets new ones and shows the bonus panel.
  data()->setHistoryScore(0);
  data()->setHistoryLevelScore(1, 0);
  const Played level = playLevel(true);
  ASSERT_TRUE(level.won);
  EXPECT_TRUE(level.levelEnded);
  EXPECT_GE(level.taps, 5);
  EXPECT_GT(data()->getHistoryLevelScoreByLevel(1), 0);  // a new best was written at its end
  std::ostringstream frames;
  for (const auto& [f, n] : level.allocatingFrames) frames << " frame " << f << ": " << n << ";";
  EXPECT_TRUE(level.allocatingFrames.empty()) << "allocating frames:" << frames.str();
}

INSTANTIATE_TEST_SUITE_P(Profiles, LevelAllocTest, ::testing::Values(Profile::InMemory, Profile::OnDisk),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                           return info.param == Profile::OnDisk ? "OnDisk" : "InMemory";
                         });

}  // namespace
