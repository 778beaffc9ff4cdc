// Drawing cost of a frame with the software SDL renderer at 720 x 1280: a scene of the size of the game
// screen (backdrop, 100 stars, HUD labels in a system and a bitmap font, two particle bursts), and the real
// game screen with a board at rest.
#include <benchmark/benchmark.h>

#if __has_include(<SDL.h>)
#include <SDL.h>

#include <memory>

#include "Classes/Board/Lumo.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/label.h"
#include "engine/ui/particle_system.h"
#include "engine/ui/sprite.h"
#include "hosts/desktop/sdl_renderer.h"

namespace {

class Backdrop : public eng::Node {
 public:
  void draw(eng::Renderer& r, const eng::Affine& world, float opacity) override {
    r.fillRect(world, getContentSize(), getColor(), opacity);
  }
};

struct Fixture {
  Fixture() {
    SDL_Init(0);
    eng::installLog(&log);
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    eng::Director& d = eng::Director::instance();
    d.reset();
    d.setFrameSize({720.f, 1280.f});
    d.setDesignResolution({720.f, 1280.f}, eng::ResolutionPolicy::ExactFit);
    d.setRenderer(&target.renderer());
  }
  ~Fixture() {
    eng::Director::instance().reset();
    eng::Director::instance().setRenderer(nullptr);
    eng::resetServices();
  }
  eng::RecordingLog log;
  std::unique_ptr<eng::SettingsStore> store;
  lumo::SoftwareTarget target{720, 1280};
};

void buildStarScene() {
  auto scene = eng::make<eng::Scene>();
  auto back = eng::make<Backdrop>();
  back->setContentSize({720.f, 1280.f});
  back->setColor({24, 28, 52});
  scene->addChild(std::move(back), -1);
  static const char* kStars[] = {"stars/red.png", "stars/yellow.png", "stars/purple.png", "stars/green.png",
                                 "stars/blue.png"};
  for (int i = 0; i < 100; ++i) {
    auto star = eng::Sprite::create(kStars[(i * 7) % 5]);
    if (star == nullptr) continue;
    star->setPosition((i % 10) * 72.f + 36.f, (i / 10) * 72.f + 216.f);
    if (i % 9 == 0) star->setRotation(15.f * static_cast<float>(i % 4));
    scene->addChild(std::move(star));
  }
  const char* hud[] = {"Level 12", "Target 18000", "Score 12345", "Coins 40"};
  for (int i = 0; i < 4; ++i) {
    auto label = eng::Label::createWithSystemFont(hud[i], "DejaVu Sans Bold", 32.f);
    label->setPosition(90.f + 180.f * static_cast<float>(i), 1200.f);
    scene->addChild(std::move(label));
  }
  if (auto digits = eng::Label::createWithBMFont("fonts/lumo_w.fnt", "12345")) {
    digits->setPosition(360.f, 1100.f);
    scene->addChild(std::move(digits));
  }
  for (int i = 0; i < 2; ++i) {
    if (auto burst = eng::ParticleSystem::create("spark.plist")) {
      burst->setDuration(-1.f);
      burst->setPosition(200.f + 300.f * static_cast<float>(i), 600.f);
      scene->addChild(std::move(burst), 5);
    }
  }
  eng::Director::instance().runWithScene(std::move(scene));
}

void BM_DrawStarScene(benchmark::State& state) {
  Fixture f;
  buildStarScene();
  eng::Director& d = eng::Director::instance();
  for (int i = 0; i < 60; ++i) d.step(1.0 / 60.0);  // particles under way, every picture uploaded
  for (auto _ : state) {
    d.drawScene();
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawStarScene)->Unit(benchmark::kMillisecond);

// A classic game screen started in a fresh scene, its opening settled (up to 20 s of frames).
LumoLayer* settledGameScreen() {
  getGameStringData()->LoadConf();
  eng::Director& d = eng::Director::instance();
  d.runWithScene(eng::make<eng::Scene>());
  LumoLayer* screen = ShowGameScreen(71);
  if (screen == nullptr) return nullptr;
  for (int i = 0; i < 1200; ++i) {
    d.step(1.0 / 60.0);
    if (screen->getBoard() != nullptr && screen->getBoard()->CheckCanClick()) break;
  }
  return screen;
}

// The timed part: drawing the scene as it stands.
void drawFrames(benchmark::State& state) {
  eng::Director& d = eng::Director::instance();
  for (auto _ : state) {
    d.drawScene();
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawGameScreen(benchmark::State& state) {
  Fixture f;
  if (settledGameScreen() == nullptr) {
    state.SkipWithError("no game screen");
    return;
  }
  drawFrames(state);
}
BENCHMARK(BM_DrawGameScreen)->Unit(benchmark::kMillisecond);

// The level's end with the bonus panel, and every other screen, are in bench_render_screens.cpp.

}  // namespace

#else

static void BM_DrawStarScene(benchmark::State& state) {
  state.SkipWithError("the SDL renderer is not built (LUMO_DESKTOP=OFF)");
  for (auto _ : state) {
  }
}
BENCHMARK(BM_DrawStarScene);

#endif
