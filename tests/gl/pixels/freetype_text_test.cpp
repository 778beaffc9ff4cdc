// FreeType text pictures (the phone library's fallback) against the desktop's SDL_ttf ones: the same
// DejaVu faces, so boxes agree closely and layouts measured either way match.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/render/freetype_text.h"
#include "hosts/desktop/ttf_text.h"

namespace {

TEST(FreeTypeText, BoxesMatchTheDesktopsAndTextIsWhiteOnTransparent) {
  SDL_Init(0);
  eng::FreeTypeRasterizer ft;
  lumo::SdlTextRasterizer sdl;
  eng::TextBitmap line;
  ASSERT_TRUE(ft.rasterize("", "", 24, line)) << "needs fonts-dejavu-core";
  EXPECT_EQ(line.width, 0);
  EXPECT_GT(line.height, 24);  // one line: ascender to descender
  struct Case {
    const char* text;
    const char* font;
    int size;
    int lines;
  } cases[] = {
      {"Lumo", "", 32, 1},
      {"Score 12345", "Helvetica-Bold", 40, 1},
      {"Zo\xc3\xab \xe2\x98\x85", "Arial", 30, 1},  // two-byte and three-byte characters
      {"Two\nlines", "", 24, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    eng::TextBitmap a, b;
    ASSERT_TRUE(ft.rasterize(c.text, c.font, c.size, a));
    ASSERT_TRUE(sdl.rasterize(c.text, c.font, c.size, b));
    ASSERT_EQ(a.rgba.size(), static_cast<std::size_t>(a.width) * a.height * 4);
    EXPECT_NEAR(a.width, b.width, b.width * 0.1 + 2);
    EXPECT_NEAR(a.height, b.height, c.lines * 2 + 1);
    int inked = 0;
    bool white = true;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
      if (a.rgba[i + 3] > 128) ++inked;
      if (a.rgba[i + 3] > 0) white = white && a.rgba[i] == 255 && a.rgba[i + 1] == 255 && a.rgba[i + 2] == 255;
    }
    EXPECT_GT(inked, a.width * a.height / 20) << "glyphs are drawn";
    EXPECT_LT(inked, a.width * a.height / 2) << "not a filled box";
    EXPECT_TRUE(white);
  }
}

}  // namespace
