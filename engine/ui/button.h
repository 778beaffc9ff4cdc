#pragma once
// A push button with normal, pressed and disabled pictures (files or sprite-frame names). It hit-tests its
// own bounds, ignores touches while disabled or invisible, swallows the touches it claims, and clicks when
// the touch is released inside it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/input/input.h"

namespace eng {

class Sprite;

class Button : public Node {
 public:
  using ClickFn = std::function<void(Button* sender)>;

  Button();
  ~Button() override;
  // Null when the normal picture cannot be found.
  static std::unique_ptr<Button> create(std::string_view normal, std::string_view pressed = {},
                                        std::string_view disabled = {});

  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  void addClickEventListener(ClickFn fn) { click_ = std::move(fn); }
  // Title text drawn centred on the button (system font).
  void setTitleText(std::string_view text, float size = 32.f);
  const std::string& getTitleText() const { return title_; }
  const std::string& getNormalImage() const { return normal_; }
  // True when the design-space point lies inside the button's box.
  bool hitTest(Vec2 world) const;
  bool isHighlighted() const { return pressed_; }
  // The picture currently shown (normal, pressed or disabled); null for a button without pictures.
  Sprite* getShownPicture() const;
  // Replaces the pictures (a missing pressed or disabled picture falls back to the normal one).
  bool loadTextures(std::string_view normal, std::string_view pressed = {}, std::string_view disabled = {});

  void onEnter() override;
  void onExit() override;
  void draw(Renderer& renderer, const Affine& world, float opacity) override;

 protected:
  bool initWithImages(std::string_view normal, std::string_view pressed, std::string_view disabled);

 private:
  Sprite* normalSprite_ = nullptr;
  Sprite* pressedSprite_ = nullptr;
  Sprite* disabledSprite_ = nullptr;
  std::string normal_;
  std::string title_;
  float titleSize_ = 32.f;
  ClickFn click_;
  bool enabled_ = true;
  bool pressed_ = false;
  ListenerId listener_ = 0;
};

// A picture menu: MenuItemImage children click like buttons (the runner presses a nameless item by the
// resource name of its normal picture).
class MenuItemImage : public Button {
 public:
  static std::unique_ptr<MenuItemImage> create(std::string_view normal, std::string_view selected,
                                               ClickFn fn);
};

class Menu : public Node {
 public:
  Menu();
  static std::unique_ptr<Menu> create();
  void setEnabled(bool enabled);  // enables or disables every item
};

}  // namespace eng
