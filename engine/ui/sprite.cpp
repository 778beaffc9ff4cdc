/*
 * Finds pictures, draws them and plays frame sequences on sprites. A picture is a shared
 * SpriteFrame, taken from the frame cache or made to cover a whole texture file; Sprite holds one
 * and takes its content size from it. Drawing goes through drawSpriteFrameRegion, which undoes the
 * trimming and turning of packed pictures. The Animate action works on a running sprite by
 * exchanging its frame through setSpriteFrame.
 */
#include "engine/ui/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/action.h"
#include "engine/assets/sprite_frame.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

std::shared_ptr<SpriteFrame> frameFromFile(std::string_view file) {
  auto tex = TextureCache::instance().addImage(file);
  if (!tex) return nullptr;
  auto frame = std::make_shared<SpriteFrame>();
  frame->texture = tex;
  frame->rect = Rect(0.f, 0.f, static_cast<float>(tex->getWidth()), static_cast<float>(tex->getHeight()));
  frame->originalSize = frame->rect.size;
  frame->name = std::string(file);
  return frame;
}

}  // namespace

// Packed frames win over files: a name known to the frame cache never reaches the texture cache.
// Null when both fail or the name is empty.
std::shared_ptr<SpriteFrame> findPicture(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto f = SpriteFrameCache::instance().getSpriteFrameByName(name)) return f;
  return frameFromFile(name);
}

// `region` is in the untrimmed original box, y up, before any flip. It is cut down to the part
// that has stored pixels. Example: a 60 by 40 picture in a 100 by 80 box with offset (5, -10)
// covers x 25 to 85 and y 10 to 50.
void drawSpriteFrameRegion(Renderer& renderer, const SpriteFrame& frame, const Affine& world, Rect region,
                           bool flipX, bool flipY, Color3B color, float opacity) {
  if (!frame.texture) return;
  const Size orig = frame.originalSize;
  // The stored picture's size before the atlas rotation.
  const float pw = frame.rotated ? frame.rect.size.height : frame.rect.size.width;
  const float ph = frame.rotated ? frame.rect.size.width : frame.rect.size.height;
  // Lower-left corner of the trimmed picture inside the original box (offset is y-up).
  const float ox = (orig.width - pw) * 0.5f + frame.offset.x;
  const float oy = (orig.height - ph) * 0.5f + frame.offset.y;

  const float x0 = std::max(region.origin.x, ox);
  const float x1 = std::min(region.origin.x + region.size.width, ox + pw);
  const float y0 = std::max(region.origin.y, oy);
  const float y1 = std::min(region.origin.y + region.size.height, oy + ph);
  // The region may lie wholly in the trimmed margin, where there is nothing to draw.
  if (x1 <= x0 || y1 <= y0) return;

  // Picture coordinates, rows from the top.
  const float u0 = x0 - ox, u1 = x1 - ox;
  // Rows count downwards while y goes up, so the ends swap. In the example above, a region
  // reaching up to y 30 gives rows 20 to 40, the lower half.
  const float v0 = (oy + ph) - y1, v1 = (oy + ph) - y0;
  const float qw = u1 - u0, qh = v1 - v0;

  Affine m = world;
  // Mirrors about the original box, not the cut part, so trimmed pictures stay in place within it.
  // In a box 100 wide, x 25 to 50 lands on 50 to 75.
  if (flipX) m = m * Affine{-1.f, 0.f, 0.f, 1.f, orig.width, 0.f};
  if (flipY) m = m * Affine{1.f, 0.f, 0.f, -1.f, 0.f, orig.height};
  m = m * Affine{1.f, 0.f, 0.f, 1.f, x0, y0};
  if (!frame.rotated) {
    Rect src(frame.rect.origin.x + u0, frame.rect.origin.y + v0, qw, qh);
    renderer.drawImage(*frame.texture, src, m, Size(qw, qh), color, opacity);
  } else {
    // Stored turned a quarter clockwise: picture (u, v) sits at stored (ph - v, u). Draw the stored part
    // upright and turn it back a quarter counter-clockwise.
    Rect src(frame.rect.origin.x + (ph - v1), frame.rect.origin.y + u0, qh, qw);
    // The turn alone would put the quad to the left of the origin, at x from -qw to 0; the shift
    // by `qw` brings it back. The size passed below is therefore swapped too.
    m = m * Affine{0.f, 1.f, -1.f, 0.f, qw, 0.f};
    renderer.drawImage(*frame.texture, src, m, Size(qh, qw), color, opacity);
  }
}

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

std::unique_ptr<Sprite> Sprite::create(std::string_view file) {
  auto s = std::make_unique<Sprite>();
  if (!s->initWithFile(file)) return nullptr;
  return s;
}

std::unique_ptr<Sprite> Sprite::createWithSpriteFrameName(std::string_view frameName) {
  auto s = std::make_unique<Sprite>();
  if (!s->initWithSpriteFrameName(frameName)) return nullptr;
  return s;
}

std::unique_ptr<Sprite> Sprite::createWithSpriteFrame(std::shared_ptr<SpriteFrame> frame) {
  auto s = std::make_unique<Sprite>();
  if (!s->initWithSpriteFrame(std::move(frame))) return nullptr;
  return s;
}

// Goes straight to the file and does not ask the frame cache. As with the other two init methods,
// a failure leaves the sprite unchanged.
bool Sprite::initWithFile(std::string_view file) {
  auto frame = frameFromFile(file);
  if (!frame) return false;
  setSpriteFrame(std::move(frame));
  resource_ = std::string(file);
  return true;
}

bool Sprite::initWithSpriteFrameName(std::string_view frameName) {
  auto frame = SpriteFrameCache::instance().getSpriteFrameByName(frameName);
  if (!frame) return false;
  setSpriteFrame(std::move(frame));
  resource_ = std::string(frameName);
  return true;
}

bool Sprite::initWithSpriteFrame(std::shared_ptr<SpriteFrame> frame) {
  if (!frame) return false;
  // The name is read first because the next line moves the frame away.
  resource_ = frame->name;
  setSpriteFrame(std::move(frame));
  return true;
}

// Unlike setSpriteFrame it also updates `resource_`, and it ignores null. The comparisons spare a
// string copy and a reference count change when the same frame is shown again; the content size is
// set each time, which undoes a resize made in between.
void Sprite::showSpriteFrame(const std::shared_ptr<SpriteFrame>& frame) {
  if (!frame) return;
  if (resource_ != frame->name) resource_ = frame->name;
  if (frame_ != frame) frame_ = frame;
  setContentSize(frame_->originalSize);
}

// Null takes the picture away but leaves the content size; draw then does nothing. `resource_` is
// not touched, so an animation does not change it.
void Sprite::setSpriteFrame(std::shared_ptr<SpriteFrame> frame) {
  frame_ = std::move(frame);
  if (frame_) setContentSize(frame_->originalSize);
}

void Sprite::draw(Renderer& renderer, const Affine& world, float opacity) {
  if (!frame_) return;
  Size s = frame_->originalSize;
  drawSpriteFrameRegion(renderer, *frame_, world, Rect(0.f, 0.f, s.width, s.height), flippedX_, flippedY_,
                        getColor(), opacity);
}

namespace {

class Animate : public IntervalAction {
 public:
  // The base is built before the members, so frames.size() is read before `frames` is moved from.
  Animate(std::vector<std::shared_ptr<SpriteFrame>> frames, float perFrame, unsigned loops, bool restore)
      : IntervalAction(perFrame * static_cast<float>(frames.size()) * static_cast<float>(loops)),
        frames_(std::move(frames)),
        perFrame_(perFrame),
        loops_(loops),
        restore_(restore) {}

  // Remembers the frame to restore at each start, and forgets the last index so that a second run
  // sets its first frame again.
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    original_ = sprite ? sprite->getSpriteFrame() : nullptr;
    shown_ = static_cast<std::size_t>(-1);
  }

  void update(float t) override {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite || frames_.empty()) return;
    // The original may be null, if the sprite had no picture at the start; it then ends without
    // one.
    if (t >= 1.f && restore_) {
      sprite->setSpriteFrame(original_);
      return;
    }
    const std::size_t total = frames_.size() * loops_;
    // A small tolerance so that a frame boundary reached on an exact step shows the next frame.
    auto slot = static_cast<std::size_t>(std::floor(static_cast<double>(t) * static_cast<double>(total) + 1e-6));
    // At t = 1 the slot equals `total` and must be pulled back, or the last step would wrap to the
    // first frame. With 4 frames and 2 loops, t = 0.625 gives slot 5 and index 1, and t = 1 gives
    // slot 7 and index 3.
    if (slot >= total) slot = total - 1;
    std::size_t index = slot % frames_.size();
    if (index != shown_) {
      shown_ = index;
      sprite->setSpriteFrame(frames_[index]);
    }
  }

  // Copies the settings and shares the frames; the remembered original and index belong to a run
  // and start afresh.
  ActionPtr clone() const override {
    return std::make_unique<Animate>(frames_, perFrame_, loops_, restore_);
  }

 private:
  std::vector<std::shared_ptr<SpriteFrame>> frames_;
  float perFrame_;
  unsigned loops_;
  bool restore_;
  std::shared_ptr<SpriteFrame> original_;
  std::size_t shown_ = static_cast<std::size_t>(-1);
};

}  // namespace

namespace act {
ActionPtr animate(std::vector<std::shared_ptr<SpriteFrame>> frames, float perFrame, unsigned loops,
                  bool restoreFirst) {
  // No loops would give a length of zero and a `total` of 0, from which update subtracts 1, so 0
  // plays once.
  if (loops == 0) loops = 1;
  return std::make_unique<Animate>(std::move(frames), perFrame, loops, restoreFirst);
}
}  // namespace act

}  // namespace eng
