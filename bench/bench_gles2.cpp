// One full game screen (a classic level at rest, after its opening) drawn through the GL ES 2 renderer on an
// off-screen EGL context (llvmpipe on a machine without a GPU) beside the SDL software renderer, both at
// 720 x 1280. The GL frame ends with glFinish, so the time includes the rasterizer's work. Counters per
// steady frame: draw calls, quads, picture and text uploads (the goal: no uploads, a few dozen draw calls).
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <SDL.h>

#include <memory>

#include "Classes/Board/Lumo.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/render/gles2_renderer.h"
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/desktop/ttf_text.h"
#include "hosts/egl/egl_offscreen.h"

namespace {

struct Screen {
  explicit Screen(eng::Renderer& renderer) {
    SDL_Init(0);
    eng::installLog(&log);
    eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
    store = eng::makeMemorySettingsStore();
    eng::installSettings(store.get());
    clock.set({1798000000, 0});
    eng::installClock(&clock);
    LumoDataMgr::ResetForTests();
    if (getGameStringData()->GetWeightsVec()->empty()) getGameStringData()->LoadConf();
    eng::Director& d = eng::Director::instance();
    d.reset();
    d.setFrameSize({720.f, 1280.f});
    d.setDesignResolution({720.f, 1280.f}, eng::ResolutionPolicy::ExactFit);
    d.setRenderer(&renderer);
    d.runWithScene(eng::make<eng::Scene>());
    screen = ShowGameScreen(LumoDataMgr::kModeClassic);
    for (int i = 0; screen != nullptr && i < 1200; ++i) {  // up to 20 s for the opening to settle
      clock.advance(1.0 / 60.0);
      d.step(1.0 / 60.0);
      if (screen->getBoard() != nullptr && screen->getBoard()->CheckCanClick()) break;
    }
    for (int i = 0; i < 30; ++i) d.drawScene();  // every picture and text uploaded
  }
  ~Screen() {
    eng::Director::instance().reset();
    eng::Director::instance().setRenderer(nullptr);
    eng::resetServices();
  }
  eng::RecordingLog log;
  std::unique_ptr<eng::SettingsStore> store;
  eng::SimulatedClock clock;
  LumoLayer* screen = nullptr;
};

void BM_GameScreenGles2(benchmark::State& state) {
  lumo::EglOffscreen egl(720, 1280);
  if (!egl.ok()) {
    state.SkipWithError(("no EGL device: " + egl.error()).c_str());
    return;
  }
  lumo::SdlTextRasterizer text;
  eng::Gles2Renderer gl(&text);
  gl.setSurfaceSize(720, 1280);
  {
    Screen s(gl);
    if (s.screen == nullptr) {
      state.SkipWithError("no game screen");
      return;
    }
    glFinish();
    for (auto _ : state) {
      eng::Director::instance().drawScene();
      glFinish();
    }
    const eng::Gles2Renderer::FrameStats& f = gl.lastFrame();
    state.counters["draw_calls"] = f.drawCalls;
    state.counters["quads"] = f.quads;
    state.counters["uploads"] = f.textureUploads;
    state.counters["text_uploads"] = f.textUploads;
  }
  state.SetLabel(egl.rendererName());
  gl.releaseGl();
}
BENCHMARK(BM_GameScreenGles2)->Unit(benchmark::kMillisecond);

void BM_GameScreenSoftware(benchmark::State& state) {
  SDL_Init(0);
  lumo::SoftwareTarget target(720, 1280);
  Screen s(target.renderer());
  if (s.screen == nullptr) {
    state.SkipWithError("no game screen");
    return;
  }
  for (auto _ : state) {
    eng::Director::instance().drawScene();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GameScreenSoftware)->Unit(benchmark::kMillisecond);

}  // namespace
