/*
 * Keeps the focused button in g_focus and marks it with a ring sprite on the running scene. Tab
 * collects the live buttons afresh and steps to the next, Enter and Space turn the focus into a
 * queued tap, and the movement keys drop it. Since a button can vanish between key presses,
 * focusedButton looks for the kept pointer among the buttons on screen before it is followed, and
 * a repeating check hides a ring left without its button.
 */
#include "Classes/Common/KeyNav.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/ui/button.h"
#include "engine/ui/sprite.h"

namespace {

constexpr int kRingZ = 1000000;
eng::Button* g_focus = nullptr;  // compared with the live candidates before it is used

void collectButtons(eng::Node* node, std::vector<eng::Button*>& out) {
  // An invisible node ends the walk for its whole subtree, so a visible button inside a hidden
  // panel is not collected.
  if (!node || !node->isVisible()) return;
  if (auto* b = dynamic_cast<eng::Button*>(node)) {
    if (b->isEnabled()) out.push_back(b);
  }
  for (eng::Node* child : node->getChildren()) collectButtons(child, out);
}

// Walks the visible, enabled buttons under `node` without allocating: counts them and notes whether
// `target` (compared, never followed) is among them.
void scanButtons(eng::Node* node, const eng::Button* target, int& count, bool& found) {
  if (!node || !node->isVisible()) return;
  if (auto* b = dynamic_cast<eng::Button*>(node)) {
    if (b->isEnabled()) {
      ++count;
      if (b == target) found = true;
    }
  }
  for (eng::Node* child : node->getChildren()) scanButtons(child, target, count, found);
}

// Whether `b` is one of the buttons Tab would visit now.
bool isLiveCandidate(const eng::Button* b) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!b || !scene) return false;
  const eng::ChildList layers = scene->getChildren();
  for (std::size_t i = layers.size(); i-- > 0;) {
    int count = 0;
    bool found = false;
    scanButtons(layers[i], b, count, found);
    // The topmost layer with a button settles the answer, as in candidates(): a button under an
    // open dialog that has buttons of its own is not live.
    if (count > 0) return found;
  }
  return false;
}

eng::Vec2 centreOf(const eng::Node* node) {
  const eng::Size s = node->getContentSize();
  return node->convertToWorldSpace({s.width / 2.f, s.height / 2.f});
}

}  // namespace

std::vector<eng::Button*> KeyNav::candidates() {
  std::vector<eng::Button*> found;
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return found;
  const std::vector<eng::Node*> layers = scene->getChildren();  // in draw order: the last is on top
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    collectButtons(*it, found);
    if (!found.empty()) break;
  }
  return found;
}

eng::Button* KeyNav::focusedButton() { return isLiveCandidate(g_focus) ? g_focus : nullptr; }

void KeyNav::pressLikeATap(const eng::Button* button) {
  if (!button) return;
  eng::Director::instance().input().queueTap(centreOf(button));
}

void KeyNav::onEnter() {
  eng::Node::onEnter();
  eng::KeyListener keys;
  keys.onReleased = [this](eng::KeyCode k) { onKey(k); };
  eng::Director::instance().input().addKeyListener(this, std::move(keys));
  // The ring goes with the button it was on (a dialog closed, a screen replaced).
  schedule("KeyNav.check",
           [this](float) {
             if (ring && ring->isVisible() && !focusedButton()) {
               // Dropping the pointer too keeps the focus from coming back by itself when a dialog
               // that covered the button closes.
               g_focus = nullptr;
               ring->setVisible(false);
             }
           },
           0.1);
}

void KeyNav::onExit() {
  // The ring is a child of the scene, not of this node, so it would stay on screen if it were not
  // removed here.
  if (ring) ring->removeFromParent();
  ring = nullptr;
  g_focus = nullptr;
  eng::Node::onExit();
}

void KeyNav::onKey(eng::KeyCode key) {
  using K = eng::KeyCode;
  if (key == K::Tab) {
    const std::vector<eng::Button*> live = candidates();
    if (live.empty()) {
      showRing(nullptr);
      return;
    }
    auto at = std::find(live.begin(), live.end(), focusedButton());
    // With no live focus the search ends at live.end() and Tab starts at the first button; with
    // three buttons, Tab on the third wraps to the first.
    g_focus = (at == live.end() || at + 1 == live.end()) ? live.front() : *(at + 1);
    showRing(g_focus);
  } else if (key == K::Enter || key == K::Space) {
    if (eng::Button* b = focusedButton()) pressLikeATap(b);
  } else if (key == K::Left || key == K::Right || key == K::Up || key == K::Down || key == K::W || key == K::A ||
             key == K::S || key == K::D) {
    // Moving the board's cursor takes the focus off the buttons.
    g_focus = nullptr;
    showRing(nullptr);
  }
}

void KeyNav::showRing(eng::Button* on) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!on || !scene) {
    if (ring) ring->setVisible(false);
    return;
  }
  if (!ring || ring->getParent() != scene) {
    auto made = eng::Sprite::create("ui_cat/key_cursor.png");
    if (!made) return;
    ring = scene->addChild(std::move(made), kRingZ);
  }
  const eng::Size s = on->getContentSize();
  const float side = std::max(s.width * on->getScaleX(), s.height * on->getScaleY());
  const eng::Size r = ring->getContentSize();
  // The ring is 1.15 times the button's longer side: for an unscaled 120 by 60 button and a
  // picture 100 wide, the scale is 1.38.
  ring->setScale(r.width > 0.f ? side * 1.15f / r.width : 1.f);
  ring->setPosition(centreOf(on));
  ring->setVisible(true);
}
