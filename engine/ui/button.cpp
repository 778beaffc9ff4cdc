/*
 * Draws a clickable node from up to three pictures and a centred title, and turns touches into
 * clicks. Loading fills the picture slots and sets the node's size; entering the scene registers
 * one touch listener and leaving removes it. The touch handlers and setEnabled share the enabled
 * and pressed flags, from which drawing picks its picture. The menu classes build on this: an item
 * is a button created with its click handler, and a menu passes its enabled state on to its
 * buttons.
 */
#include "engine/ui/button.h"

#include "engine/core/director.h"
#include "engine/render/renderer.h"
#include "engine/ui/sprite.h"

namespace eng {

// The pictures are not children: they are parts of the button's own look, so they never show up in lookups,
// in the runner's tree or as separate touch targets.
Button::Button() { setAnchorPoint({0.5f, 0.5f}); }

Button::~Button() {
  // The listener's callbacks capture this, so they must not outlive the button.
  if (listener_) Director::instance().input().removeListener(listener_);
  delete normalSprite_;
  delete pressedSprite_;
  delete disabledSprite_;
}

std::unique_ptr<Button> Button::create(std::string_view normal, std::string_view pressed,
                                       std::string_view disabled) {
  auto b = std::make_unique<Button>();
  if (!b->initWithImages(normal, pressed, disabled)) return nullptr;
  return b;
}

bool Button::initWithImages(std::string_view normal, std::string_view pressed, std::string_view disabled) {
  return loadTextures(normal, pressed, disabled);
}

bool Button::loadTextures(std::string_view normal, std::string_view pressed, std::string_view disabled) {
  auto make = [](std::string_view name) -> Sprite* {
    auto frame = findPicture(name);
    if (!frame) return nullptr;
    auto s = Sprite::createWithSpriteFrame(std::move(frame));
    if (!s) return nullptr;
    s->setAnchorPoint({0.f, 0.f});
    return s.release();
  };
  // The new normal picture is made before the old ones are deleted, so a failed load leaves the
  // button as it was.
  Sprite* n = make(normal);
  if (!n) return false;
  delete normalSprite_;
  delete pressedSprite_;
  delete disabledSprite_;
  normalSprite_ = n;
  pressedSprite_ = make(pressed);
  disabledSprite_ = make(disabled);
  normal_ = std::string(normal);
  // This replaces any size set earlier, so a layout that wants another box must set it after
  // loading.
  setContentSize(normalSprite_->getContentSize());
  return true;
}

void Button::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) pressed_ = false;
}

void Button::setTitleText(std::string_view text, float size) {
  title_ = std::string(text);
  titleSize_ = size;
}

bool Button::hitTest(Vec2 world) const {
  Vec2 p = convertToNodeSpace(world);
  Size s = getContentSize();
  // Edges count as inside: a box 100 wide accepts both x = 0 and x = 100.
  return p.x >= 0.f && p.y >= 0.f && p.x <= s.width && p.y <= s.height;
}

Sprite* Button::getShownPicture() const {
  if (!enabled_ && disabledSprite_) return disabledSprite_;
  if (pressed_ && pressedSprite_) return pressedSprite_;
  return normalSprite_;
}

void Button::onEnter() {
  Node::onEnter();
  if (listener_) return;
  TouchListener l;
  l.swallow = true;
  l.onBegan = [this](const Touch& t) {
    if (!enabled_ || !isRunning() || !isVisibleInTree() || !hitTest(t.location)) return false;
    pressed_ = true;
    return true;
  };
  l.onMoved = [this](const Touch& t) { pressed_ = enabled_ && hitTest(t.location); };
  l.onEnded = [this](const Touch& t) {
    // Cleared before the click, because the code after fn must not touch a button that the handler
    // may have removed.
    pressed_ = false;
    if (enabled_ && isVisibleInTree() && hitTest(t.location) && click_) {
      ClickFn fn = click_;  // the handler may replace itself or remove this button
      fn(this);
    }
  };
  l.onCancelled = [this](const Touch&) { pressed_ = false; };
  listener_ = Director::instance().input().addTouchListener(this, std::move(l));
}

void Button::onExit() {
  if (listener_) Director::instance().input().removeListener(listener_);
  // Zero lets a later onEnter register again and keeps the destructor from removing the listener
  // twice.
  listener_ = 0;
  pressed_ = false;
  Node::onExit();
}

void Button::draw(Renderer& renderer, const Affine& world, float opacity) {
  Sprite* pic = getShownPicture();
  if (pic && pic->getSpriteFrame()) {
    // Stretch the picture to the button's box when a layout sized it differently.
    Size ps = pic->getContentSize(), bs = getContentSize();
    Affine m = world;
    // A 100 x 50 picture in a 200 x 50 box is scaled by (2, 1). An empty picture skips the
    // division by zero.
    if (ps.width > 0.f && ps.height > 0.f && (ps.width != bs.width || ps.height != bs.height))
      m = m * Affine{bs.width / ps.width, 0.f, 0.f, bs.height / ps.height, 0.f, 0.f};
    pic->setColor(getColor());
    pic->draw(renderer, m, opacity);
  }
  if (!title_.empty()) {
    Size ts = renderer.measureText(title_, "", titleSize_);
    Size bs = getContentSize();
    // A title 120 wide in a box 200 wide starts at x = 40; a title wider than the box overhangs
    // both sides equally.
    Affine m = world * Affine{1.f, 0.f, 0.f, 1.f, (bs.width - ts.width) * 0.5f, (bs.height - ts.height) * 0.5f};
    renderer.drawText(title_, "", titleSize_, m, Color3B{255, 255, 255}, opacity);
  }
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(std::string_view normal, std::string_view selected,
                                                     ClickFn fn) {
  auto item = std::make_unique<MenuItemImage>();
  if (!item->initWithImages(normal, selected, {})) return nullptr;
  item->addClickEventListener(std::move(fn));
  return item;
}

Menu::Menu() = default;

std::unique_ptr<Menu> Menu::create() { return std::make_unique<Menu>(); }

void Menu::setEnabled(bool enabled) {
  // Reaches direct children only; an item added later keeps its own state.
  for (Node* child : getChildren())
    if (auto* b = dynamic_cast<Button*>(child)) b->setEnabled(enabled);
}

}  // namespace eng
