#include "engine/ui/progress_timer.h"

#include <algorithm>

#include "engine/assets/sprite_frame.h"
#include "engine/ui/sprite.h"

namespace eng {

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

std::unique_ptr<ProgressTimer> ProgressTimer::create(std::unique_ptr<Sprite> sprite) {
  if (!sprite) return nullptr;
  auto p = std::make_unique<ProgressTimer>();
  p->setContentSize(sprite->getContentSize());
  p->sprite_ = std::move(sprite);
  return p;
}

void ProgressTimer::setPercentage(float p) { percentage_ = std::clamp(p, 0.f, 100.f); }

Rect ProgressTimer::visibleRect() const {
  const Size s = getContentSize();
  const float alpha = percentage_ / 100.f;
  // Half extents of the revealed box in 0..1 units: an axis with rate 0 is always fully shown.
  const float hx = ((1.f - rate_.x) + alpha * rate_.x) * 0.5f;
  const float hy = ((1.f - rate_.y) + alpha * rate_.y) * 0.5f;
  float minX = midpoint_.x - hx, maxX = midpoint_.x + hx;
  float minY = midpoint_.y - hy, maxY = midpoint_.y + hy;
  // A box that would stick out past an edge is slid back inside, so it grows away from that edge.
  if (minX < 0.f) { maxX -= minX; minX = 0.f; }
  if (maxX > 1.f) { minX -= maxX - 1.f; maxX = 1.f; }
  if (minY < 0.f) { maxY -= minY; minY = 0.f; }
  if (maxY > 1.f) { minY -= maxY - 1.f; maxY = 1.f; }
  minX = std::max(minX, 0.f);
  minY = std::max(minY, 0.f);
  return Rect(minX * s.width, minY * s.height, (maxX - minX) * s.width, (maxY - minY) * s.height);
}

void ProgressTimer::draw(Renderer& renderer, const Affine& world, float opacity) {
  if (!sprite_ || !sprite_->getSpriteFrame()) return;
  Rect r = visibleRect();
  if (r.size.width <= 0.f || r.size.height <= 0.f) return;
  // The sprite's own box may differ from ours when a layout resized the bar: map ours onto the picture.
  const Size mine = getContentSize();
  const Size pic = sprite_->getSpriteFrame()->originalSize;
  Affine m = world;
  if (mine.width > 0.f && mine.height > 0.f && (mine.width != pic.width || mine.height != pic.height)) {
    const float sx = mine.width / pic.width, sy = mine.height / pic.height;
    m = m * Affine{sx, 0.f, 0.f, sy, 0.f, 0.f};
    r = Rect(r.origin.x / sx, r.origin.y / sy, r.size.width / sx, r.size.height / sy);
  }
  drawSpriteFrameRegion(renderer, *sprite_->getSpriteFrame(), m, r, sprite_->isFlippedX(),
                        sprite_->isFlippedY(), sprite_->getColor(), opacity);
}

}  // namespace eng
