#pragma once
// Base of the main menu, the game screen and every dialog.
#include <initializer_list>

#include "Classes/Common/SceneRoles.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"

// The centre of the visible area, in design units.
eng::Vec2 visibleCentre();

class LumoBaseLayer : public eng::Layer {
 public:
  bool init() override { return true; }
  // The base claims every touch it is offered and ignores the other phases.
  virtual bool onTouchBegan(const eng::Touch&) { return true; }
  virtual void onTouchMoved(const eng::Touch&) {}
  virtual void onTouchEnded(const eng::Touch&) {}
  virtual void onTouchCancelled(const eng::Touch&) {}
  // Enables or disables the layer's own buttons; nothing in the base.
  virtual void SwitchControl(bool) {}
  // A dialog over this layer is closing and gives the controls back; a layer that can hold several
  // dialogs at once keeps them disabled while another one stays.
  virtual void ReleaseControl(const eng::Node* /*closing*/) { SwitchControl(true); }
  // A dialog remembers the layer that opened it.
  void SetOutLayer(LumoBaseLayer* outer) { outLayer_ = outer; }
  LumoBaseLayer* GetOutLayer() const { return outLayer_; }

 protected:
  // Loads the layout `file`, centres it on the visible area `rise` units higher and adds it at `z`; null
  // when the file is missing.
  eng::Node* addCentredLayout(const char* file, float rise = 0.f, int z = 0);
  // Enables or disables each of the buttons that the layout had.
  static void enableButtons(std::initializer_list<eng::Button*> buttons, bool on) {
    for (eng::Button* b : buttons) {
      if (b) b->setEnabled(on);
    }
  }
  // Gives the layer that opened this one its controls back, once.
  void GiveControlBack() {
    if (LumoBaseLayer* outer = outLayer_) {
      outLayer_ = nullptr;
      outer->ReleaseControl(this);
    }
  }
  // The button `name` under `root`, whose clicks call `handler` on this layer; null when there is none.
  template <class L>
  eng::Button* bindButton(eng::Node* root, const char* name, void (L::*handler)(eng::Node*)) {
    eng::Button* button = root->findAs<eng::Button>(name);
    if (button) {
      button->addClickEventListener([self = static_cast<L*>(this), handler](eng::Button* b) { (self->*handler)(b); });
    }
    return button;
  }

  LumoBaseLayer* outLayer_ = nullptr;
};
