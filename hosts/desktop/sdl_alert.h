#pragma once
// The system alert as an SDL message box; where none can be shown (no display) it goes to the log.
#include "engine/platform/alert.h"

struct SDL_Window;

namespace lumo {

class SdlAlert : public eng::Alert {
 public:
  explicit SdlAlert(SDL_Window* parent = nullptr) : parent_(parent) {}
  void show(std::string_view title, std::string_view message) override;

 private:
  SDL_Window* parent_;
};

}  // namespace lumo
