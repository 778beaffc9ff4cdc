/*
 * Lays out and draws text either in a system font or as glyph quads from a bitmap font; whether
 * bmFont_ is set decides which. Setting the text, size or alignment leads to relayout, which
 * updates the content size and, for a bitmap font, rebuilds the quads in node space. Drawing a
 * bitmap text only walks those stored quads, so they must be laid out again after any change.
 */
#include "engine/ui/label.h"

#include <algorithm>

#include "engine/assets/bitmap_font.h"
#include "engine/core/director.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

constexpr std::size_t kGlyphRoom = 16;

// Decodes one UTF-8 code point at `i` (advancing it); malformed bytes read as themselves.
std::uint32_t nextCodePoint(std::string_view s, std::size_t& i) {
  auto c = static_cast<unsigned char>(s[i++]);
  // The lead byte tells how many continuation bytes follow. For 0xE2 0x82 0xAC that is two, and cp
  // grows from 0x2 to 0x82 to 0x20AC.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  std::uint32_t cp = extra == 3 ? (c & 0x07u) : extra == 2 ? (c & 0x0Fu) : extra == 1 ? (c & 0x1Fu) : c;
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed, so the next call starts with it.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
  }
  return cp;
}

}  // namespace

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }
Label::~Label() = default;

std::unique_ptr<Label> Label::createWithSystemFont(std::string_view text, std::string_view font, float size) {
  auto l = std::make_unique<Label>();
  l->initSystem(text, font, size);
  return l;
}

std::unique_ptr<Label> Label::createWithBMFont(std::string_view fntFile, std::string_view text) {
  auto l = std::make_unique<Label>();
  if (!l->initBitmap(fntFile, text)) return nullptr;
  return l;
}

bool Label::initSystem(std::string_view text, std::string_view font, float size) {
  text_ = std::string(text);
  font_ = std::string(font);
  fontSize_ = size;
  bmFont_.reset();
  relayout();
  return true;
}

bool Label::initBitmap(std::string_view fntFile, std::string_view text) {
  // The font is loaded before any member changes, so after a failure the same label can still be
  // set up with a system font, as createOrFallback does.
  auto f = loadBitmapFont(fntFile);
  if (!f) return false;
  bmFont_ = std::move(f);
  font_ = std::string(fntFile);
  text_ = std::string(text);
  relayout();
  return true;
}

void Label::setString(std::string_view text) {
  if (text == text_) return;
  text_.assign(text);  // keeps capacity: a counting score text changes every frame
  relayout();
}

void Label::reserveText(std::size_t n) {
  text_.reserve(n);
  // One quad per byte is enough: a code point takes at least one byte and gives at most one quad.
  if (bmFont_) quads_.reserve(n);
}

void Label::setSystemFontSize(float size) {
  fontSize_ = size;
  relayout();
}

void Label::relayout() {
  if (!bmFont_) {
    Renderer* r = Director::instance().getRenderer();
    setContentSize(r ? r->measureText(text_, font_, fontSize_) : estimateTextSize(text_, fontSize_));
    return;
  }
  const BitmapFont& font = *bmFont_;
  quads_.clear();
  // Room for a number's glyphs from the first layout on, so that a counting text takes no memory later.
  if (quads_.capacity() < kGlyphRoom) quads_.reserve(std::max(kGlyphRoom, text_.size()));
  // First pass: line widths, so that lines can be aligned inside the box.
  float lineWidths[64] = {};
  // Counting starts at one, so an empty bitmap text still has the height of one line.
  int lines = 1;
  {
    float pen = 0.f, width = 0.f;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < text_.size();) {
      std::uint32_t cp = nextCodePoint(text_, i);
      if (cp == '\n') {
        // Only the first 64 widths are kept; further lines add to the height but not to the box
        // width.
        if (lines <= 64) lineWidths[lines - 1] = width;
        ++lines;
        pen = width = 0.f;
        prev = 0;
        continue;
      }
      const BMGlyph* g = font.glyph(cp);
      // A character without a glyph takes no space, and prev stays, so its neighbours are kerned
      // as a pair.
      if (!g) continue;
      pen += font.kerning(prev, cp);
      // A glyph's picture may reach past its advance: at pen 10 with advance 8, offset 1 and width
      // 9, the line is 20 wide, not 18.
      width = std::max(width, std::max(pen + g->xAdvance, pen + g->xOffset + g->source.size.width));
      pen += g->xAdvance;
      prev = cp;
    }
    if (lines <= 64) lineWidths[lines - 1] = width;
  }
  float boxWidth = 0.f;
  for (int k = 0; k < std::min(lines, 64); ++k) boxWidth = std::max(boxWidth, lineWidths[k]);
  const float lh = font.getLineHeight();
  setContentSize(Size(boxWidth, lh * static_cast<float>(lines)));

  int line = 0;
  float pen = 0.f;
  std::uint32_t prev = 0;
  auto lineStart = [&](int l) {
    // Lines past the 64th count as full width and so start at x = 0 in every alignment. In a box
    // of 100, a line of 60 starts at 20 when centred and at 40 when right-aligned.
    float w = l < 64 ? lineWidths[l] : boxWidth;
    switch (align_) {
      case TextAlign::Left: return 0.f;
      case TextAlign::Center: return (boxWidth - w) * 0.5f;
      case TextAlign::Right: return boxWidth - w;
    }
    return 0.f;
  };
  pen = lineStart(0);
  // This pass must skip, kern and advance exactly as the first one did, or the lines no longer fit
  // their measured widths.
  for (std::size_t i = 0; i < text_.size();) {
    std::uint32_t cp = nextCodePoint(text_, i);
    if (cp == '\n') {
      ++line;
      pen = lineStart(line);
      prev = 0;
      continue;
    }
    const BMGlyph* g = font.glyph(cp);
    if (!g) continue;
    pen += font.kerning(prev, cp);
    // With y up, the first line is the highest: three lines of height 20 have their tops at 60, 40
    // and 20.
    const float top = lh * static_cast<float>(lines - line);
    // A glyph without pixels, such as a space may be, gets no quad but still moves the pen.
    if (g->source.size.width > 0.f && g->source.size.height > 0.f) {
      quads_.push_back({g->page, g->source,
                        Vec2(pen + g->xOffset, top - g->yOffset - g->source.size.height)});
    }
    pen += g->xAdvance;
    prev = cp;
  }
}

void Label::draw(Renderer& renderer, const Affine& world, float opacity) {
  if (text_.empty()) return;
  if (!bmFont_) {
    renderer.drawText(text_, font_, fontSize_, world, getColor(), opacity);
    return;
  }
  for (const GlyphQuad& q : quads_) {
    const Texture* page = bmFont_->page(q.page);
    if (!page) continue;
    Affine m = world * Affine{1.f, 0.f, 0.f, 1.f, q.origin.x, q.origin.y};
    renderer.drawImage(*page, q.source, m, q.source.size, getColor(), opacity);
  }
}

std::unique_ptr<Text> Text::create(std::string_view text, std::string_view font, float size) {
  auto t = std::make_unique<Text>();
  t->initSystem(text, font, size);
  return t;
}

std::unique_ptr<TextBMFont> TextBMFont::create(std::string_view text, std::string_view fntFile) {
  auto t = std::make_unique<TextBMFont>();
  if (!t->initBitmap(fntFile, text)) return nullptr;
  return t;
}

std::unique_ptr<TextBMFont> TextBMFont::createOrFallback(std::string_view text, std::string_view fntFile) {
  auto t = std::make_unique<TextBMFont>();
  if (fntFile.empty() || !t->initBitmap(fntFile, text)) t->initSystem(text, "", 24.f);
  return t;
}

}  // namespace eng
