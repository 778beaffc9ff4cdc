#pragma once
// The about page: built like the help page from its own layout; the main menu does not open it.
#include "Classes/Menus/HelpLayer.h"

class About : public HelpLayer {
 public:
  bool init() override;
};
