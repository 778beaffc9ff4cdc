#pragma once
// What a drawing backend offers the nodes. Every call takes a transform from node space to design space
// (720 x 1280, origin bottom left, y up); the backend maps design space to its own target.
#include <string_view>

#include "engine/core/geometry.h"

namespace eng {

class Texture;

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void beginFrame(Color3B clear) = 0;
  virtual void endFrame() = 0;
  // Draws the texture's pixel rectangle `source` (origin top left, in texture pixels) onto the node-space
  // rectangle (0, 0)-(quad.width, quad.height), tinted by `color`, with `opacity` in 0..1.
  virtual void drawImage(const Texture& texture, const Rect& source, const Affine& world, Size quad,
                         Color3B color, float opacity) = 0;
  // A solid rectangle (0, 0)-(quad.width, quad.height) in node space.
  virtual void fillRect(const Affine& world, Size quad, Color3B color, float opacity) = 0;
  // One line of text in a system font, the lower-left corner of its box at node-space (0, 0).
  virtual void drawText(std::string_view utf8, std::string_view font, float size, const Affine& world,
                        Color3B color, float opacity) = 0;
  // The box that drawText fills for this text.
  virtual Size measureText(std::string_view utf8, std::string_view font, float size) = 0;
};

// Text measurement for nodes when no renderer is installed (headless): an even estimate per character.
Size estimateTextSize(std::string_view utf8, float size);

}  // namespace eng
