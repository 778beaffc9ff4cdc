/*
 * Builds stars whose picture follows from a clamped colour and moves them one step at a time.
 * onUpdate steers each axis toward destPos, swaps in sourPos at the top of a hop, and once neither
 * axis has distance left marks the star at rest and pins its destination to the centre of its
 * cell.
 */
#include "Classes/Board/Star.h"

#include <cmath>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"

int Star::m_nUseCount = 0;

namespace {

constexpr const char* kPaths[5] = {"stars/red.png", "stars/yellow.png", "stars/purple.png",
                                   "stars/green.png", "stars/blue.png"};

int clampColour(int colour) { return colour < 1 ? 1 : colour > 5 ? 5 : colour; }

}  // namespace

// Colours count from 1 and the table from 0: colour 3 reads entry 2, while 0 reads entry 0 and 9
// reads entry 4.
const char* Star::getPath(int colour) { return kPaths[clampColour(colour) - 1]; }

Star::Star(int c) : colour(clampColour(c)) { ++m_nUseCount; }

Star::~Star() { --m_nUseCount; }

bool Star::init() { return initWithFile(getPath(colour)); }

std::unique_ptr<Star> Star::create(int colour, int row, int col) {
  auto star = std::make_unique<Star>(colour);
  star->row = row;
  star->col = col;
  if (!star->init()) return nullptr;
  return star;
}

// No object is built here, so m_nUseCount stays as it is. Position and destination both go back to
// the origin, which leaves placing the star to the caller.
void Star::reuse(int c, int r, int k, const std::shared_ptr<eng::SpriteFrame>& picture) {
  colour = clampColour(c);
  row = r;
  col = k;
  highlighted = false;
  canClick = true;
  atRest = true;
  destPos = sourPos = {};
  returnFlag = false;
  showSpriteFrame(picture);
  setFlippedX(false);
  setFlippedY(false);
  setPosition(0.f, 0.f);
  setScale(1.f);
  setRotation(0.f);
  setOpacity(255);
  setVisible(true);
  setColor({});
  setTag(eng::kNoTag);
}

void Star::setPos(eng::Vec2 p) {
  setPosition(p);
  destPos = p;
}

void Star::onUpdate(float dt) {
  const eng::Vec2 p = getPosition();
  const eng::Vec2 d = destPos;
  const float v = static_cast<float>(Lumo::m_nSpeed);

  float vx = 0.f;
  if (std::fabs(p.x - d.x) >= kEpsilon) vx = p.x < d.x ? v : -v;
  float vy = 0.f;
  if (std::fabs(p.y - d.y) >= kEpsilon) vy = p.y < d.y ? v : -v;

  float nx = p.x + dt * vx;
  // From x 100 toward 130 at speed 400, a dt of 0.1 gives 140, which is cut back to 130.
  if ((vx > 0.f && nx > d.x) || (vx < 0.f && nx < d.x)) nx = d.x;

  float ny = p.y + dt * vy;
  if (vy > 0.f && ny > d.y) {
    ny = d.y;
    // The top of a hop: head for the target cell from the next step on.
    if (returnFlag) {
      destPos = sourPos;
      returnFlag = false;
    }
  } else if (vy < 0.f && ny < d.y) {
    ny = d.y;
  }
  setPosition(nx, ny);

  // Both speeds come from the position before the move, so rest is noticed one step after arrival.
  if (vx == 0.f && vy == 0.f) {
    atRest = true;
    if (!returnFlag) {
      canClick = true;
      const rules::Point c = rules::cellCentre(row, col);
      sourPos = destPos = {c.x, c.y};
    }
  } else {
    atRest = false;
  }
}
