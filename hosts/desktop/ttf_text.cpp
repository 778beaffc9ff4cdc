#include "hosts/desktop/ttf_text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>

#include "engine/platform/log.h"
#include "hosts/desktop/sdl_renderer.h"

namespace lumo {

TtfFonts::TtfFonts() {
  ready_ = TTF_Init() == 0;
  if (!ready_) eng::logf(eng::LogLevel::Error, "text disabled: TTF_Init failed: %s", TTF_GetError());
  buffer_.reserve(128);
}

TtfFonts::~TtfFonts() {
  for (Entry& f : fonts_) {
    if (f.font != nullptr) TTF_CloseFont(f.font);
  }
  fonts_.clear();
  if (ready_) TTF_Quit();  // SDL_ttf counts its initialisations
}

TTF_Font* TtfFonts::get(std::string_view font, int size) {
  if (!ready_) return nullptr;
  for (Entry& f : fonts_) {
    if (f.size == size && f.name == font) return f.font;
  }
  std::string file = findFontFile(font);
  TTF_Font* opened = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), size);
  if (opened == nullptr && !missingLogged_) {
    missingLogged_ = true;
    eng::logf(eng::LogLevel::Warning,
              "no TrueType font for \"%.*s\": text is not drawn (install fonts-dejavu-core or set LUMO_FONT_DIR)",
              static_cast<int>(font.size()), font.data());
  }
  fonts_.push_back(Entry{std::string(font), size, opened});
  return opened;
}

SDL_Surface* TtfFonts::render(TTF_Font* font, std::string_view utf8) {
  buffer_.assign(utf8);
  const SDL_Color white{255, 255, 255, 255};
  return buffer_.find('\n') == std::string::npos ? TTF_RenderUTF8_Blended(font, buffer_.c_str(), white)
                                                 : TTF_RenderUTF8_Blended_Wrapped(font, buffer_.c_str(), white, 0);
}

bool SdlTextRasterizer::rasterize(std::string_view utf8, std::string_view font, int size, eng::TextBitmap& out) {
  TTF_Font* f = fonts_.get(font, size);
  if (f == nullptr) return false;
  out = eng::TextBitmap{};
  SDL_Surface* s = fonts_.render(f, utf8);
  if (s == nullptr) {
    out.height = TTF_FontHeight(f);  // empty text: no width, one line high
    return true;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (rgba == nullptr) return false;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  SDL_FreeSurface(rgba);
  return true;
}

}  // namespace lumo
