#pragma once
// Geometry of what the player sees: boxes of nodes in design space, the order the scene draws them in, and
// a software renderer installed for the whole test, so that system-font texts are measured as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/ui/label.h"
#include "hosts/desktop/sdl_renderer.h"
#include "tests/support/game_fixture.h"

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float w() const { return x1 - x0; }
  float h() const { return y1 - y0; }
  bool contains(eng::Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool contains(const Box& b, float slack = 0.5f) const {
    return b.x0 >= x0 - slack && b.x1 <= x1 + slack && b.y0 >= y0 - slack && b.y1 <= y1 + slack;
  }
  float overlapArea(const Box& b) const {
    const float w = std::min(x1, b.x1) - std::max(x0, b.x0);
    const float h = std::min(y1, b.y1) - std::max(y0, b.y0);
    return w > 0 && h > 0 ? w * h : 0.f;
  }
};

inline std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "[" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
}

// The node's content rectangle in design space (scales, rotations and ancestors included).
inline Box worldBox(const eng::Node* node) {
  const eng::Size s = node->getContentSize();
  const eng::Vec2 c[4] = {node->convertToWorldSpace({0.f, 0.f}), node->convertToWorldSpace({s.width, 0.f}),
                          node->convertToWorldSpace({0.f, s.height}),
                          node->convertToWorldSpace({s.width, s.height})};
  Box b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const eng::Vec2& p : c) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Drawn at all: visible up to the root and not faded out.
inline bool shown(const eng::Node* node) {
  if (!node || !node->isVisibleInTree()) return false;
  float opacity = 1.f;
  for (const eng::Node* n = node; n; n = n->getParent()) opacity *= n->getOpacity() / 255.f;
  return opacity > 0.02f;
}

// Every node under `root` in the order the scene draws them: children of negative z-order, the node,
// then the others, as the scene's visit does.
inline void drawOrder(const eng::Node* root, std::vector<const eng::Node*>& out) {
  const std::vector<eng::Node*>& kids = root->getChildren();
  std::size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) drawOrder(kids[i], out);
  out.push_back(root);
  for (; i < kids.size(); ++i) drawOrder(kids[i], out);
}

inline int drawIndex(const std::vector<const eng::Node*>& order, const eng::Node* node) {
  auto it = std::find(order.begin(), order.end(), node);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// Every shown label under `root` with a non-empty text.
inline std::vector<const eng::Label*> shownTexts(const eng::Node* root) {
  std::vector<const eng::Node*> order;
  drawOrder(root, order);
  std::vector<const eng::Label*> out;
  for (const eng::Node* n : order) {
    auto* l = dynamic_cast<const eng::Label*>(n);
    if (l && !l->getString().empty() && shown(l)) out.push_back(l);
  }
  return out;
}

class VisualTest : public GameFixture {
 protected:
  void beforeScene() override {
    target = std::make_unique<lumo::SoftwareTarget>(720, 1280);
    ASSERT_TRUE(target->ok());
    eng::Director::instance().setRenderer(&target->renderer());
  }
  void beforeServicesReset() override { target.reset(); }

  // Draws the running scene into the target.
  void draw() { eng::Director::instance().drawScene(); }

  static constexpr eng::Size kScreen{720.f, 1280.f};
  static Box screenBox() { return {0.f, 0.f, kScreen.width, kScreen.height}; }

  std::unique_ptr<lumo::SoftwareTarget> target;
};
