#pragma once
// How a text becomes a picture. Renderers that draw from textures (GL ES) ask the host for each text once:
// the desktop through SDL_ttf, the phone through the app's canvas (or FreeType), the web page through the
// browser's canvas. The renderer caches the result, so a host is asked again only for new texts or after
// the graphics context was lost.
#include <cstdint>
#include <string_view>
#include <vector>

namespace eng {

// One line (or several, split at '\n') of text drawn in white on transparent: straight RGBA8, rows from the
// top, `width` x `height` pixels at the requested size. The box is what Renderer::measureText answers, so an
// empty text still has a height (one line) and width 0 (no pixels then).
struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  // Draws `utf8` in the system font `font` (a ".ttf" resource name or a family such as "Arial",
  // "Helvetica-Bold"; "" for the default) at `size` pixels into `out`. False when the host has no font:
  // the renderer then estimates the box and draws nothing.
  virtual bool rasterize(std::string_view utf8, std::string_view font, int size, TextBitmap& out) = 0;
};

// Opens a font at a pixel size ahead of its first text and readies the glyphs of `sample` (the texts to come
// in it), so that those texts cost no more than any other (a host whose fonts are slow to open and to ready
// their glyphs installs one). It may run on any thread: the loader's worker calls it for the texts of
// layouts parsed ahead. None is installed by default.
using FontPreparer = void (*)(std::string_view font, int size, std::string_view sample);
void installFontPreparer(FontPreparer prepare);
FontPreparer installedFontPreparer();
// Has the installed preparer open `font` at `size` with the glyphs of `sample` on the loader's worker (for
// a text made in code rather than in a layout); nothing without a preparer or a worker. Main thread.
void prepareFontInBackground(std::string_view font, int size, std::string_view sample);

}  // namespace eng
