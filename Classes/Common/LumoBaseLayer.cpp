/*
 * Finds the middle of the visible area and places loaded layouts there.
 */
#include "Classes/Common/LumoBaseLayer.h"

#include "engine/assets/layout.h"
#include "engine/core/director.h"

eng::Vec2 visibleCentre() {
  const eng::Director& director = eng::Director::instance();
  const eng::Size vis = director.getVisibleSize();
  const eng::Vec2 origin = director.getVisibleOrigin();
  // An origin of (0, 40) with a visible size of 720 by 1280 gives (360, 680).
  return {origin.x + vis.width / 2.f, origin.y + vis.height / 2.f};
}

eng::Node* LumoBaseLayer::addCentredLayout(const char* file, float rise, int z) {
  eng::NodePtr layout = eng::loadLayout(file);
  if (!layout) return nullptr;
  const eng::Vec2 centre = visibleCentre();
  layout->setPosition(centre.x, centre.y + rise);
  // The layer takes ownership; the caller gets a plain pointer.
  return addChild(std::move(layout), z);
}
