#pragma once
// Text pictures through FreeType, for hosts without a text service of their own (the phone library when the
// app gives no text method). The box follows the font's metrics: the sum of the advances wide, one line
// (ascender to descender) per '\n'-separated line high, lines centred like the system-font renderers do.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/text_rasterizer.h"

namespace eng {

class FreeTypeRasterizer : public TextRasterizer {
 public:
  FreeTypeRasterizer();
  ~FreeTypeRasterizer() override;
  FreeTypeRasterizer(const FreeTypeRasterizer&) = delete;
  FreeTypeRasterizer& operator=(const FreeTypeRasterizer&) = delete;

  bool rasterize(std::string_view utf8, std::string_view font, int size, TextBitmap& out) override;

  // The font file for a name: a ".ttf"/".otf" resource (read through FileUtils), otherwise the first of
  // the system fonts that exists: LUMO_FONT_DIR, then the phone's and this machine's usual folders
  // (Bold when the name says so). Empty when there is none.
  static std::string fontBytes(std::string_view font);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
