#pragma once
// A bar-type progress display: shows the part of a sprite given by the percentage (0..100). The midpoint
// is where the bar grows from and the change rate which axes it grows along, both in 0..1 units of the
// sprite: midpoint (1, 0) with rate (1, 0) fills from the right end towards the left.
#include <memory>

#include "engine/core/node.h"

namespace eng {

class Sprite;

class ProgressTimer : public Node {
 public:
  ProgressTimer();
  // Takes the sprite it reveals; null for a null sprite.
  static std::unique_ptr<ProgressTimer> create(std::unique_ptr<Sprite> sprite);
  void setMidpoint(Vec2 m) { midpoint_ = m; }
  Vec2 getMidpoint() const { return midpoint_; }
  void setBarChangeRate(Vec2 r) { rate_ = r; }
  Vec2 getBarChangeRate() const { return rate_; }
  // Clamped into 0..100.
  void setPercentage(float p);
  float getPercentage() const { return percentage_; }
  Sprite* getSprite() const { return sprite_.get(); }
  // The revealed part in node space (for drawing and tests).
  Rect visibleRect() const;

  void draw(Renderer& renderer, const Affine& world, float opacity) override;

 private:
  std::unique_ptr<Sprite> sprite_;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 rate_{1.f, 1.f};
  float percentage_ = 0.f;
};

}  // namespace eng
