// The SDL renderer on an off-screen target: where pictures land under the exact-fit mapping, how tint,
// opacity and rotation come out, text, the caches, and the atomic PNG writer.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>


#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/render/renderer.h"
#include "hosts/desktop/sdl_canvas.h"
#include "hosts/desktop/sdl_renderer.h"
#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;
using lumo::SoftwareTarget;

namespace {

constexpr std::uint32_t kRed = 0xff0000ff, kBlue = 0x0000ffff, kBlack = 0x000000ff;

eng::Texture solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
  return eng::Texture("solid", w, h, std::move(px));
}

eng::Affine translate(float x, float y) { return eng::Affine{1.f, 0.f, 0.f, 1.f, x, y}; }

int channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

class SdlRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError(); }
};

struct Placement {
  int width, height;
};
void PrintTo(const Placement& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class ExactFitTest : public SdlRendererTest, public ::testing::WithParamInterface<Placement> {};

// A red picture drawn on the design rectangle x 100..180, y 200..240 covers exactly that rectangle scaled to
// the target, with y flipped (design origin bottom left, target origin top left).
TEST_P(ExactFitTest, PictureLandsOnItsScaledDesignRect) {
  const Placement p = GetParam();
  SoftwareTarget target(p.width, p.height);
  ASSERT_TRUE(target.ok());
  eng::Texture red = solid(8, 8, 255, 0, 0);
  target.renderer().beginFrame({0, 0, 0});
  target.renderer().drawImage(red, eng::Rect(0, 0, 8, 8), translate(100, 200), {80, 40}, {255, 255, 255}, 1.f);
  target.renderer().endFrame();

  const float sx = p.width / 720.f, sy = p.height / 1280.f;
  const int left = static_cast<int>(100 * sx), right = static_cast<int>(180 * sx);
  const int top = static_cast<int>((1280 - 240) * sy), bottom = static_cast<int>((1280 - 200) * sy);
  // Inside, one pixel in from every edge, and the centre.
  EXPECT_EQ(target.pixel(left + 1, top + 1), kRed);
  EXPECT_EQ(target.pixel(right - 2, bottom - 2), kRed);
  EXPECT_EQ(target.pixel((left + right) / 2, (top + bottom) / 2), kRed);
  // Outside, one pixel beyond every edge.
  EXPECT_EQ(target.pixel(left - 2, (top + bottom) / 2), kBlack);
  EXPECT_EQ(target.pixel(right + 1, (top + bottom) / 2), kBlack);
  EXPECT_EQ(target.pixel((left + right) / 2, top - 2), kBlack);
  EXPECT_EQ(target.pixel((left + right) / 2, bottom + 1), kBlack);
  // Not mirrored into the upper half, where an unflipped y would put it.
  EXPECT_EQ(target.pixel((left + right) / 2, static_cast<int>(220 * sy)), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExactFitTest,
                         ::testing::Values(Placement{360, 640}, Placement{720, 1280}, Placement{540, 640}),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(SdlRendererTest, TintAndOpacityModulateThePicture) {
  struct Case {
    std::uint8_t texR, texG, texB;
    eng::Color3B tint;
    float opacity;
    eng::Color3B clear;
    int r, g, b;
  } cases[] = {
      {255, 255, 255, {0, 255, 0}, 1.f, {0, 0, 0}, 0, 255, 0},           // white picture takes the tint
      {255, 0, 0, {255, 255, 255}, 0.5f, {0, 0, 0}, 128, 0, 0},         // half over black
      {255, 0, 0, {255, 255, 255}, 0.5f, {255, 255, 255}, 255, 128, 128},  // half over white
      {200, 100, 50, {128, 128, 128}, 1.f, {0, 0, 0}, 100, 50, 25},     // tint multiplies
      {255, 0, 0, {255, 255, 255}, 0.f, {0, 0, 255}, 0, 0, 255},        // invisible
  };
  for (const Case& c : cases) {
    SoftwareTarget target(720, 1280);
    eng::Texture tex = solid(4, 4, c.texR, c.texG, c.texB);
    target.renderer().beginFrame(c.clear);
    target.renderer().drawImage(tex, eng::Rect(0, 0, 4, 4), translate(300, 600), {100, 100}, c.tint, c.opacity);
    target.renderer().endFrame();
    std::uint32_t px = target.pixel(350, 1280 - 650);
    EXPECT_NEAR(channel(px, 24), c.r, 3) << "opacity " << c.opacity;
    EXPECT_NEAR(channel(px, 16), c.g, 3) << "opacity " << c.opacity;
    EXPECT_NEAR(channel(px, 8), c.b, 3) << "opacity " << c.opacity;
  }
}

TEST_F(SdlRendererTest, StraightAlphaOfThePictureBlends) {
  SoftwareTarget target(720, 1280);
  eng::Texture clearish = solid(4, 4, 255, 0, 0, 64);
  target.renderer().beginFrame({0, 0, 255});
  target.renderer().drawImage(clearish, eng::Rect(0, 0, 4, 4), translate(0, 0), {200, 200}, {255, 255, 255}, 1.f);
  std::uint32_t px = target.pixel(100, 1180);
  EXPECT_NEAR(channel(px, 24), 64, 3);
  EXPECT_NEAR(channel(px, 8), 191, 3);
}

// Opaque pictures skip blending while drawn fully opaque; the same picture faded later must blend again.
TEST_F(SdlRendererTest, OpaquePictureBlendsAgainWhenFaded) {
  SoftwareTarget target(720, 1280);
  eng::Texture red = solid(4, 4, 255, 0, 0);
  target.renderer().beginFrame({0, 0, 255});
  target.renderer().drawImage(red, eng::Rect(0, 0, 4, 4), translate(0, 0), {100, 100}, {255, 255, 255}, 1.f);
  target.renderer().drawImage(red, eng::Rect(0, 0, 4, 4), translate(200, 0), {100, 100}, {255, 255, 255}, 0.5f);
  target.renderer().drawImage(red, eng::Rect(0, 0, 4, 4), translate(400, 0), {100, 100}, {255, 255, 255}, 1.f);
  EXPECT_EQ(target.pixel(50, 1230), kRed);
  std::uint32_t faded = target.pixel(250, 1230);
  EXPECT_NEAR(channel(faded, 24), 128, 3);
  EXPECT_NEAR(channel(faded, 8), 127, 3);
  EXPECT_EQ(target.pixel(450, 1230), kRed);
}

// A picture whose left half is red and right half blue, turned by several transforms about design
// (360, 640): where each half lands tells the orientation.
TEST_F(SdlRendererTest, TransformsTurnAndMirrorThePicture) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x < 2) px.insert(px.end(), {255, 0, 0, 255});
      else px.insert(px.end(), {0, 0, 255, 255});
    }
  }
  eng::Texture halves("halves", 4, 2, std::move(px));
  struct Case {
    const char* name;
    eng::Affine world;
    int redX, redY, blueX, blueY;  // target pixels (origin top left) expected in each half
    int clearX, clearY;            // inside the unturned footprint, outside the turned one
  } cases[] = {
      // (x, y) -> (360 + y, 640 - x): the node's x axis points down the screen, red above blue.
      {"clockwise 90", {0.f, -1.f, 1.f, 0.f, 360.f, 640.f}, 410, 690, 410, 790, 520, 590},
      // (x, y) -> (360 - y, 640 + x): x axis points up, red below blue.
      {"anticlockwise 90", {0.f, 1.f, -1.f, 0.f, 360.f, 640.f}, 310, 590, 310, 490, 520, 590},
      // (x, y) -> (360 - x, 640 - y): half a turn, red right of blue.
      {"180", {-1.f, 0.f, 0.f, -1.f, 360.f, 640.f}, 310, 690, 210, 690, 520, 590},
      // (x, y) -> (360 - x, 640 + y): mirrored in x.
      {"mirror", {-1.f, 0.f, 0.f, 1.f, 360.f, 640.f}, 310, 590, 210, 590, 520, 590},
      // An eighth of a turn anticlockwise: the red half above the blue one's lower left (a quad turned by
      // exactly 45 degrees once came out as a flat rectangle without the picture).
      {"anticlockwise 45", {0.7071068f, 0.7071068f, -0.7071068f, 0.7071068f, 360.f, 640.f}, 360, 569, 430, 498, 540, 630},
      // Unturned, for reference.
      {"identity", {1.f, 0.f, 0.f, 1.f, 360.f, 640.f}, 410, 590, 510, 590, 410, 690},
  };
  for (const Case& c : cases) {
    SoftwareTarget target(720, 1280);
    target.renderer().beginFrame({0, 0, 0});
    target.renderer().drawImage(halves, eng::Rect(0, 0, 4, 2), c.world, {200, 100}, {255, 255, 255}, 1.f);
    EXPECT_EQ(target.pixel(c.redX, c.redY), kRed) << c.name;
    EXPECT_EQ(target.pixel(c.blueX, c.blueY), kBlue) << c.name;
    EXPECT_EQ(target.pixel(c.clearX, c.clearY), kBlack) << c.name;
  }
}

// A small turn keeps the picture's area and centre (the arbitrary-angle path, not the quarter turns).
TEST_F(SdlRendererTest, SmallRotationKeepsAreaAndCentre) {
  SoftwareTarget target(720, 1280);
  eng::Texture red = solid(4, 4, 255, 0, 0);
  const float deg = 30.f, rad = deg * 3.14159265f / 180.f, cs = std::cos(rad), sn = std::sin(rad);
  // Rotate clockwise about the quad's centre (50, 50), then move that centre to (360, 640).
  eng::Affine rot{cs, -sn, sn, cs, 0.f, 0.f};
  eng::Affine world = translate(360, 640) * rot * translate(-50, -50);
  target.renderer().beginFrame({0, 0, 0});
  target.renderer().drawImage(red, eng::Rect(0, 0, 4, 4), world, {100, 100}, {255, 255, 255}, 1.f);
  int count = 0;
  long sumX = 0, sumY = 0;
  for (int y = 500; y < 780; ++y) {
    for (int x = 220; x < 500; ++x) {
      if (target.pixel(x, y) == kRed) {
        ++count;
        sumX += x;
        sumY += y;
      }
    }
  }
  EXPECT_NEAR(count, 10000, 300);
  ASSERT_GT(count, 0);
  EXPECT_NEAR(static_cast<double>(sumX) / count, 360.0, 1.0);
  EXPECT_NEAR(static_cast<double>(sumY) / count, 640.0, 1.0);
  // The corners of the unturned square are outside the turned one.
  EXPECT_EQ(target.pixel(312, 592), kBlack);
  EXPECT_EQ(target.pixel(408, 688), kBlack);
}

// A picture across that shades from red to blue, opaque, for comparing the pixels of two ways of drawing.
eng::Texture shaded(int w, int h) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      px.insert(px.end(), {static_cast<std::uint8_t>(255 - x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                           static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(x % 7 == 0 ? 128 : 255)});
    }
  }
  return eng::Texture("shaded", w, h, std::move(px));
}

// A scaled or turned picture that keeps its size is drawn from a copy resampled to that size after its first
// frames; the copy must look like the picture sampled directly (first frame), and a size that changes every
// frame must never show an old copy.
TEST_F(SdlRendererTest, ResampledCopiesLookLikeTheDirectDraw) {
  struct Case {
    const char* name;
    float scale, degrees;
    double meanLimit;  // mean difference per channel, first frame against later ones
    int worstLimit;
  } cases[] = {
      {"enlarged", 2.5f, 0.f, 0.5, 8},
      {"shrunk", 0.6f, 0.f, 0.5, 8},
      {"quarter turn", 1.f, 90.f, 0.01, 0},
      // Turned and magnified: nearest texels of the copy against bilinear samples of the picture.
      {"turned light", 4.f, 33.f, 1.5, 96},
  };
  eng::Texture pic = shaded(40, 30);
  for (const Case& c : cases) {
    SoftwareTarget target(720, 1280);
    const float rad = c.degrees * 3.14159265f / 180.f, cs = std::cos(rad) * c.scale, sn = std::sin(rad) * c.scale;
    const eng::Affine world = translate(360, 640) * eng::Affine{cs, sn, -sn, cs, 0.f, 0.f} * translate(-20, -15);
    std::vector<std::uint32_t> first;
    for (int frame = 0; frame < 4; ++frame) {
      target.renderer().beginFrame({10, 20, 30});
      target.renderer().drawImage(pic, eng::Rect(0, 0, 40, 30), world, {40, 30}, {255, 255, 255}, 1.f);
      target.renderer().endFrame();
      long long sum = 0;
      int worst = 0;
      for (int y = 440; y < 840; ++y) {
        for (int x = 160; x < 560; ++x) {
          const std::uint32_t p = target.pixel(x, y);
          if (frame == 0) {
            first.push_back(p);
            continue;
          }
          const std::uint32_t q = first[static_cast<std::size_t>((y - 440) * 400 + (x - 160))];
          for (int shift : {24, 16, 8}) {
            const int d = std::abs(channel(p, shift) - channel(q, shift));
            sum += d;
            worst = std::max(worst, d);
          }
        }
      }
      if (frame == 0) continue;
      EXPECT_LE(static_cast<double>(sum) / (400.0 * 400.0 * 3.0), c.meanLimit) << c.name << " frame " << frame;
      EXPECT_LE(worst, c.worstLimit) << c.name << " frame " << frame;
    }
  }
  // Sizes that change every frame: each frame's right edge is where its own scale puts it.
  SoftwareTarget target(720, 1280);
  for (int frame = 0; frame < 6; ++frame) {
    const float scale = frame % 2 == 0 ? 2.f : 3.f;
    target.renderer().beginFrame({0, 0, 0});
    target.renderer().drawImage(pic, eng::Rect(0, 0, 40, 30), eng::Affine{scale, 0.f, 0.f, scale, 100.f, 100.f},
                                {40, 30}, {255, 255, 255}, 1.f);
    target.renderer().endFrame();
    const int right = 100 + static_cast<int>(40 * scale);
    EXPECT_NE(target.pixel(right - 2, 1280 - 110), kBlack) << "frame " << frame;
    EXPECT_EQ(target.pixel(right + 1, 1280 - 110), kBlack) << "frame " << frame;
  }
}

// A round picture turned (drawn directly, and magnified from a resampled copy) shows all of its disc: turned
// draws skip the pixels beyond the reach of what shows, and must skip nothing inside it.
TEST_F(SdlRendererTest, ATurnedRoundPictureShowsAllOfItsDisc) {
  constexpr int kSide = 64;
  constexpr double kRadius = 30;
  std::vector<std::uint8_t> px;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool inside = std::hypot(x + 0.5 - kSide / 2.0, y + 0.5 - kSide / 2.0) <= kRadius;
      px.insert(px.end(), {255, 0, 0, static_cast<std::uint8_t>(inside ? 255 : 0)});
    }
  }
  eng::Texture disc("disc", kSide, kSide, std::move(px));
  for (const float scale : {1.f, 4.f}) {
    SoftwareTarget target(720, 1280);
    const float rad = 33.f * 3.14159265f / 180.f, cs = std::cos(rad) * scale, sn = std::sin(rad) * scale;
    const eng::Affine world =
        translate(360, 640) * eng::Affine{cs, sn, -sn, cs, 0.f, 0.f} * translate(-kSide / 2.f, -kSide / 2.f);
    for (int frame = 0; frame < 3; ++frame) {  // the copy is made from the second frame on
      target.renderer().beginFrame({0, 0, 0});
      target.renderer().drawImage(disc, eng::Rect(0, 0, kSide, kSide), world, {kSide, kSide}, {255, 255, 255}, 1.f);
      target.renderer().endFrame();
      int missing = 0, stray = 0;
      const double r = kRadius * scale, edge = 1.5 * scale + 1;  // the edge is smooth over a texel or so
      for (int y = 640 - static_cast<int>(r) - 8; y < 640 + r + 8; ++y) {
        for (int x = 360 - static_cast<int>(r) - 8; x < 360 + r + 8; ++x) {
          const double d = std::hypot(x + 0.5 - 360, y + 0.5 - 640);
          const std::uint32_t p = target.pixel(x, y);
          if (d <= r - edge && p != kRed) ++missing;
          if (d >= r + edge && p != kBlack) ++stray;
        }
      }
      EXPECT_EQ(missing, 0) << "scale " << scale << " frame " << frame;
      EXPECT_EQ(stray, 0) << "scale " << scale << " frame " << frame;
    }
  }
}

// The clear is skipped only under a picture that hides all of it.
TEST_F(SdlRendererTest, ClearShowsWhereAFullScreenPictureLetsItThrough) {
  struct Case {
    const char* name;
    std::uint8_t alpha;
    float opacity;
    int blue;  // the clear's blue channel seen through the picture
  } cases[] = {
      {"opaque", 255, 1.f, 0},
      {"faded", 255, 0.5f, 127},
      {"translucent", 128, 1.f, 127},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 36 * 64; ++i) px.insert(px.end(), {255, static_cast<std::uint8_t>(i % 2), 0, c.alpha});
    eng::Texture cover("cover", 36, 64, std::move(px));
    SoftwareTarget target(36, 64);
    for (int frame = 0; frame < 2; ++frame) {
      target.renderer().beginFrame({0, 0, 255});
      target.renderer().drawImage(cover, eng::Rect(0, 0, 36, 64), eng::Affine{20.f, 0.f, 0.f, 20.f, 0.f, 0.f}, {36, 64},
                                  {255, 255, 255}, c.opacity);
      target.renderer().endFrame();
      EXPECT_NEAR(channel(target.pixel(17, 30), 8), c.blue, 3) << c.name;
    }
  }
}

// What a window shows: an SDL software renderer drawing into a surface of its own.
struct SoftwareWindow {
  SoftwareWindow() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 360, 640, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) sdl = SDL_CreateSoftwareRenderer(surface);
  }
  ~SoftwareWindow() {
    if (sdl != nullptr) SDL_DestroyRenderer(sdl);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  // The pixel shown at (x, y), origin top left, as 0xRRGGBBAA.
  std::uint32_t shown(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
};

// Drawing for a window: the frame is handed to the SDL renderer, which shows it whole.
TEST_F(SdlRendererTest, FramesReachTheSdlRendererTheyAreShownBy) {
  SoftwareWindow w;
  ASSERT_NE(w.sdl, nullptr) << SDL_GetError();
  lumo::SdlRenderer r(w.sdl);
  eng::Texture red = solid(4, 4, 255, 0, 0);
  r.beginFrame({0, 0, 255});
  r.drawImage(red, eng::Rect(0, 0, 4, 4), translate(0, 0), {360, 640}, {255, 255, 255}, 1.f);  // lower half
  r.endFrame();
  SDL_RenderPresent(w.sdl);
  EXPECT_EQ(w.shown(100, 500), kRed);
  EXPECT_EQ(w.shown(100, 100), kBlue);
}

// The window's picture of the frame keeps the frame before, and only the rows a frame wrote are sent to it:
// after every frame the window must show what an off-screen target shows for the same draws (moves, a
// frame that changes nothing, a new clear, draws after the frame was read half-way).
TEST_F(SdlRendererTest, TheWindowShowsEveryFrameThoughOnlyItsChangedRowsAreSent) {
  SoftwareWindow w;
  ASSERT_NE(w.sdl, nullptr) << SDL_GetError();
  lumo::SdlRenderer window(w.sdl);
  SoftwareTarget target(360, 640);
  ASSERT_TRUE(target.ok());
  const eng::Texture red = solid(4, 4, 255, 0, 0), grey = solid(4, 4, 90, 90, 90, 160);
  struct Frame {
    const char* what;
    eng::Color3B clear;
    float redY, greyY;  // design units
    bool readHalfWay;   // the frame is settled before its last draw
  };
  const Frame frames[] = {
      {"first", {0, 0, 255}, 0, 600, false},      {"the red moves up", {0, 0, 255}, 300, 600, false},
      {"nothing changes", {0, 0, 255}, 300, 600, false}, {"the grey moves down", {0, 0, 255}, 300, 40, false},
      {"a new clear", {0, 90, 0}, 300, 40, false}, {"read half-way, then the grey on top", {0, 90, 0}, 300, 1100, true},
  };
  for (const Frame& f : frames) {
    for (lumo::SdlRenderer* r : {&window, &target.renderer()}) {
      r->beginFrame(f.clear);
      r->drawImage(red, eng::Rect(0, 0, 4, 4), translate(0, f.redY), {720, 200}, {255, 255, 255}, 1.f);
      if (f.readHalfWay) r->settle();
      r->drawImage(grey, eng::Rect(0, 0, 4, 4), translate(100, f.greyY), {300, 120}, {255, 255, 255}, 1.f);
      r->endFrame();
    }
    SDL_RenderPresent(w.sdl);
    int differ = 0;
    for (int y = 0; y < 640; ++y) {
      for (int x = 0; x < 360; ++x) differ += w.shown(x, y) != target.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differ, 0) << f.what;
  }
}

TEST_F(SdlRendererTest, SourceRectSelectsPartOfThePicture) {
  SoftwareTarget target(720, 1280);
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (y < 2) px.insert(px.end(), {255, 0, 0, 255});  // top rows red
      else px.insert(px.end(), {0, 0, 255, 255});        // bottom rows blue
    }
  }
  eng::Texture tex("rows", 4, 4, std::move(px));
  target.renderer().beginFrame({0, 0, 0});
  target.renderer().drawImage(tex, eng::Rect(0, 2, 4, 2), translate(0, 0), {100, 100}, {255, 255, 255}, 1.f);
  target.renderer().drawImage(tex, eng::Rect(0, 0, 4, 2), translate(200, 0), {100, 100}, {255, 255, 255}, 1.f);
  EXPECT_EQ(target.pixel(50, 1230), kBlue);
  EXPECT_EQ(target.pixel(250, 1230), kRed);
}

TEST_F(SdlRendererTest, FillRectCoversItsRect) {
  SoftwareTarget target(360, 640);
  target.renderer().beginFrame({0, 0, 0});
  target.renderer().fillRect(translate(0, 1180), {720, 100}, {0, 0, 255}, 1.f);  // the top strip
  EXPECT_EQ(target.pixel(10, 10), kBlue);
  EXPECT_EQ(target.pixel(359, 45), kBlue);
  EXPECT_EQ(target.pixel(10, 55), kBlack);
}

TEST_F(SdlRendererTest, TextDrawsInsideItsMeasuredBox) {
  SoftwareTarget target(720, 1280);
  lumo::SdlRenderer& r = target.renderer();
  if (!r.hasFont()) GTEST_SKIP() << "no TrueType font installed";
  eng::Size box = r.measureText("Lumo 123", "", 48.f);
  EXPECT_GT(box.width, box.height);
  EXPECT_GT(box.height, 40.f);
  EXPECT_GT(r.measureText("WWWW", "", 48.f).width, r.measureText("iiii", "", 48.f).width);
  EXPECT_GT(r.measureText("Lumo", "", 96.f).height, 1.5f * r.measureText("Lumo", "", 48.f).height);
  // Two lines are one line's height twice over.
  EXPECT_NEAR(r.measureText("a\nb", "", 48.f).height, 2 * r.measureText("a", "", 48.f).height, 4.f);

  r.beginFrame({0, 0, 0});
  r.drawText("Lumo 123", "", 48.f, translate(100, 100), {255, 255, 0}, 1.f);
  int lit = 0, outside = 0;
  for (int y = 0; y < 1280; y += 2) {
    for (int x = 0; x < 720; x += 2) {
      std::uint32_t p = target.pixel(x, y);
      if (p == kBlack) continue;
      bool in = x >= 100 && x <= 100 + box.width && y >= 1280 - 100 - box.height && y <= 1280 - 100;
      (in ? lit : outside)++;
      EXPECT_EQ(channel(p, 8), 0) << "yellow text has no blue";
    }
  }
  EXPECT_GT(lit, 50);
  EXPECT_EQ(outside, 0);
}

// A text measured in one frame (a label laid out in a dialog not shown yet) and drawn in a later one draws
// as a text drawn at once: whether its picture was made on the loader's worker, is still waiting there
// behind other work when it is drawn, is being made there as it is drawn, or there is no worker. (At the design size, so that every draw of a
// picture is texel for texel: a picture's first draw at another scale is not its resampled copy's.)
TEST_F(SdlRendererTest, TextsMeasuredAheadDrawAsTextsDrawnAtOnce) {
  struct Text {
    const char* utf8;
    const char* font;
    float size;
  };
  const Text texts[] = {{"Lumo 123", "", 48.f},     {"Level 7", "Helvetica-Bold", 30.f}, {"two\nlines", "", 24.f},
                        {"", "", 24.f},             {" ", "Arial", 24.f},                {"x", "", 90.f},
                        {"1234567890", "", 24.f}};
  auto drawAll = [&](lumo::SdlRenderer& r) {
    r.beginFrame({0, 0, 0});
    float y = 40.f;
    for (const Text& t : texts) {
      r.drawText(t.utf8, t.font, t.size, translate(20.f, y), {255, 200, 100}, 1.f);
      y += 170.f;
    }
    r.endFrame();
  };
  auto pixels = [](const SoftwareTarget& target) {
    const SDL_Surface* s = target.surface();
    std::string out;
    for (int y = 0; y < s->h; ++y)
      out.append(static_cast<const char*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                 static_cast<std::size_t>(s->w) * 4);
    return out;
  };
  SoftwareTarget reference(720, 1280);
  if (!reference.renderer().hasFont()) GTEST_SKIP() << "no TrueType font installed";
  drawAll(reference.renderer());
  const std::string expected = pixels(reference);

  eng::TextureCache& cache = eng::TextureCache::instance();
  // Racing: drawn at once, while the worker makes the same fonts' texts.
  enum class Way { NoWorker, MadeOnTheWorker, WorkerStillBusy, Racing };
  for (const Way way : {Way::NoWorker, Way::MadeOnTheWorker, Way::WorkerStillBusy, Way::Racing}) {
    SCOPED_TRACE(static_cast<int>(way));
    cache.setAsyncMode(way == Way::NoWorker ? eng::TextureCache::AsyncMode::Deterministic
                                            : eng::TextureCache::AsyncMode::Worker);
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    if (way == Way::WorkerStillBusy) {
      ASSERT_TRUE(cache.runOnWorker([&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return go; });
      }));
    }
    SoftwareTarget target(720, 1280);
    lumo::SdlRenderer& r = target.renderer();
    r.beginFrame({0, 0, 0});
    for (const Text& t : texts) {
      const eng::Size box = r.measureText(t.utf8, t.font, t.size);
      const eng::Size drawn = reference.renderer().measureText(t.utf8, t.font, t.size);
      EXPECT_EQ(box.width, drawn.width) << t.utf8;
      EXPECT_EQ(box.height, drawn.height) << t.utf8;
    }
    r.endFrame();
    if (way == Way::MadeOnTheWorker) cache.waitForWorker();
    drawAll(r);
    EXPECT_TRUE(pixels(target) == expected);
    {
      std::lock_guard lock(m);
      go = true;
    }
    cv.notify_all();
    cache.waitForWorker();
    drawAll(r);  // the worker's late pictures change nothing
    EXPECT_TRUE(pixels(target) == expected);
  }
  cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  cache.clear();
}

TEST_F(SdlRendererTest, UnchangedLabelsAndPicturesAreNotRebuiltEachFrame) {
  SoftwareTarget target(360, 640);
  lumo::SdlRenderer& r = target.renderer();
  eng::Texture red = solid(4, 4, 255, 0, 0);
  for (int frame = 0; frame < 3; ++frame) {
    r.beginFrame({0, 0, 0});
    r.drawImage(red, eng::Rect(0, 0, 4, 4), translate(0, 0), {10, 10}, {255, 255, 255}, 1.f);
    r.drawText("Score", "", 32.f, translate(0, 0), {255, 255, 255}, 1.f);
    r.drawText("Score", "", 32.f, translate(50, 50), {255, 0, 0}, 0.5f);  // another tint reuses it
    r.endFrame();
  }
  EXPECT_EQ(r.cachedTextures(), 1u);
  if (r.hasFont()) {
    EXPECT_EQ(r.cachedTexts(), 1u);
  }
  // The text cache is bounded.
  for (int i = 0; i < 1000; ++i) r.measureText(std::to_string(i), "", 20.f);
  EXPECT_LE(r.cachedTexts(), 256u);
  EXPECT_GT(r.measureText("0", "", 20.f).width, 0.f);  // evicted entries come back
}

// As the desktop draws: a picture first drawn is decoded and converted on the loader's worker, left out of
// the frames drawn meanwhile (the clear shows there), and drawn once it has arrived; the renderer then holds
// it alone (the texture keeps its encoded bytes only).
TEST_F(SdlRendererTest, APictureDecodingOffTheFrameIsLeftOutUntilItArrives) {
  lumo_test::TempDir dir;
  std::vector<std::uint8_t> red;
  for (int i = 0; i < 8 * 8; ++i) red.insert(red.end(), {255, 0, 0, 255});
  ASSERT_TRUE(eng::writePngFile(dir.file("red.png"), 8, 8, red.data()));
  eng::FileUtils& files = eng::FileUtils::instance();
  const std::string savedRoot = files.getResourceRoot();
  files.setResourceRoot(dir.path());
  eng::TextureCache& cache = eng::TextureCache::instance();
  cache.setDecodeOnDemand(true);
  cache.setDecodeOffMainThread(true);
  std::shared_ptr<eng::Texture> picture = cache.addImage("red.png");
  ASSERT_NE(picture, nullptr);

  SoftwareTarget target(72, 128);
  lumo::SdlRenderer& r = target.renderer();
  auto frame = [&] {
    r.beginFrame({0, 0, 0});
    r.drawImage(*picture, eng::Rect(0, 0, 8, 8), translate(0, 0), {720, 1280}, {255, 255, 255}, 1.f);
    r.endFrame();
  };
  frame();
  EXPECT_EQ(target.pixel(36, 64), kBlack);
  EXPECT_EQ(r.cachedTextures(), 0u);
  EXPECT_TRUE(cache.waitForDeferredPictures());
  frame();
  EXPECT_EQ(target.pixel(36, 64), kRed);
  EXPECT_EQ(target.pixel(0, 0), kRed);
  EXPECT_EQ(r.cachedTextures(), 1u);
  EXPECT_FALSE(picture->isDecoded());
  frame();
  EXPECT_FALSE(cache.waitForDeferredPictures());  // drawn from the renderer's copy since

  cache.setDecodeOffMainThread(false);
  cache.setDecodeOnDemand(false);
  picture = nullptr;
  cache.clear();
  files.setResourceRoot(savedRoot);
}

TEST_F(SdlRendererTest, MissingFontFallsBackToEstimatesWithOneLogLine) {
  // LUMO_FONT_DIR replaces the system font folders; an empty one leaves no font at all.
  lumo_test::TempDir empty;
  ::setenv("LUMO_FONT_DIR", empty.path().c_str(), 1);
  eng::RecordingLog log;
  eng::installLog(&log);
  {
    SoftwareTarget target(360, 640);
    lumo::SdlRenderer& r = target.renderer();
    EXPECT_FALSE(r.hasFont());
    eng::Size estimate = eng::estimateTextSize("Score 100", 32.f);
    eng::Size measured = r.measureText("Score 100", "Arial", 32.f);
    EXPECT_EQ(measured.width, estimate.width);
    EXPECT_EQ(measured.height, estimate.height);
    r.beginFrame({0, 0, 0});
    r.drawText("Score 100", "Arial", 32.f, translate(100, 100), {255, 255, 255}, 1.f);
    r.drawText("Level 2", "Arial Bold", 32.f, translate(100, 300), {255, 255, 255}, 1.f);
    for (int y = 0; y < 640; y += 3) {
      for (int x = 0; x < 360; x += 3) {
        ASSERT_EQ(target.pixel(x, y), kBlack);
      }
    }
  }
  eng::installLog(nullptr);
  ::unsetenv("LUMO_FONT_DIR");
  std::vector<std::string> lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("font"), std::string::npos);
}

TEST_F(SdlRendererTest, FontNamesPickTheFace) {
  if (lumo::findFontFile("").empty()) GTEST_SKIP() << "no DejaVu fonts installed";
  EXPECT_NE(lumo::findFontFile("Arial Bold").find("DejaVuSans-Bold.ttf"), std::string::npos);
  EXPECT_NE(lumo::findFontFile("fonts/bold.ttf").find("DejaVuSans-Bold.ttf"), std::string::npos)
      << "a font file that is no resource falls back to the installed face";
  EXPECT_NE(lumo::findFontFile("Arial").find("DejaVuSans.ttf"), std::string::npos);
}

TEST_F(SdlRendererTest, PngIsWrittenAtomicallyAndReadsBack) {
  lumo_test::TempDir scratch;
  const fs::path dir = scratch.root();
  fs::path file = dir / "shot.png";
  for (eng::Color3B colour : {eng::Color3B{255, 0, 0}, eng::Color3B{0, 0, 255}}) {  // the second replaces
    SoftwareTarget target(36, 64);
    target.renderer().beginFrame(colour);
    ASSERT_TRUE(target.savePng(file.string()));
    SDL_Surface* back = IMG_Load(file.string().c_str());
    ASSERT_NE(back, nullptr) << IMG_GetError();
    EXPECT_EQ(back->w, 36);
    EXPECT_EQ(back->h, 64);
    Uint8 r = 0, g = 0, b = 0;
    Uint32 px = 0;
    std::memcpy(&px, static_cast<Uint8*>(back->pixels) + 10 * back->pitch + 5 * back->format->BytesPerPixel,
                back->format->BytesPerPixel);
    SDL_GetRGB(px, back->format, &r, &g, &b);
    EXPECT_EQ(r, colour.r);
    EXPECT_EQ(b, colour.b);
    SDL_FreeSurface(back);
  }
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "shot.png") << "no temporary file is left behind";
  }
  EXPECT_EQ(entries, 1);
  // A folder that does not exist: nothing is written, the answer is false.
  SoftwareTarget target(8, 8);
  target.renderer().beginFrame({0, 0, 0});
  EXPECT_FALSE(target.savePng((dir / "missing" / "x.png").string()));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace

// --- Frames drawn over the frame before ------------------------------------------------------------

// A picture shaded so that a texel off by one shows; with transparent margins, with translucent texels
// scattered over it, or opaque throughout.
enum class Shape { Opaque, Framed, Holes };
lumo::CanvasPicture patterned(int w, int h, int seed, Shape shape) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool margin = shape != Shape::Opaque && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2);
      const bool hole = shape == Shape::Holes && (x + y + seed) % 5 == 0;
      const auto a = static_cast<std::uint8_t>(margin ? 0 : hole ? 90 : 255);
      px.insert(px.end(), {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>((y * 37 + seed) % 256),
                           static_cast<std::uint8_t>((x * y + seed * 11) % 256), a});
    }
  }
  return lumo::makeCanvasPicture(px.data(), w, h, w * 4);
}

// A canvas drawing into a buffer of its own (not a whole number of tiles either way) with a scene's pictures:
// an opaque background, a small picture with translucent texels, a framed panel large enough for resampled
// copies, and a large picture that hides nothing.
struct CanvasSide {
  static constexpr int kW = 200, kH = 300;
  explicit CanvasSide(int threads) : canvas(threads) {
    pictures.push_back(patterned(kW, kH, 1, Shape::Opaque));
    pictures.push_back(patterned(40, 30, 2, Shape::Holes));
    pictures.push_back(patterned(90, 70, 3, Shape::Framed));
    pictures.push_back(patterned(100, 80, 4, Shape::Holes));
    canvas.attach(buffer.data(), kW, kH, kW);
  }
  int differing(const CanvasSide& other) const {
    int n = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i) n += buffer[i] != other.buffer[i] ? 1 : 0;
    return n;
  }
  std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(kW * kH, 0xdeadbeefu);
  std::vector<lumo::CanvasPicture> pictures;
  lumo::Canvas canvas;
};

// One draw of a scene: which picture (-1: a solid quad), where, how large, turned how far, how faded.
struct SceneDraw {
  int picture;
  double x, y, scale, degrees;
  std::uint8_t opacity;
};

// A canvas keeps what the frame before left in its buffer and draws again only where the frame differs,
// leaving out what opaque draws hide; each frame must come out exactly as every draw made whole in order. The scenes move,
// fade, turn, add, drop and reorder draws, change the clear, and read a frame half-way through. A canvas
// drawing with several threads must leave the very pixels of one thread, frame by frame.
TEST(CanvasFramesTest, AFrameDrawnOverTheOneBeforeEqualsTheFrameDrawnWhole) {
  CanvasSide kept(1), whole(1), pooled(3);
  std::vector<SceneDraw> scene = {
      {0, 0, 300, 1, 0, 255},     {1, 20, 40, 1, 0, 255},    {1, 120, 200, 1.5, 0, 200}, {1, 80, 180, 1, 0, 255},
      {2, 50, 200, 1.4, 0, 255},  {1, 100, 120, 2, 30, 255}, {-1, 10, 250, 3, 0, 120},   {-1, 150, 290, 2, 0, 255},
      {2, 150, 40, 1, 90, 255},   {1, 170, 260, -1, 0, 255}, {2, 20, 290, 1, 0, 255},   {3, 90, 150, 1, 0, 255},
  };
  // What each frame changes before it is drawn.
  const std::vector<std::function<void(std::vector<SceneDraw>&)>> changes = {
      [](auto&) {},                                          // the first frame
      [](auto&) {},                                          // the same (the large picture's copy comes in)
      [](auto&) {},                                          // the same
      [](auto& s) { s[1].x += 3; },                          // a move by whole pixels
      [](auto& s) { s[3].y -= 2; },                          // under an opaque panel
      [](auto& s) { s[2].y += 0.37; },                       // by a fraction
      [](auto& s) { s[5].degrees += 7; },                    // a turn
      [](auto& s) { s[6].opacity = 40; },                    // a fade
      [](auto& s) { s[4].scale = 1.9; },                     // a new size: drawn directly first ...
      [](auto&) {},                                          // ... then from a copy
      [](auto& s) { s.push_back({1, 185, 5, 1.2, 45, 255}); },  // one more, across the edge
      [](auto& s) { s.erase(s.begin() + 1); },               // one fewer
      [](auto& s) { std::swap(s[2], s[3]); },                // a picture comes out from under the panel
      [](auto& s) { std::swap(s[3], s[4]); },                // two swap places
      [](auto& s) { s[0].opacity = 254; },                   // the background lets the clear through
      [](auto& s) { s[9].opacity = 254; },                   // the panel lets what is beneath through
      [](auto&) {},
  };
  int frame = 0;
  for (const auto& change : changes) {
    change(scene);
    ++frame;
    for (CanvasSide* s : {&kept, &whole, &pooled}) {
      if (s == &whole) s->canvas.invalidate();
      const std::uint8_t clearBlue = frame >= 17 ? 200 : 30;  // the last frame changes the clear
      s->canvas.clear(10, 20, clearBlue);
      // Read before the first draw, a frame is drawn as it comes: each draw whole, in order.
      if (s == &whole) s->canvas.settle();
      for (std::size_t i = 0; i < scene.size(); ++i) {
        const SceneDraw& d = scene[i];
        // Reading a frame half-way draws the rest at once, in order.
        if (s != &whole && (frame == 12 || frame == 17) && i == scene.size() / 2) s->canvas.settle();
        const lumo::CanvasPicture* pic = d.picture < 0 ? nullptr : &s->pictures[static_cast<std::size_t>(d.picture)];
        const double w = pic != nullptr ? pic->width : 20, h = pic != nullptr ? pic->height : 10;
        const double rad = d.degrees * 3.14159265358979 / 180.0;
        // Its bottom left corner at pixel (x, y), a negative scale mirrors it across.
        const double sx = d.scale, sy = std::abs(d.scale), cs = std::cos(rad), sn = std::sin(rad);
        const lumo::PixelTransform t{sx * cs, -sx * sn, -sy * sn, -sy * cs, d.x, d.y};
        s->canvas.drawQuad(pic, lumo::TexelRect{0.f, 0.f, static_cast<float>(w), static_cast<float>(h)}, t, w, h,
                           lumo::Modulation{d.opacity, static_cast<std::uint8_t>(d.opacity * 200 / 255), d.opacity, d.opacity});
      }
      s->canvas.settle();
    }
    const int differ = kept.differing(whole), differPooled = pooled.differing(kept);
    EXPECT_EQ(differ, 0) << "pixels that differ in frame " << frame;
    EXPECT_EQ(differPooled, 0) << "pixels that three threads draw otherwise than one in frame " << frame;
    if (frame == 1 || frame == 15) {
      // Whole frames: every row of tiles, so every thread, takes a share.
      EXPECT_EQ(pooled.canvas.redrawnShare(), 1.0) << "frame " << frame;
    }
    if (frame == 3) {
      EXPECT_EQ(kept.canvas.redrawnShare(), 0.0) << "an unchanged frame draws nothing";
    }
    if (frame == 4) {
      EXPECT_LT(kept.canvas.redrawnShare(), 0.2) << "a small move draws little";
    }
  }
}

// Wide fully transparent runs inside a picture's rows are passed over when it is drawn texel for texel; the
// pixels must be those of the same picture drawn without knowing of them: whole, or clipped to changed
// tiles that begin and end inside such a run, at the buffer's edges, faded or not.
TEST(CanvasFramesTest, TransparentRunsPassedOverLeaveThePixelsOfTheWholeDraw) {
  constexpr int kW = 256, kH = 64;
  // Per row, runs of shown (s) and transparent (t) texels, more wide transparent runs than a row keeps.
  const int runs[] = {7, 40, 5, 10, 6, 33, 4, 80, 3, 32, 9, 31, 36};  // s t s t s ...
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 48; ++y) {
    int x = 0, shift = y % 4;  // rows differ a little
    for (std::size_t r = 0; r < std::size(runs); ++r) {
      for (int i = 0; i < runs[r] + (r == 0 ? shift : 0); ++i, ++x) {
        const bool shown = r % 2 == 0;
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 5), 200,
                                 static_cast<std::uint8_t>(shown ? 120 + (x % 100) : 0)});
      }
    }
    rgba.resize(static_cast<std::size_t>(y + 1) * 300 * 4, 0);  // transparent to the end of the row
  }
  const lumo::CanvasPicture holed = lumo::makeCanvasPicture(rgba.data(), 300, 48, 300 * 4);
  lumo::CanvasPicture plain = lumo::makeCanvasPicture(rgba.data(), 300, 48, 300 * 4);
  std::fill(plain.holes.begin(), plain.holes.end(), 0);
  ASSERT_NE(holed.holes, plain.holes) << "the picture must have runs to pass over";
  const lumo::CanvasPicture background = patterned(kW, kH, 5, Shape::Opaque);
  const lumo::CanvasPicture marker = patterned(8, 8, 6, Shape::Opaque);
  struct Case {
    double x;
    std::uint8_t opacity;
    int markerX;  // a small draw whose moves make a few tiles change
  };
  for (const Case c : {Case{0, 255, 40}, Case{-37, 255, 70}, Case{13, 128, 100}, Case{-60, 200, 200}}) {
    std::vector<std::uint32_t> kept(kW * kH, 0), whole(kW * kH, 0);
    lumo::Canvas keptCanvas, wholeCanvas;
    keptCanvas.attach(kept.data(), kW, kH, kW);
    wholeCanvas.attach(whole.data(), kW, kH, kW);
    for (int frame = 0; frame < 3; ++frame) {
      const lumo::PixelTransform markerAt{1, 0, 0, -1, static_cast<double>(c.markerX + 37 * frame), 40};
      for (auto [canvas, pic] : {std::pair<lumo::Canvas*, const lumo::CanvasPicture*>{&keptCanvas, &holed}, {&wholeCanvas, &plain}}) {
        if (canvas == &wholeCanvas) canvas->invalidate();
        canvas->clear(0, 0, 0);
        canvas->drawQuad(&background, lumo::TexelRect{0.f, 0.f, kW, kH}, lumo::PixelTransform{1, 0, 0, -1, 0, kH}, kW,
                         kH, lumo::Modulation{});
        canvas->drawQuad(&marker, lumo::TexelRect{0.f, 0.f, 8.f, 8.f}, markerAt, 8, 8, lumo::Modulation{});
        canvas->drawQuad(pic, lumo::TexelRect{0.f, 0.f, 300.f, 48.f}, lumo::PixelTransform{1, 0, 0, -1, c.x, 56}, 300,
                         48, lumo::Modulation{c.opacity, c.opacity, c.opacity, c.opacity});
        canvas->settle();
      }
      int differ = 0;
      for (std::size_t i = 0; i < kept.size(); ++i) differ += kept[i] != whole[i] ? 1 : 0;
      EXPECT_EQ(differ, 0) << "at x " << c.x << ", frame " << frame;
    }
  }
}

// What a frame draws up to a draw over the whole buffer (a dimming layer) is kept, and changed tiles whose
// draws up to there are the kept ones start from it. Each frame must still come out as every draw made whole
// in order, on one thread and on three: while the picture over the dimming turns, something under it moves,
// the dimming fades, goes and comes back, a second one comes over the turning picture, the frame is read
// half-way, and the clear shows through and changes.
TEST(CanvasFramesTest, TilesStartedFromTheKeptLayerEqualTheFrameDrawnWhole) {
  constexpr int kW = CanvasSide::kW, kH = CanvasSide::kH;
  CanvasSide kept(1), whole(1), pooled(3);
  // A picture (-1: a solid quad) stretched over w x h with its bottom left corner at pixel (x, y).
  struct Draw {
    int picture;
    double x, y, w, h, degrees;
    std::uint8_t opacity;
  };
  const Draw dimming{-1, 0, kH, kW, kH, 0, 120};
  std::vector<Draw> scene = {
      {0, 0, kH, kW, kH, 0, 255}, {1, 20, 60, 40, 30, 0, 255}, {2, 50, 200, 126, 98, 0, 255}, dimming,
      {3, 100, 150, 150, 120, 20, 200},  // turning over the dimming
      {2, 30, 290, 90, 70, 0, 255},
  };
  auto turn = [](std::vector<Draw>& s) { s[4].degrees += 5; };
  struct Frame {
    const char* what;
    std::function<void(std::vector<Draw>&)> change;
    bool startsFromKept;  // some changed tiles must start from the kept layer
  };
  const std::vector<Frame> frames = {
      {"the first", [](auto&) {}, false},
      {"the same (kept now)", [](auto&) {}, false},
      {"a turn", turn, true},
      {"a move under the dimming", [&](auto& s) { s[1].x += 3; turn(s); }, true},
      {"the dimming fades", [&](auto& s) { s[3].opacity = 100; turn(s); }, false},
      {"held once (kept now)", turn, false},
      {"held", turn, true},
      {"the dimming goes", [&](auto& s) { s.erase(s.begin() + 3); turn(s); }, false},
      {"and comes back as it was", [&](auto& s) { s.insert(s.begin() + 3, Draw{dimming.picture, 0, kH, kW, kH, 0, 100}); s[4].degrees += 5; }, true},
      {"a second dimming over the turning picture", [&](auto& s) { s.insert(s.end() - 1, Draw{-1, 0, kH, kW, kH, 0, 60}); turn(s); }, false},
      {"the second goes", [&](auto& s) { s.erase(s.end() - 2); turn(s); }, true},
      {"read half-way", turn, false},
      {"the background lets the clear through", [&](auto& s) { s[0].opacity = 254; turn(s); }, false},
      {"held once", turn, false},
      {"held", turn, true},
  };
  int frame = 0;
  for (const Frame& f : frames) {
    f.change(scene);
    ++frame;
    for (CanvasSide* s : {&kept, &whole, &pooled}) {
      if (s == &whole) s->canvas.invalidate();
      s->canvas.clear(10, 20, frame >= 13 ? 200 : 30);  // the clear changes as it starts to show
      if (s == &whole) s->canvas.settle();  // read before the first draw: each draw drawn whole, in order
      for (std::size_t i = 0; i < scene.size(); ++i) {
        if (s != &whole && frame == 12 && i == 3) s->canvas.settle();
        const Draw& d = scene[i];
        const lumo::CanvasPicture* pic = d.picture < 0 ? nullptr : &s->pictures[static_cast<std::size_t>(d.picture)];
        const double pw = pic != nullptr ? pic->width : 1, ph = pic != nullptr ? pic->height : 1;
        const double rad = d.degrees * 3.14159265358979 / 180.0, cs = std::cos(rad), sn = std::sin(rad);
        const double sx = d.w / pw, sy = d.h / ph;
        s->canvas.drawQuad(pic, lumo::TexelRect{0.f, 0.f, static_cast<float>(pw), static_cast<float>(ph)},
                           lumo::PixelTransform{sx * cs, -sx * sn, -sy * sn, -sy * cs, d.x, d.y}, pw, ph,
                           lumo::Modulation{d.opacity, d.opacity, d.opacity, d.opacity});
      }
      s->canvas.settle();
    }
    const int differ = kept.differing(whole), differPooled = pooled.differing(kept);
    EXPECT_EQ(differ, 0) << "pixels that differ in frame " << frame << ", " << f.what;
    EXPECT_EQ(differPooled, 0) << "pixels that three threads draw otherwise in frame " << frame << ", " << f.what;
    EXPECT_EQ(kept.canvas.keptShare() > 0, f.startsFromKept) << "frame " << frame << ", " << f.what;
    EXPECT_EQ(pooled.canvas.keptShare(), kept.canvas.keptShare()) << "frame " << frame;
  }
}

// A large picture that shows only along its edges (a frame round the screen, as the time mode's warning)
// changes only the tiles it shows in as it comes and goes (where it comes over what the frame before left,
// only it and what lies above it are drawn), and each frame must still come out as every draw made whole, on
// one thread and on three. It is placed texel for texel, moved by fractions and scaled up and
// down, so that its edges and the texels a sample mixes in fall anywhere in a tile.
TEST(CanvasFramesTest, ALargelyTransparentPictureChangesOnlyTheTilesItShowsIn) {
  constexpr int kW = 320, kH = 352, kBorder = 16;
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int edge = std::min({x, y, kW - 1 - x, kH - 1 - y});
      const auto a = static_cast<std::uint8_t>(edge < kBorder ? 255 - edge * 12 : 0);
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 3), 90, a});
    }
  }
  // (Each canvas with pictures of its own: a picture's resampled copies follow the frames of one canvas.)
  struct Side {
    Side(int threads, const std::vector<std::uint8_t>& rgba)
        : frame(lumo::makeCanvasPicture(rgba.data(), kW, kH, kW * 4)), canvas(threads) {
      canvas.attach(buffer.data(), kW, kH, kW);
    }
    const lumo::CanvasPicture frame, background = patterned(kW, kH, 7, Shape::Opaque), small = patterned(40, 30, 8, Shape::Holes);
    std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(kW * kH, 0);
    lumo::Canvas canvas;
  };
  struct Case {
    double x, y, scale;
    std::uint8_t opacity;
  };
  for (const Case c : {Case{0, 0, 1, 255}, Case{0.5, -0.25, 1, 255}, Case{-3.4, 5.7, 1.37, 200}, Case{11.2, -6.1, 0.83, 255}, Case{0.25, 0.25, 2, 255}}) {
    Side kept(1, rgba), whole(1, rgba), pooled(3, rgba);
    for (int n = 0; n < 8; ++n) {
      const bool shown = n % 3 != 0;  // off, on, on, off, on, on, off, on
      for (Side* s : {&kept, &whole, &pooled}) {
        lumo::Canvas& canvas = s->canvas;
        if (s == &whole) canvas.invalidate();
        canvas.clear(0, 0, 0);
        auto draw = [&](const lumo::CanvasPicture& pic, double x, double y, double scale, std::uint8_t opacity) {
          canvas.drawQuad(&pic, lumo::TexelRect{0.f, 0.f, static_cast<float>(pic.width), static_cast<float>(pic.height)},
                          lumo::PixelTransform{scale, 0, 0, -scale, x, y + pic.height * scale}, pic.width, pic.height,
                          lumo::Modulation{opacity, opacity, opacity, opacity});
        };
        draw(s->background, 0, 0, 1, 255);
        draw(s->small, 100 + 3 * n, 140, 1, 255);  // moves a little every frame
        if (shown) draw(s->frame, c.x, c.y, c.scale, c.opacity);
        draw(s->small, 150, 200 - 5 * n, 1.5, 255);  // over it
        canvas.settle();
      }
      int differ = 0, differPooled = 0;
      for (std::size_t i = 0; i < kept.buffer.size(); ++i) {
        differ += kept.buffer[i] != whole.buffer[i] ? 1 : 0;
        differPooled += pooled.buffer[i] != kept.buffer[i] ? 1 : 0;
      }
      EXPECT_EQ(differ, 0) << "at x " << c.x << " scale " << c.scale << ", frame " << n;
      EXPECT_EQ(differPooled, 0) << "at x " << c.x << " scale " << c.scale << ", frame " << n;
      if (n == 1 || n == 3) {  // it comes, it goes
        EXPECT_LT(kept.canvas.redrawnShare(), 0.5) << "at x " << c.x << " scale " << c.scale << ", frame " << n;
      }
    }
  }
}

// A screen-aligned picture drawn scaled is sampled bilinearly at each pixel centre: 16.16 sample points
// stepped from the first pixel's, the two texel rows mixed first and then the two columns, each as
// (p (256 - f) + q f + 128) >> 8 per channel, with the edge texel alone past the picture's edges; then tinted
// and blended over. The wide loops take eight pixels at a time in three ways by how far apart their texels
// lie (up to half size, down to half size, smaller still) and finish a row with a part-group; every pixel
// must come out as this plain model of one sample says, whatever the scale, width and tint.
TEST(CanvasFramesTest, ScaledPicturesAreSampledAsThePlainBilinearModelSays) {
  constexpr int kW = 160, kH = 96, kPw = 37, kPh = 23;
  const lumo::CanvasPicture pic = patterned(kPw, kPh, 9, Shape::Holes);
  auto fixed = [](double x) { return static_cast<std::int32_t>(std::floor(x * 65536.0 + 0.5)); };
  auto lerp = [](std::uint32_t p, std::uint32_t q, std::uint32_t f) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t a = (p >> shift) & 0xff, b = (q >> shift) & 0xff;
      out |= ((a * (256 - f) + b * f + 128) >> 8) << shift;
    }
    return out;
  };
  // The texel a sample point's pair starts at and the second's weight, the edge texel alone past the edges.
  auto pair = [](std::int32_t f, int last, int& a) {
    const int i = f >> 16;
    if (i < 0) return a = 0, 0;
    if (i >= last) return a = last - 1, 256;
    return a = i, (f >> 8) & 0xff;
  };
  struct Case {
    double scale, x;
    lumo::Modulation mod;
  };
  const lumo::Modulation tint{200, 120, 40, 200};
  for (const Case c : {Case{0.41, 10.3, {}}, Case{0.437, 4.2, tint}, Case{0.44, 10.3, {}}, Case{0.47, 7.9, tint}, Case{0.55, 10.3, {}}, Case{0.62, 21.7, tint},
                       Case{0.71, 10.3, {}}, Case{0.83, 3.35, tint}, Case{0.97, 10.3, {}}, Case{1.31, 5.6, tint},
                       Case{2.2, 10.3, {}}, Case{3.7, 1.45, tint}}) {
    std::vector<std::uint32_t> buffer(kW * kH);
    lumo::Canvas canvas;
    canvas.attach(buffer.data(), kW, kH, kW);
    canvas.clear(30, 60, 90);
    const double s = c.scale, top = 2.4;
    const lumo::PixelTransform t{s, 0, 0, -s, c.x, top + kPh * s};
    canvas.drawQuad(&pic, lumo::TexelRect{0.f, 0.f, kPw, kPh}, t, kPw, kPh, c.mod);
    canvas.settle();
    // The canvas's own arithmetic for where the samples fall (quad space to the picture's texels).
    const double det = t.a * t.d, ia = t.d / det, id = t.a / det;
    const double nxX = ia / kPw, nx0 = -(ia * t.tx) / kPw, nyY = id / kPh, ny0 = -(id * t.ty) / kPh;
    const int from = static_cast<int>(std::ceil(t.tx - 0.5)), to = static_cast<int>(std::ceil(t.tx + kPw * s - 0.5));
    const std::int32_t fu0 = fixed((0.0 + ((nx0 + nxX * 0.5) + nxX * from) * kPw) - 0.5), dfu = fixed(nxX * kPw);
    int differ = 0, covered = 0;
    for (int y = 0; y < kH; ++y) {
      const double nyRow = ny0 + nyY * (y + 0.5);
      const bool inside = nyRow >= 0.0 && nyRow < 1.0;
      for (int x = 0; x < kW; ++x) {
        std::uint32_t want = 0xff000000u | 90u << 16 | 60u << 8 | 30u;
        if (inside && x >= from && x < to) {
          ++covered;
          int tx, ty;
          const int fx = pair(fu0 + (x - from) * dfu, kPw - 1, tx);
          const int fy = pair(fixed(kPh + nyRow * -kPh - 0.5), kPh - 1, ty);
          const std::uint32_t* r0 = pic.px.data() + ty * kPw;
          std::uint32_t sample = lerp(lerp(r0[tx], r0[tx + kPw], fy), lerp(r0[tx + 1], r0[tx + 1 + kPw], fy), fx);
          const std::uint8_t m[4] = {c.mod.r, c.mod.g, c.mod.b, c.mod.a};
          std::uint32_t tinted = 0;
          for (int k = 0; k < 4; ++k) tinted |= (((sample >> (8 * k) & 0xff) * m[k] + 127) / 255) << (8 * k);
          const std::uint32_t keep = 255 - (tinted >> 24);
          for (int k = 0; k < 4; ++k) {
            const std::uint32_t d = (want >> (8 * k)) & 0xff, out = (tinted >> (8 * k) & 0xff) + (d * keep + 127) / 255;
            want = (want & ~(0xffu << (8 * k))) | out << (8 * k);
          }
        }
        differ += buffer[static_cast<std::size_t>(y) * kW + x] != want ? 1 : 0;
      }
    }
    EXPECT_GT(covered, 0);
    EXPECT_EQ(differ, 0) << "at scale " << c.scale << ", x " << c.x;
  }
}
