#pragma once
// Bitmap fonts in the common text ".fnt" layout:
//   info face="..." size=32 ...            (ignored)
//   common lineHeight=38 base=30 scaleW=256 scaleH=256 pages=1
//   page id=0 file="lumo_w.png"            (one per page, ids 0..pages-1; pictures relative to the .fnt)
//   chars count=95
//   char id=65 x=2 y=2 width=20 height=26 xoffset=1 yoffset=4 xadvance=22 page=0 chnl=15
//   kernings count=1                        (optional)
//   kerning first=65 second=86 amount=-2
// Lines of other kinds are ignored. A file is rejected (null and one log line naming the file and line) when
// the common line is missing or repeated, a number is malformed, a required key of a char is missing, a char
// names a page that does not exist, a declared count does not match the lines that follow, or its last line
// is not terminated by a line break (a cut-off file).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class Texture;

struct BMGlyph {
  Rect source;       // in page pixels, origin top left
  float xOffset = 0.f;  // from the pen position to the glyph's left edge
  float yOffset = 0.f;  // from the line's top to the glyph's top edge (downwards)
  float xAdvance = 0.f;
  int page = 0;
};

class BitmapFont {
 public:
  // Parses a description held in memory; pages are named but not loaded. Null plus one log line when
  // malformed.
  static std::shared_ptr<BitmapFont> parse(std::string_view text, std::string_view sourceName);
  // As parse, but the line of a malformed description is left in `failure` instead of written (a parse
  // off the main thread, whose owner writes the line where it uses the result).
  static std::shared_ptr<BitmapFont> parse(std::string_view text, std::string_view sourceName, std::string& failure);

  float getLineHeight() const { return lineHeight_; }
  float getBase() const { return base_; }
  // Null for a code point the font lacks.
  const BMGlyph* glyph(std::uint32_t codePoint) const;
  float kerning(std::uint32_t first, std::uint32_t second) const;
  std::size_t glyphCount() const { return glyphs_.size(); }
  const std::vector<std::string>& pageFiles() const { return pageFiles_; }
  // Null when the page's picture could not be loaded.
  const Texture* page(int index) const;

  // Loads the page pictures through the texture cache, relative to the folder of `fntName`.
  bool loadPages(std::string_view fntName);

 private:
  float lineHeight_ = 0.f;
  float base_ = 0.f;
  std::unordered_map<std::uint32_t, BMGlyph> glyphs_;
  std::unordered_map<std::uint64_t, float> kernings_;
  std::vector<std::string> pageFiles_;
  std::vector<std::shared_ptr<Texture>> pages_;
};

// The font of a ".fnt" resource with its pages, cached by name; null plus one log line when the file is
// missing or malformed (a failed name is not retried until the cache is cleared).
std::shared_ptr<BitmapFont> loadBitmapFont(std::string_view name);
// Reads and parses a font not loaded yet on the texture cache's worker (a host's reader is called here, on
// the main thread), ahead of its loadBitmapFont: that load then only loads the pages, and for a missing or
// malformed file writes the same line it would have. Without a worker it does nothing. Main thread.
void loadBitmapFontInBackground(std::string_view name);
// Also forgets the fonts read ahead and not loaded yet.
void clearBitmapFontCache();

}  // namespace eng
