// Bitmap-font descriptions from arbitrary bytes: never a crash or a hang; a parsed font answers lookups.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/bitmap_font.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static eng::RecordingLog quiet;
  eng::installLog(&quiet);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto font = eng::BitmapFont::parse(text, "fuzz.fnt")) {
    for (std::uint32_t cp : {32u, 48u, 65u, 0x10FFFFu}) {
      (void)font->glyph(cp);
      (void)font->kerning(cp, 65u);
    }
  }
  quiet.take();
  return 0;
}
