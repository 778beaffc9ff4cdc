/*
 * Takes pixels the browser made, either pictures decoded while the page loaded or text drawn on
 * request, and copies them from C buffers into vectors, freeing each buffer right after its copy.
 */
#include "hosts/web/web_pictures.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>

#include "engine/assets/file_utils.h"
#include "hosts/web/web_glue.h"

namespace lumo::web {

bool decodePreloadedPicture(const std::string& name, const std::uint8_t*, std::size_t, int& width, int& height,
                            std::vector<std::uint8_t>& rgba) {
  // A name starting with "/" is used as it stands; another one is first resolved to a full path.
  std::string path = !name.empty() && name.front() == '/' ? name : eng::FileUtils::instance().fullPath(name);
  if (path.empty()) return false;
  int w = 0, h = 0;
  char* data = emscripten_get_preloaded_image_data(path.c_str(), &w, &h);
  if (data == nullptr) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  rgba.assign(bytes, bytes + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  std::free(data);
  width = w;
  height = h;
  return true;
}

TextPicture drawTextPicture(std::string_view utf8, std::string_view font, float size, bool render) {
  TextPicture out;
  std::string text(utf8), face(font);
  // Rounds to whole pixels and never below 1: 12.5 gives 13, and 0.3 gives 1.
  int px = std::max(1, static_cast<int>(std::lround(size)));
  std::uint8_t* pixels = lumo_web_text_picture(text.c_str(), face.c_str(), px, &out.width, &out.height, render ? 1 : 0);
  if (pixels != nullptr) {
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    std::free(pixels);
  }
  return out;
}

}  // namespace lumo::web
