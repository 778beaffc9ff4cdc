#include "engine/render/renderer.h"

namespace eng {

// Headless measurement: every code point counts as 0.6 em wide and the box is 1.25 em high, close enough to
// a proportional face for layout decisions (centring, badges) made without a real renderer.
Size estimateTextSize(std::string_view utf8, float size) {
  std::size_t codePoints = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++codePoints;  // count lead bytes only
  }
  return {static_cast<float>(codePoints) * size * 0.6f, codePoints ? size * 1.25f : 0.f};
}

}  // namespace eng
