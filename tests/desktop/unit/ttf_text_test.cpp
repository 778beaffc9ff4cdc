// Fonts opened ahead on another thread draw every text of the game exactly as fonts opened at the text, and
// a text measured without drawing it gets the box its drawing has.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/assets/file_utils.h"
#include "engine/assets/layout.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "hosts/desktop/ttf_text.h"

namespace {

namespace fs = std::filesystem;

struct GameText {
  std::string text, font;
  int size;
};

void collect(const eng::Node& n, std::vector<GameText>& out) {
  if (auto* t = dynamic_cast<const eng::Text*>(&n))
    out.push_back({t->getString(), t->getFontName(), static_cast<int>(std::lround(t->getSystemFontSize()))});
  for (const eng::Node* c : n.getChildren()) collect(*c, out);
}

// The texts of the game's layouts, with the numbers and sentences the game puts in them.
std::vector<GameText> gameTexts() {
  eng::FileUtils::instance().setResourceRoot(LUMO_RESOURCE_DIR);
  eng::clearLayoutCache();
  std::vector<GameText> texts;
  for (const auto& entry : fs::directory_iterator(fs::path(LUMO_RESOURCE_DIR) / "res")) {
    if (entry.path().extension() != ".csb") continue;
    if (eng::NodePtr root = eng::loadLayout("res/" + entry.path().filename().string())) collect(*root, texts);
  }
  eng::clearLayoutCache();
  const std::size_t fromFiles = texts.size();
  for (std::size_t i = 0; i < fromFiles; ++i) {
    texts.push_back({"1234567890", texts[i].font, texts[i].size});
    texts.push_back({"Revive for 10 coins (you have 20)", texts[i].font, texts[i].size});
  }
  return texts;
}

// The white text's pixels, row by row, with its size in front ("" when it renders to nothing).
std::string pixels(lumo::TtfFonts& fonts, const GameText& t) {
  TTF_Font* f = fonts.get(t.font, t.size);
  if (f == nullptr) return "no font";
  SDL_Surface* s = fonts.render(f, t.text);
  if (s == nullptr) return "";
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  std::string out = std::to_string(rgba->w) + "x" + std::to_string(rgba->h) + ":";
  for (int y = 0; y < rgba->h; ++y)
    out.append(static_cast<const char*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
               static_cast<std::size_t>(rgba->w) * 4);
  SDL_FreeSurface(rgba);
  return out;
}

TEST(TtfFontsAhead, FontsPreparedOnAnotherThreadDrawTheGamesTextsAlike) {
  const std::vector<GameText> texts = gameTexts();
  ASSERT_GE(texts.size(), 40u);
  std::vector<std::string> atTheText;
  {
    lumo::TtfFonts fonts;
    for (const GameText& t : texts) atTheText.push_back(pixels(fonts, t));
  }
  ASSERT_NE(std::count(atTheText.begin(), atTheText.end(), "no font"), static_cast<long>(atTheText.size()))
      << "no TrueType font on this machine";

  std::vector<std::pair<std::string, int>> sizes;
  for (const GameText& t : texts)
    if (std::find(sizes.begin(), sizes.end(), std::make_pair(t.font, t.size)) == sizes.end())
      sizes.emplace_back(t.font, t.size);
  const std::size_t before = lumo::preparedFonts();
  std::thread ahead([&] {
    // Each size with the characters of half of its texts, then (asked again) of the rest: still one
    // font each, and the texts drawn whether or not their glyphs were readied.
    for (int half = 0; half < 2; ++half)
      for (const auto& [font, size] : sizes) {
        std::string sample;
        for (std::size_t i = half; i < texts.size(); i += 2)
          if (texts[i].font == font && texts[i].size == size) sample += texts[i].text + "\n";
        lumo::prepareFont(font, size, sample);
      }
  });
  ahead.join();
  EXPECT_EQ(lumo::preparedFonts(), before + sizes.size());
  {
    lumo::TtfFonts fonts;
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(pixels(fonts, texts[i]), atTheText[i]) << texts[i].size << " '" << texts[i].text << "'";
    EXPECT_EQ(lumo::preparedFonts(), before);  // each taken by its first text
  }
}

// The box measure gives is the one render's surface has, for every text of the game and for the texts
// that render to nothing or have no glyphs in the face; several lines are left to render.
TEST(TtfFontsMeasure, ATextsBoxIsTheOneItsRenderHas) {
  std::vector<GameText> texts = gameTexts();
  for (const GameText& t : std::vector<GameText>{{"", "", 24},
                                                 {" ", "", 24},
                                                 {"\xe6\x98\x9f\xe6\x98\x9f", "Arial", 30},
                                                 {"x", "", 1},
                                                 {"Lumo Lumo", "Helvetica-Bold", 120},
                                                 {"two\nlines", "", 24}})
    texts.push_back(t);
  lumo::TtfFonts fonts;
  int measured = 0;
  for (const GameText& t : texts) {
    TTF_Font* f = fonts.get(t.font, t.size);
    if (f == nullptr) GTEST_SKIP() << "no TrueType font on this machine";
    int w = -1, h = -1;
    const bool single = fonts.measure(f, t.text, w, h);
    EXPECT_EQ(single, t.text.find('\n') == std::string::npos) << "'" << t.text << "'";
    if (!single) continue;
    ++measured;
    SDL_Surface* s = fonts.render(f, t.text);
    EXPECT_EQ(w, s != nullptr ? s->w : 0) << t.size << " '" << t.text << "'";
    if (s != nullptr) {
      EXPECT_EQ(h, s->h) << t.size << " '" << t.text << "'";
    }
    SDL_FreeSurface(s);
  }
  EXPECT_GT(measured, 40);
}

}  // namespace
