#pragma once
// Text nodes. A Label draws either with a system font (through the renderer) or with a bitmap font (a
// common text ".fnt" description and its page pictures). Anchor (0.5, 0.5) by default; content size is the
// text's box.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class BitmapFont;

enum class TextAlign { Left, Center, Right };

class Label : public Node {
 public:
  Label();
  ~Label() override;
  static std::unique_ptr<Label> createWithSystemFont(std::string_view text, std::string_view font,
                                                     float size);
  // Null when the font description cannot be loaded.
  static std::unique_ptr<Label> createWithBMFont(std::string_view fntFile, std::string_view text);

  void setString(std::string_view text);
  // Room for a text of `n` characters (and its glyphs), so that setting one later takes no memory.
  void reserveText(std::size_t n);
  const std::string& getString() const { return text_; }
  void setSystemFontSize(float size);
  float getSystemFontSize() const { return fontSize_; }
  const std::string& getFontName() const { return font_; }
  bool isBitmapFont() const { return bmFont_ != nullptr; }
  void setAlignment(TextAlign a) {
    align_ = a;
    relayout();
  }

  void draw(Renderer& renderer, const Affine& world, float opacity) override;

 protected:
  // One glyph of a bitmap-font text, placed in node space by relayout().
  struct GlyphQuad {
    int page;
    Rect source;
    Vec2 origin;
  };

  bool initSystem(std::string_view text, std::string_view font, float size);
  bool initBitmap(std::string_view fntFile, std::string_view text);
  void relayout();

  std::string text_;
  std::string font_;
  float fontSize_ = 24.f;
  std::shared_ptr<BitmapFont> bmFont_;
  TextAlign align_ = TextAlign::Center;
  std::vector<GlyphQuad> quads_;
};

// The text widget of layout files (system font).
class Text : public Label {
 public:
  static std::unique_ptr<Text> create(std::string_view text, std::string_view font, float size);
};

// The bitmap-font text widget of layout files.
class TextBMFont : public Label {
 public:
  static std::unique_ptr<TextBMFont> create(std::string_view text, std::string_view fntFile);
  // As create, but a font that cannot be loaded gives a text in the system font (never null), so that a
  // layout keeps its named text when a font is missing.
  static std::unique_ptr<TextBMFont> createOrFallback(std::string_view text, std::string_view fntFile);
};

}  // namespace eng
