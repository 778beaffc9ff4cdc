/*
 * Runs a widget test against freshly reset engine singletons and lets it check drawing without a
 * window. Fixture points FileUtils at its own scratch folder, empties the caches and resets the
 * director, so a file made by write() or picture() is reached by its resource name. Tests add
 * nodes through scene(), advance them with frames() and hand a RecordingRenderer to draw(). A
 * subclass with its own SetUp has to run this one before it makes pictures or a scene.
 */
#pragma once
// Shared set-up of the widget tests: a private resource root in a temporary folder, tiny PNG pictures
// written on the spot, a recording log, a fresh director, and a renderer that records what it is asked to draw.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/bitmap_font.h"
#include "engine/assets/file_utils.h"
#include "engine/assets/layout.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/render/renderer.h"
#include "engine/ui/particle_system.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/found.h"

using lumo_test::found;

namespace uitest {

// Records pile up, since beginFrame clears nothing; a test that draws twice empties images in
// between.
class RecordingRenderer : public eng::Renderer {
 public:
  struct Image {
    std::string texture;
    eng::Rect source;
    eng::Affine world;
    eng::Size quad;
    eng::Color3B color;
    float opacity;
  };
  std::vector<Image> images;
  int rects = 0;
  int texts = 0;

  void beginFrame(eng::Color3B) override {}
  void endFrame() override {}
  void drawImage(const eng::Texture& texture, const eng::Rect& source, const eng::Affine& world, eng::Size quad,
                 eng::Color3B color, float opacity) override {
    // The path is kept instead of the texture, so a record stays readable after the texture is
    // gone.
    images.push_back({texture.getPath(), source, world, quad, color, opacity});
  }
  void fillRect(const eng::Affine&, eng::Size, eng::Color3B, float) override { ++rects; }
  void drawText(std::string_view, std::string_view, float, const eng::Affine&, eng::Color3B, float) override {
    ++texts;
  }
  eng::Size measureText(std::string_view utf8, std::string_view, float size) override {
    return eng::estimateTextSize(utf8, size);
  }
};

// A solid w x h RGBA picture.
inline void writePng(const std::filesystem::path& path, int w, int h) {
  std::filesystem::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One row buffer serves the whole height; at w = 2 it holds 8 bytes. Alpha is 200 like the
  // colours, so the pixels are not fully opaque.
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 4, 200);
  for (int y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::FileUtils::instance().setResourceRoot(root_.string());
    // Tests reuse names such as ui/bar.png in different folders, so an entry cached by an earlier
    // test must not answer for them.
    eng::TextureCache::instance().clear();
    eng::clearLayoutCache();
    eng::clearBitmapFontCache();
    eng::ParticleCache::instance().clear();
    eng::installLog(&log_);
    eng::Director::instance().reset();
  }
  void TearDown() override {
    eng::Director::instance().reset();
    // log_ dies with the fixture, so its pointer must not stay installed.
    eng::installLog(nullptr);
    eng::TextureCache::instance().clear();
    eng::clearLayoutCache();
    eng::clearBitmapFontCache();
    eng::ParticleCache::instance().clear();
  }

  void write(const std::string& name, std::string_view text) {
    auto p = root_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void picture(const std::string& name, int w, int h) { writePng(root_ / name, w, h); }

  // A running scene to add nodes to.
  eng::Scene* scene() {
    auto& d = eng::Director::instance();
    // Only the first call starts a scene; later ones share it.
    if (!d.getRunningScene()) d.runWithScene(std::make_unique<eng::Scene>());
    return d.getRunningScene();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::instance().step(1.0 / 60.0);
  }

  lumo_test::TempDir scratch_;
  // Declared after scratch_, because members are initialised in declaration order and this one
  // reads it.
  const std::filesystem::path root_ = scratch_.root();
  eng::RecordingLog log_;
};

}  // namespace uitest
