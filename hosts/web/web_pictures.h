#pragma once
// Pictures and text pictures made by the browser.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::web {

// The picture decoder the page installs: the browser decoded every picture of the preloaded resources while
// the page loaded; this copies one out as straight RGBA. False for a file it did not decode.
bool decodePreloadedPicture(const std::string& name, const std::uint8_t* data, std::size_t size, int& width,
                            int& height, std::vector<std::uint8_t>& rgba);

// One line (or several, split at "\n") of text drawn white on transparent by the browser's 2D canvas in the
// system font ("Bold" in the font's name picks the bold face), at `size` pixels. With render false only the
// box is measured and `rgba` stays empty. An empty text has no width and one line's height.
struct TextPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};
TextPicture drawTextPicture(std::string_view utf8, std::string_view font, float size, bool render);

}  // namespace lumo::web
