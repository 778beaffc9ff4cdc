#pragma once
// System-font text through SDL_ttf, shared by the SDL renderer and the GL ES renderer's text pictures, so
// both measure and draw every text alike.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/text_rasterizer.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace lumo {

// The fonts opened so far, by (name, size). SDL_ttf is initialised here if it is not yet. A font that
// prepareFont opened ahead is taken from there instead of being opened at its first text. A second set, for
// another thread (`helper`), leaves prepared fonts to the first and logs nothing: the first says what is
// missing.
class TtfFonts {
 public:
  explicit TtfFonts(bool helper = false);
  ~TtfFonts();
  TtfFonts(const TtfFonts&) = delete;
  TtfFonts& operator=(const TtfFonts&) = delete;

  // Null when there is no font file (said once in the log) or SDL_ttf did not start.
  TTF_Font* get(std::string_view font, int size);
  // `utf8` in white, straight alpha (lines split at '\n'); null for a text that renders to nothing.
  SDL_Surface* render(TTF_Font* font, std::string_view utf8);
  // The box render would give `utf8` (its surface's size; width 0 for a text that renders to nothing),
  // without drawing it. False for a text of several lines, whose box only rendering it tells.
  bool measure(TTF_Font* font, std::string_view utf8, int& width, int& height);

 private:
  struct Entry {
    std::string name;  // as the caller names it
    int size;
    TTF_Font* font;  // null when no file could be opened
  };
  std::vector<Entry> fonts_;
  std::string buffer_;  // NUL-terminated copy of a text for SDL_ttf
  bool ready_ = false;
  bool helper_ = false;
  bool missingLogged_ = false;
};

// Text pictures for the GL ES renderer: the SDL renderer's glyphs and boxes, as RGBA8.
class SdlTextRasterizer : public eng::TextRasterizer {
 public:
  bool rasterize(std::string_view utf8, std::string_view font, int size, eng::TextBitmap& out) override;

 private:
  TtfFonts fonts_;
};

// Opens `font` at `size` ahead of its first text and renders the characters of `sample` once, so that a
// text of them costs what any later text does (opening a size and loading its glyphs is most of a new
// text's cost). Safe on any thread (the loader's worker calls it through eng::installFontPreparer); the next
// TtfFonts::get of that name and size takes the font. Asked again before then, it readies more glyphs.
void prepareFont(std::string_view font, int size, std::string_view sample);
// Fonts prepared and not taken yet.
std::size_t preparedFonts();

}  // namespace lumo
