#pragma once
// Base of the main menu, the game screen and every dialog.
#include "Classes/Common/SceneRoles.h"
#include "engine/core/node.h"
#include "engine/input/input.h"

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
  LumoBaseLayer* outLayer_ = nullptr;
};
