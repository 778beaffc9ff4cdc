#pragma once
// A star on the board: a sprite that knows its colour and cell, carries the flags the rules read, and
// moves itself toward its destination at the board speed each time the board steps it.
#include <memory>

#include "engine/ui/sprite.h"

class Star : public eng::Sprite {
 public:
  static int m_nUseCount;  // live Star objects
  // Two coordinates closer than this (the float epsilon) are one position.
  static constexpr float kEpsilon = 1.1920929e-7f;

  // A star of `colour` (clamped into 1..5) for cell (row, col), showing its colour's picture; null when
  // the picture cannot be loaded.
  static std::unique_ptr<Star> create(int colour, int row, int col);
  // The picture of a colour (clamped into 1..5).
  static const char* getPath(int colour);

  // Makes a star that has been used before look as create(colour, row, col) makes one, showing `picture`
  // (a star pool's picture of that colour).
  void reuse(int colour, int row, int col, const std::shared_ptr<eng::SpriteFrame>& picture);

  explicit Star(int colour);
  ~Star() override;
  bool init() override;

  // Shows the star at `p` and makes `p` its destination, so it stands still there.
  void setPos(eng::Vec2 p);
  // The per-frame step: both axes at full speed toward destPos, clamped on arrival (see the .cpp).
  void onUpdate(float dt);

  int getIndex() const { return colour; }
  const char* getPath() const { return getPath(colour); }
  bool isHighLight() const { return highlighted; }
  void setHighLight(bool h) { highlighted = h; }
  bool CanClick() const { return canClick; }
  void SetClick(bool c) { canClick = c; }
  bool isStatic() const { return atRest; }
  void setStatic(bool s) { atRest = s; }
  eng::Vec2 getDestPos() const { return destPos; }
  void setDestPos(eng::Vec2 p) { destPos = p; }
  eng::Vec2 getSourPos() const { return sourPos; }
  void setSourPos(eng::Vec2 p) { sourPos = p; }
  bool getReturn() const { return returnFlag; }
  void setReturn(bool r) { returnFlag = r; }

  int colour = 1;
  int row = 0;
  int col = 0;
  bool highlighted = false;
  bool canClick = true;
  bool atRest = true;
  eng::Vec2 destPos;
  eng::Vec2 sourPos;  // where the star goes after a hop
  bool returnFlag = false;
};
