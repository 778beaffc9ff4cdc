#pragma once
// One picture of an atlas: a rectangle of a texture.
#include <memory>
#include <string>

#include "engine/core/geometry.h"

namespace eng {

class Texture;

struct SpriteFrame {
  std::shared_ptr<Texture> texture;
  Rect rect;          // in texture pixels, origin top left (the stored, possibly rotated, rectangle)
  bool rotated = false;  // stored rotated by 90 degrees clockwise in the atlas
  Vec2 offset;        // of the trimmed picture's centre from the original's centre, in pixels
  Size originalSize;  // before trimming
  std::string name;
};

}  // namespace eng
