/*
 * Turns UTF-8 text into an RGBA picture with FreeType. A rasterize call finds or loads the face
 * for the font name, splits the text at line breaks, measures the lines, then renders the glyphs
 * centred into one buffer. Faces, and names that failed to load, stay in the Impl until the
 * rasterizer is destroyed. The measuring and drawing passes step through a line with the same
 * kerning and advances, so a change to one must be made in the other or the text no longer fits
 * its box.
 */
#include "engine/render/freetype_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/assets/file_utils.h"
#include "engine/platform/log.h"

namespace eng {

namespace {

bool containsBold(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("bold") != std::string::npos;
}

bool isFontFile(std::string_view name) {
  // Without this check, size() - 4 would wrap around for a shorter name and substr would throw.
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext == ".ttf" || ext == ".TTF" || ext == ".otf";
}

std::string readFile(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Next code point of UTF-8 text (U+FFFD for a malformed sequence).
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  // The lead byte tells how many bytes follow; a stray continuation byte (0x80 to 0xbf) gives -1.
  int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
  if (extra < 0) return 0xfffd;
  // Keeps the 5, 4 or 3 payload bits of the lead byte. For 0xc3 0xa9 that is 0x03, and the loop
  // then makes (0x03 << 6) | 0x29 = 0xe9.
  char32_t cp = b & (0x3f >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so the next call starts at it and a valid
    // character there is kept.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
  }
  return cp;
}

}  // namespace

struct FreeTypeRasterizer::Impl {
  FT_Library library = nullptr;
  struct Face {
    std::string name;
    std::string bytes;  // FreeType reads from memory it does not own
    FT_Face face = nullptr;
  };
  // The pointers keep each Face in place while the vector grows; a short string inside a moved
  // Face would change the address FreeType reads from.
  std::vector<std::unique_ptr<Face>> faces;
  bool missingLogged = false;

  // Loads a face at the first use of its name. A failure is stored too, as a null face, so that
  // name is not looked up on disk again.
  FT_Face faceFor(std::string_view font) {
    for (auto& f : faces) {
      if (f->name == font) return f->face;
    }
    auto f = std::make_unique<Face>();
    f->name = std::string(font);
    f->bytes = fontBytes(font);
    if (!f->bytes.empty() &&
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(f->bytes.data()),
                           static_cast<FT_Long>(f->bytes.size()), 0, &f->face) != 0) {
      f->face = nullptr;
    }
    if (f->face == nullptr && !missingLogged) {
      missingLogged = true;
      logf(LogLevel::Warning, "no font file for \"%.*s\": text is not drawn (set LUMO_FONT_DIR)",
           static_cast<int>(font.size()), font.data());
    }
    faces.push_back(std::move(f));
    return faces.back()->face;
  }
};

FreeTypeRasterizer::FreeTypeRasterizer() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) {
    impl_->library = nullptr;
    logf(LogLevel::Error, "text disabled: FreeType does not start");
  }
}

FreeTypeRasterizer::~FreeTypeRasterizer() {
  // Faces go before the library that made them, while impl_ still holds the bytes they read.
  for (auto& f : impl_->faces) {
    if (f->face != nullptr) FT_Done_Face(f->face);
  }
  if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
}

std::string FreeTypeRasterizer::fontBytes(std::string_view font) {
  if (isFontFile(font)) {
    // A resource that comes back empty falls through to the system fonts, so its text can still be
    // drawn.
    std::string bytes = FileUtils::instance().getContents(font);
    if (!bytes.empty()) return bytes;
  }
  const bool bold = containsBold(font);
  std::vector<std::string> candidates;
  // When set, the variable replaces the built-in folders; they are not tried after it.
  if (const char* dir = std::getenv("LUMO_FONT_DIR"); dir != nullptr && *dir != '\0') {
    candidates.push_back(std::string(dir) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf"));
  } else {
    candidates = {bold ? "/system/fonts/Roboto-Bold.ttf" : "/system/fonts/Roboto-Regular.ttf",
                  bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                       : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                  bold ? "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
  }
  for (const std::string& path : candidates) {
    std::string bytes = readFile(path);
    if (!bytes.empty()) return bytes;
  }
  return {};
}

bool FreeTypeRasterizer::rasterize(std::string_view utf8, std::string_view font, int size, TextBitmap& out) {
  if (impl_->library == nullptr) return false;
  FT_Face face = impl_->faceFor(font);
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, size))) != 0) return false;
  // Metrics count 64 units to a pixel, and the descender is negative below the baseline: 1216 and
  // -320 give an ascender of 19 and a line height of 1536 >> 6 = 24.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);

  // Lines and their widths (the sum of the advances, with kerning where the font has it).
  std::vector<std::string_view> lines;
  // Empty text gives one empty line, and "a\n" gives two lines, the second empty.
  for (std::size_t start = 0;;) {
    std::size_t end = utf8.find('\n', start);
    lines.push_back(utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  auto lineWidth = [&](std::string_view line) {
    long pen = 0;
    FT_UInt previous = 0;
    for (std::size_t i = 0; i < line.size();) {
      FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(line, i));
      if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
        FT_Vector k;
        if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
      }
      if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x;
      previous = glyph;
    }
    // Rounds up to whole pixels: a pen of 641 gives 704 >> 6 = 11.
    return static_cast<int>((pen + 63) >> 6);
  };
  std::vector<int> widths;
  int width = 0;
  for (std::string_view line : lines) {
    widths.push_back(lineWidth(line));
    width = std::max(width, widths.back());
  }
  out = TextBitmap{};
  out.width = width;
  out.height = lineHeight * static_cast<int>(lines.size());
  if (width == 0) return true;  // nothing to draw; the box is still one line high per line
  out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // Half the spare width goes to the left: 100 and 61 pixels give an indent of 19.
    long pen = static_cast<long>((width - widths[l]) / 2) << 6;
    const int baseline = static_cast<int>(l) * lineHeight + ascender;
    FT_UInt previous = 0;
    for (std::size_t i = 0; i < lines[l].size();) {
      FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(lines[l], i));
      if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
        FT_Vector k;
        if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
      }
      previous = glyph;
      if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      const FT_Bitmap& bm = g->bitmap;
      const int x0 = static_cast<int>(pen >> 6) + g->bitmap_left, y0 = baseline - g->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        const int y = y0 + static_cast<int>(row);
        // A glyph may reach outside its advance or the line metrics; the part outside the box is
        // cut off.
        if (y < 0 || y >= out.height) continue;
        for (unsigned col = 0; col < bm.width; ++col) {
          const int x = x0 + static_cast<int>(col);
          if (x < 0 || x >= out.width) continue;
          std::uint8_t* p = out.rgba.data() + (static_cast<std::size_t>(y) * out.width + x) * 4;
          const std::uint8_t a = bm.buffer[row * bm.pitch + col];
          p[0] = p[1] = p[2] = 255;
          // Where neighbouring glyphs overlap, the stronger coverage stays, so an empty corner of
          // one does not erase the other.
          p[3] = std::max(p[3], a);
        }
      }
      pen += g->advance.x;
    }
  }
  return true;
}

}  // namespace eng
