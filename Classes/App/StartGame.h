#pragma once
// The start logo: fades the logo in and out, then hands over to the main menu.
#include "engine/core/node.h"

class StartGame : public eng::Layer {
 public:
  // Fade in, stay, fade out; the main menu appears when the logo is gone.
  static constexpr float kFadeIn = 2.7f;
  static constexpr float kStay = 1.5f;
  static constexpr float kFadeOut = 2.7f;
  // The logo's picture, the first one the game shows.
  static constexpr const char* kLogoPicture = "ui_cat/olgo.png";

  void onEnter() override;

 private:
  void OnLogoEnd();
};
