#pragma once
// Keyboard play outside the board: Tab moves a focus ring over the buttons of the topmost layer that has
// any (a dialog over the screen, else the screen or the menu), Enter or Space presses the focused button
// as a tap at its centre would (so a dialog that swallows taps still decides). The ring appears only once
// Tab is used and goes when the focused button does. It lives on the always-present timer layer.
#include <vector>

#include "engine/core/node.h"
#include "engine/input/input.h"

namespace eng {
class Button;
}

class KeyNav : public eng::Node {
 public:
  void onEnter() override;
  void onExit() override;
  void onKey(eng::KeyCode key);

  // The button the focus is on, if it is still one Tab would visit; null otherwise.
  static eng::Button* focusedButton();
  // The visible, enabled buttons of the topmost layer that has any, in draw order.
  static std::vector<eng::Button*> candidates();
  // A tap at the centre of `button`, delivered in the next frame.
  static void pressLikeATap(const eng::Button* button);

 private:
  void showRing(eng::Button* on);
  eng::Node* ring = nullptr;  // a child of the running scene, drawn over everything
};
