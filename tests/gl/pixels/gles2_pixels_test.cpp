// The GL ES 2 renderer against the SDL software renderer on the same scenes, both at 720 x 1280: the GL
// frame is drawn off-screen through EGL (Mesa's llvmpipe here), read back and compared pixel by pixel.
//
// Where the two may differ, and why the tolerances below allow it:
// - Edges. Both cover the pixels whose centres lie inside a quad, but the software renderer puts a picture
//   that lands texel for texel on whole texels, and a resampled copy on whole pixels, so an edge may move by
//   one pixel and a thin band of pixels can differ by up to the full contrast of that edge.
// - Filtering. GL samples bilinearly at every pixel centre; the software renderer does too, except that a
//   picture drawn scaled at the same size frame after frame comes from a copy resampled to that size (up to
//   half a pixel off), and a magnified turned one takes the nearest texel of such a copy (a few levels).
// - Rounding. Premultiplied texels are rounded to 8 bits on upload, and the tint and opacity travel as 8-bit
//   vertex colours, where the software renderer rounds once per blend: one or two levels.
// So a scene passes when its mean difference is small and only a small share of pixels differ by more
// than kLoud; the shares allowed per scene are below. A wrong blend function, missing premultiplication,
// a flipped axis, a lost tint or a picture out of place changes whole areas and fails all of them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/App/TimerLayer.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/PauseLayer.h"
#include "engine/assets/texture.h"
#include "engine/core/director.h"
#include "engine/render/gles2_renderer.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/desktop/ttf_text.h"
#include "hosts/egl/egl_offscreen.h"
#include "tests/shell/shell_fixture.h"

namespace {

constexpr int kW = 720, kH = 1280;
constexpr int kLoud = 48;  // a difference a player would notice (out of 255, largest channel)
// Whole game screens: measured here at means of 0.04 to 0.29 and loud shares of 0.04 % to 0.31 % (edges of
// the many pictures and glyphs); the limits leave more than twice that.
constexpr double kSceneMean = 1.0, kSceneLoud = 0.0075;

struct Diff {
  double mean = 0;      // mean absolute difference per colour channel
  double loud = 0;      // share of pixels whose largest channel difference exceeds kLoud
  int worstX = 0, worstY = 0, worst = 0;
};

Diff compare(const std::vector<std::uint8_t>& gl, const lumo::SoftwareTarget& sw) {
  Diff d;
  long long sum = 0, loud = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::uint8_t* g = gl.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
      const std::uint32_t s = sw.pixel(x, y);
      int most = 0;
      for (int c = 0; c < 3; ++c) {
        const int diff = std::abs(static_cast<int>(g[c]) - static_cast<int>((s >> (24 - 8 * c)) & 0xff));
        sum += diff;
        most = std::max(most, diff);
      }
      if (most > kLoud) ++loud;
      if (most > d.worst) d = Diff{0, 0, x, y, most};
    }
  }
  d.mean = static_cast<double>(sum) / (3.0 * kW * kH);
  d.loud = static_cast<double>(loud) / (static_cast<double>(kW) * kH);
  return d;
}

// Both renderers and the off-screen GL context, made once for the program (Mesa's start-up is slow) and
// ended after the last test, while the context is still there for the renderer's own objects.
struct Targets {
  lumo::EglOffscreen egl{kW, kH};
  lumo::SdlTextRasterizer text;
  eng::Gles2Renderer gl{&text};
  std::unique_ptr<lumo::SoftwareTarget> sw;
  Targets() {
    SDL_Init(0);
    gl.setSurfaceSize(kW, kH);
    sw = std::make_unique<lumo::SoftwareTarget>(kW, kH);
  }
  ~Targets() {
    if (egl.ok()) gl.releaseGl();
  }
};

Targets* g_targets = nullptr;
Targets& targets() {
  if (g_targets == nullptr) g_targets = new Targets();
  return *g_targets;
}
class TargetsEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete g_targets;
    g_targets = nullptr;
  }
};
[[maybe_unused]] ::testing::Environment* const kTargets =
    ::testing::AddGlobalTestEnvironment(new TargetsEnvironment);

eng::Texture gradient(int w, int h) {
  // Colour across, alpha fading out towards the top rows: exercises filtering, blending and orientation.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool left = x < w / 2;
      px.insert(px.end(), {static_cast<std::uint8_t>(left ? 230 : 20), static_cast<std::uint8_t>(x * 255 / w),
                           static_cast<std::uint8_t>(left ? 40 : 220),
                           static_cast<std::uint8_t>(y < h / 4 ? 255 * y / (h / 4) : 255)});
    }
  }
  return eng::Texture("gradient", w, h, std::move(px));
}

eng::Affine placed(float x, float y, float degrees, float sx = 1.f, float sy = 1.f) {
  const float r = degrees * 3.14159265f / 180.f;
  const float c = std::cos(r), s = std::sin(r);
  return eng::Affine{c * sx, s * sx, -s * sy, c * sy, x, y};
}

class GlPixelTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Targets& t = targets();
    if (!t.egl.ok()) GTEST_SKIP() << "no EGL device for GL ES 2 (" << t.egl.error() << ")";
    // Layouts measure their texts through the installed renderer; the software one measures as GL does.
    eng::Director::instance().setRenderer(&t.sw->renderer());
    eng::Director::instance().stopAnimation();
  }
  void TearDown() override {
    eng::Director::instance().setRenderer(nullptr);
    ShellTest::TearDown();
  }

  // Draws the same content with both renderers; `draw` gets the renderer and issues the calls.
  Diff drawBoth(const std::function<void(eng::Renderer&)>& draw, const char* name) {
    Targets& t = targets();
    t.gl.beginFrame({0, 0, 0});
    draw(t.gl);
    t.gl.endFrame();
    std::vector<std::uint8_t> px;
    EXPECT_TRUE(t.gl.readPixels(px));
    t.sw->renderer().beginFrame({0, 0, 0});
    draw(t.sw->renderer());
    t.sw->renderer().endFrame();
    const Diff d = compare(px, *t.sw);
    if (const char* dir = std::getenv("LUMO_GL_DIFF_DIR")) {  // for looking at the two pictures
      eng::writePngFile(std::string(dir) + "/" + name + "-gl.png", kW, kH, px.data());
      t.sw->savePng(std::string(dir) + "/" + name + "-sw.png");
    }
    std::printf("%s: mean %.3f, over %d: %.4f%%, worst %d at (%d, %d)\n", name, d.mean, kLoud, d.loud * 100,
                d.worst, d.worstX, d.worstY);
    return d;
  }
  Diff sceneBoth(const char* name) {
    return drawBoth([](eng::Renderer& r) {
      eng::Renderer* previous = eng::Director::instance().getRenderer();
      eng::Director::instance().setRenderer(&r);
      eng::Director::instance().drawScene();  // begins and ends a frame of its own
      eng::Director::instance().setRenderer(previous);
    }, name);
  }
};

TEST_F(GlPixelTest, TurnedTintedAndFadedSpritesMatch) {
  eng::Texture pic = gradient(64, 48);
  eng::Texture opaque = gradient(32, 32);
  const Diff d = drawBoth([&](eng::Renderer& r) {
    r.fillRect(placed(0, 0, 0), {720, 1280}, {40, 60, 90}, 1.f);
    r.fillRect(placed(60, 1000, 0), {300, 200}, {250, 250, 250}, 0.5f);
    r.drawImage(pic, eng::Rect(0, 0, 64, 48), placed(100, 900, 0, 3, 3), {64, 48}, {255, 255, 255}, 1.f);
    r.drawImage(pic, eng::Rect(0, 0, 64, 48), placed(500, 900, 30, 2, 2), {64, 48}, {255, 128, 0}, 1.f);
    r.drawImage(pic, eng::Rect(0, 0, 64, 48), placed(400, 500, 90, 2, 2), {64, 48}, {255, 255, 255}, 0.6f);
    r.drawImage(pic, eng::Rect(0, 0, 64, 48), placed(600, 300, 0, -2, 2), {64, 48}, {0, 255, 255}, 1.f);
    // Exactly an eighth of a turn, magnified and faded: the bonus panel's light.
    r.drawImage(pic, eng::Rect(16, 8, 32, 32), placed(100, 200, -45, 4, 4), {32, 32}, {255, 255, 255}, 0.35f);
    r.drawImage(opaque, eng::Rect(0, 0, 32, 32), placed(300, 100, 0, 1, -1), {64, 64}, {200, 200, 255}, 1.f);
  }, "sprites");
  EXPECT_LT(d.mean, 0.5);
  EXPECT_LT(d.loud, 0.002);
}

TEST_F(GlPixelTest, SystemFontTextMatches) {
  eng::Director::instance().runWithScene(std::make_unique<eng::Scene>());
  auto* label = scene()->add(eng::Label::createWithSystemFont("Score 12345", "Arial", 48));
  label->setPosition({360, 900});
  label->setColor({255, 220, 60});
  auto* small = scene()->add(eng::Label::createWithSystemFont("Level 3  Target 4200", "Helvetica-Bold", 22));
  small->setPosition({360, 700});
  auto* faded = scene()->add(eng::Label::createWithSystemFont("paused", "", 64));
  faded->setPosition({360, 500});
  faded->setOpacity(128);
  faded->setRotation(20);
  const Diff d = sceneBoth("text");
  EXPECT_LT(d.mean, 0.5);
  EXPECT_LT(d.loud, 0.004);
}

TEST_F(GlPixelTest, MainMenuMatches) {
  launch();
  ASSERT_TRUE(runUntil([&] { return tagged(CenterLayer::kTag) != nullptr; }, 60 * 10));
  advance(1.0);
  const Diff d = sceneBoth("menu");
  EXPECT_LT(d.mean, kSceneMean);
  EXPECT_LT(d.loud, kSceneLoud);
}

TEST_F(GlPixelTest, BoardInPlayAndThePauseDialogOverItMatch) {
  launch();
  ClearStartScreens();
  LumoLayer* screen = ShowGameScreen(71);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(runUntil([&] { return screen->CheckPauseBtn(); }, 60 * 20));
  Diff d = sceneBoth("board");
  EXPECT_LT(d.mean, kSceneMean);
  EXPECT_LT(d.loud, kSceneLoud);

  queueBackKey();
  ASSERT_TRUE(runUntil([&] { return tagged(PauseLayer::kTag) != nullptr; }, 60));
  advance(1.0);
  d = sceneBoth("pause");
  EXPECT_LT(d.mean, kSceneMean);
  EXPECT_LT(d.loud, kSceneLoud);
}

// The renderer's own bookkeeping: pictures go up once, quads batch by texture (small pictures, texts and
// solid rectangles share an atlas page; a large picture has a texture of its own and breaks the run), and a
// lost context brings everything back (the same pixels after the re-upload).
TEST_F(GlPixelTest, UploadsOnceBatchesByTextureAndSurvivesALostContext) {
  Targets& t = targets();
  eng::Texture a = gradient(16, 16), b = gradient(8, 8), wide = gradient(600, 40);
  auto frame = [&](std::vector<std::uint8_t>& px) {
    t.gl.beginFrame({10, 10, 10});
    for (int i = 0; i < 3; ++i) t.gl.drawImage(a, eng::Rect(0, 0, 16, 16), placed(50.f + 60 * i, 100, 0, 3, 3), {16, 16}, {255, 255, 255}, 1.f);
    t.gl.drawImage(b, eng::Rect(0, 0, 8, 8), placed(50, 300, 10, 5, 5), {8, 8}, {255, 255, 255}, 1.f);
    t.gl.drawImage(b, eng::Rect(0, 0, 8, 8), placed(150, 300, 0, 5, 5), {8, 8}, {255, 0, 0}, 0.5f);
    t.gl.fillRect(placed(0, 600, 0), {720, 20}, {0, 255, 0}, 1.f);
    t.gl.drawText("batch", "", 30, placed(300, 800, 0), {255, 255, 255}, 1.f);
    t.gl.drawImage(wide, eng::Rect(0, 0, 600, 40), placed(60, 1000, 0), {600, 40}, {255, 255, 255}, 1.f);
    t.gl.drawImage(a, eng::Rect(0, 0, 16, 16), placed(250, 300, 0, 3, 3), {16, 16}, {255, 255, 255}, 1.f);
    t.gl.fillRect(placed(0, 700, 0), {720, 20}, {0, 0, 255}, 0.5f);
    t.gl.endFrame();
    ASSERT_TRUE(t.gl.readPixels(px));
  };
  std::vector<std::uint8_t> first, second, after;
  auto largestDifference = [](const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y) {
    int most = x.size() == y.size() ? 0 : 255;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) most = std::max(most, std::abs(x[i] - y[i]));
    return most;
  };
  frame(first);
  EXPECT_EQ(t.gl.lastFrame().textureUploads, 3);
  EXPECT_EQ(t.gl.lastFrame().textUploads, 1);
  frame(second);
  EXPECT_EQ(t.gl.lastFrame().textureUploads, 0);
  EXPECT_EQ(t.gl.lastFrame().textUploads, 0);
  // Runs of a steady frame (an upload ends a run): everything on the page, the wide picture, the page.
  EXPECT_EQ(t.gl.lastFrame().drawCalls, 3);
  EXPECT_EQ(t.gl.lastFrame().quads, 10);
  EXPECT_EQ(first, second);

  ASSERT_TRUE(t.egl.recreate()) << t.egl.error();
  t.gl.contextLost();
  frame(after);
  EXPECT_EQ(t.gl.lastFrame().textureUploads, 3);
  EXPECT_EQ(t.gl.lastFrame().textUploads, 1);
  // On fresh pages the pictures may sit elsewhere, which moves the filter's weights by a rounding step.
  EXPECT_LE(largestDifference(first, after), 2);
}

// Pages that fill up start anew in the middle of a frame: what was on them is uploaded again when next
// drawn, and the frame still shows every picture (as a renderer with room to spare draws it). How many
// pages there are follows from the room asked for, in pages of the side the renderer was given.
TEST_F(GlPixelTest, FullAtlasPagesStartAnewAndStillDrawEverything) {
  Targets& t = targets();
  std::vector<std::unique_ptr<eng::Texture>> pictures;
  for (int i = 0; i < 40; ++i) {
    std::vector<std::uint8_t> px;
    for (int p = 0; p < 20 * 20; ++p) {
      px.insert(px.end(), {static_cast<std::uint8_t>(i * 6), static_cast<std::uint8_t>(255 - i * 6),
                           static_cast<std::uint8_t>(p % 20 * 12), 255});
    }
    pictures.push_back(std::make_unique<eng::Texture>("p", 20, 20, std::move(px)));
  }
  auto frame = [&](eng::Gles2Renderer& r, std::vector<std::uint8_t>& px) {
    r.beginFrame({0, 0, 0});
    for (int i = 0; i < 40; ++i) {
      r.drawImage(*pictures[i], eng::Rect(0, 0, 20, 20), placed(20.f + (i % 8) * 85, 100.f + (i / 8) * 85, 0, 3, 3),
                  {20, 20}, {255, 255, 255}, 1.f);
      if (i % 10 == 0) r.fillRect(placed(0, 900.f + i * 5, 0), {720, 4}, {255, 255, 0}, 1.f);
    }
    r.endFrame();
    ASSERT_TRUE(r.readPixels(px));
  };
  std::vector<std::uint8_t> roomy;
  frame(t.gl, roomy);
  // 64 x 64 pages hold four framed 20 x 20 pictures each: 40 pictures need ten of them.
  const struct {
    int pages;
    bool uploadsAgain;
  } cases[] = {{4, true}, {16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages");
    eng::Gles2Renderer tight(&t.text, {720.f, 1280.f}, 64, c.pages * 64 * 64);
    tight.setSurfaceSize(kW, kH);
    std::vector<std::uint8_t> cramped, again;
    frame(tight, cramped);
    frame(tight, again);
    EXPECT_EQ(tight.lastFrame().textureUploads > 0, c.uploadsAgain);
    for (const auto* shot : {&cramped, &again}) {
      int most = 0;
      for (std::size_t i = 0; i < roomy.size(); ++i) most = std::max(most, std::abs(roomy[i] - (*shot)[i]));
      EXPECT_LE(most, 2);
    }
    tight.releaseGl();
  }
}

}  // namespace
