#pragma once
// Writes a number into a label (the HUD's and the menu's counters) without building a string on the heap
// (the count-up runs every frame).
#include <cstdio>

#include "engine/ui/label.h"

inline void SetLabelNumber(eng::Label* label, int value) {
  if (!label) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  label->setString(buf);
}
