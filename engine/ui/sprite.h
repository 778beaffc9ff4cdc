#pragma once
// A node showing one picture: a picture file or a frame of the sprite-frame cache. Its content size is the
// picture's size; it draws centred on its anchor (default anchor (0.5, 0.5)).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class Texture;
struct SpriteFrame;

class Sprite : public Node {
 public:
  Sprite();
  // Null when the picture or frame cannot be found.
  static std::unique_ptr<Sprite> create(std::string_view file);
  static std::unique_ptr<Sprite> createWithSpriteFrameName(std::string_view frameName);
  static std::unique_ptr<Sprite> createWithSpriteFrame(std::shared_ptr<SpriteFrame> frame);

  // Build routines for subclasses; false when the picture cannot be loaded.
  bool initWithFile(std::string_view file);
  bool initWithSpriteFrameName(std::string_view frameName);
  bool initWithSpriteFrame(std::shared_ptr<SpriteFrame> frame);
  // What initWithSpriteFrame(frame) leaves, for a pooled sprite shown again: what it already holds is
  // not copied again. Does nothing for null.
  void showSpriteFrame(const std::shared_ptr<SpriteFrame>& frame);

  void setSpriteFrame(std::shared_ptr<SpriteFrame> frame);
  const std::shared_ptr<SpriteFrame>& getSpriteFrame() const { return frame_; }
  // The picture file or frame name it was made from (the runner finds nameless sprites by it).
  const std::string& getResourceName() const { return resource_; }
  // Room for a resource name of `n` characters, so that a sprite used again for another picture takes no
  // memory for its name.
  void reserveResourceName(std::size_t n) { resource_.reserve(n); }
  void setFlippedX(bool f) { flippedX_ = f; }
  void setFlippedY(bool f) { flippedY_ = f; }
  bool isFlippedX() const { return flippedX_; }
  bool isFlippedY() const { return flippedY_; }

  void draw(Renderer& renderer, const Affine& world, float opacity) override;

 private:
  std::shared_ptr<SpriteFrame> frame_;
  std::string resource_;
  bool flippedX_ = false, flippedY_ = false;
};

// Draws the part `region` (node space of the frame's original box, origin bottom left) of a sprite frame,
// honouring trimming, atlas rotation and flips; shared by Sprite and ProgressTimer.
void drawSpriteFrameRegion(Renderer& renderer, const SpriteFrame& frame, const Affine& world, Rect region,
                           bool flipX, bool flipY, Color3B color, float opacity);

// A picture by name: the sprite-frame cache first, then a picture file; null when neither exists.
std::shared_ptr<SpriteFrame> findPicture(std::string_view name);

namespace act {
// Shows the frames in turn on a Sprite, `perFrame` seconds each, `loops` times (then keeps the last frame
// unless `restoreFirst`).
ActionPtr animate(std::vector<std::shared_ptr<SpriteFrame>> frames, float perFrame, unsigned loops = 1,
                  bool restoreFirst = false);
}  // namespace act

}  // namespace eng
