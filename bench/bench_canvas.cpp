// The software canvas's drawing loops on their own, on one thread: the score flight's kind of draw, some 400
// small round glows scaled down and tinted (or not), moving over a cleared 720 x 1280 buffer, so that every
// frame redraws the tiles they cover. They crowd into 200 x 200 pixels, so that what is timed is the
// drawing, not the memory the machine's other work shares. "pixels": the glows' pixels drawn per frame.
#include <benchmark/benchmark.h>

#if __has_include(<SDL.h>)
#include <cmath>
#include <cstdint>
#include <vector>

#include "hosts/desktop/sdl_canvas.h"

namespace {

constexpr int kW = 720, kH = 1280;

// A round glow, straight alpha falling off from the middle, w x w texels.
lumo::CanvasPicture glow(int w) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < w; ++y) {
    for (int x = 0; x < w; ++x) {
      const double r = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - w / 2.0) / (w / 2.0);
      const auto a = static_cast<std::uint8_t>(r >= 1.0 ? 0 : 255.0 * (1.0 - r) * (1.0 - r));
      rgba.insert(rgba.end(), {255, 240, 200, a});
    }
  }
  return lumo::makeCanvasPicture(rgba.data(), w, w, w * 4);
}

// range(0): the glows' modulation, 0 none, 1 a tint with opacity.
void BM_CanvasSmallScaledGlows(benchmark::State& state) {
  const bool tinted = state.range(0) == 1;
  const lumo::CanvasPicture spark = glow(32);
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(kW) * kH);
  lumo::Canvas canvas;
  canvas.attach(buffer.data(), kW, kH, kW);
  struct Glow {
    double x, y, scale;
    lumo::Modulation mod;
  };
  std::vector<Glow> glows;
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xffff; };
  for (int i = 0; i < 400; ++i) {
    const auto a = static_cast<std::uint8_t>(120 + next() % 136);
    const lumo::Modulation mod = tinted ? lumo::Modulation{a, static_cast<std::uint8_t>(a * 2 / 3), static_cast<std::uint8_t>(a / 5), a}
                                        : lumo::Modulation{};
    glows.push_back({260.0 + next() % 180, 540.0 + next() % 180, 0.55 + (next() % 300) / 1000.0, mod});
  }
  double drawn = 0;
  int frame = 0;
  for (auto _ : state) {
    canvas.clear(10, 20, 30);
    for (const Glow& g : glows) {
      const double s = g.scale * (1.0 - 0.002 * (frame % 50));  // shrinking as they fly
      const double x = g.x + 0.037 * (frame % 50), y = g.y - 0.061 * (frame % 50);
      canvas.drawQuad(&spark, lumo::TexelRect{0.f, 0.f, 32.f, 32.f}, lumo::PixelTransform{s, 0, 0, -s, x, y + 32 * s}, 32, 32, g.mod);
      drawn += 32 * s * 32 * s;
    }
    canvas.settle();
    ++frame;
  }
  state.counters["pixels"] = drawn / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CanvasSmallScaledGlows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

#else
static void BM_CanvasSmallScaledGlows(benchmark::State& state) {
  state.SkipWithError("the SDL renderer is not built (LUMO_DESKTOP=OFF)");
  for (auto _ : state) {
  }
}
BENCHMARK(BM_CanvasSmallScaledGlows);
#endif
