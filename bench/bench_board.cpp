// The board's per-frame driver with every star moving, and a whole tap-to-settle cycle on a full board.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/Star.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"

namespace {

// The services are installed as plain pointers to these members, so the members must outlive the
// scene that uses them. The destructor sees to it: its body resets the director, then the
// services, before any member is destroyed. `screen` and `board` are borrowed from the running
// scene and must not be used after that reset.
struct World {
  std::unique_ptr<eng::SettingsStore> store = eng::makeMemorySettingsStore();
  eng::NullAudio audio;
  eng::RecordingLog log;
  eng::SimulatedClock clock{{1798000000, 0}};
  LumoLayer* screen = nullptr;
  Lumo* board = nullptr;

  World() {
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    eng::installSettings(store.get());
    eng::installAudio(&audio);
    eng::installLog(&log);
    eng::installClock(&clock);
    store->setInt("nowMode", LumoDataMgr::kModeClassic);
    LumoDataMgr::ResetForTests();
    getGameStringData()->Clear();
    getGameStringData()->LoadConf();
    eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
    screen = eng::Director::instance().getRunningScene()->add(eng::make<LumoLayer>(), 2, 17);
    screen->scheduleUpdate();
    board = screen->getBoard();
  }
  ~World() {
    eng::Director::instance().reset();
    eng::resetServices();
  }
};

// Columns in pairs of one colour: every tap finds a group and the level never ends.
std::string stripes() {
  std::string text(100, '0');
  // The column alone picks the digit: columns 0 and 1 give '1', columns 8 and 9 give '5', so every
  // row reads 1122334455.
  for (int i = 0; i < 100; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>('1' + (i % 10) / 2);
  return text;
}

void BM_BoardFrameHundredMovingStars(benchmark::State& state) {
  World w;
  w.board->placeStarsFromText(stripes());
  auto scatter = [&] {
    for (int r = 0; r < 10; ++r) {
      for (int c = 0; c < 10; ++c) {
        Star* s = w.board->starAt(r, c);
        s->setPosition(static_cast<float>(c * 72 + 36), static_cast<float>(r * 72 + 216));
        s->setDestPos({1.0e6f, 1.0e6f});
      }
    }
  };
  scatter();
  long frames = 0;
  for (auto _ : state) {
    w.board->onUpdate(1.f / 60.f);
    // 20,000 frames of 1/60 s are about 333 s, so a star would have to average some 3,000 pixels a
    // second to reach its far target before the untimed scatter puts it back.
    if (++frames % 20000 == 0) {
      state.PauseTiming();
      scatter();
      state.ResumeTiming();
    }
  }
  // One item is one star updated for one frame.
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_BoardFrameHundredMovingStars);

void BM_TapToSettleFullBoard(benchmark::State& state) {
  World w;
  const std::string text = stripes();
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The tap removes stars, so each pass needs a full board again; the refill is not timed.
    w.board->placeStarsFromText(text);
    state.ResumeTiming();
    // A group of 20 (two full columns) at the left: removal, fall, closing of two columns.
    const rules::Point p = rules::cellCentre(0, 0);
    w.board->onClick({p.x, p.y});
    int guard = 0;
    // The first step runs before the board is asked, since the tap alone may not yet show as
    // pending or moving. The guard ends a pass after 2,000 frames, about 33 s of game time, if the
    // board has not settled.
    do {
      w.clock.advance(1.0 / 60.0);
      eng::Director::instance().step(1.0 / 60.0);
      ++frames;
    } while ((w.board->pendingCount() > 0 || w.board->movingCount() > 0 || !w.board->isSettled()) &&
             ++guard < 2000);
  }
  state.counters["frames_per_cycle"] =
      benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TapToSettleFullBoard)->Unit(benchmark::kMillisecond);

}  // namespace
