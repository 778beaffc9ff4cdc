#include "hosts/desktop/ttf_text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/platform/log.h"
#include "hosts/desktop/sdl_renderer.h"

namespace lumo {

namespace {

// SDL_ttf's start and stop and the opening and closing of a face change FreeType's one library, so they
// are serialised across threads; each face is used by one thread at a time.
std::mutex& libraryLock() {
  static std::mutex m;
  return m;
}

TTF_Font* openFont(const std::string& file, int size) {
  std::lock_guard lock(libraryLock());
  return TTF_OpenFont(file.c_str(), size);
}

// Fonts prepareFont opened, each until a TtfFonts takes it. Never destroyed: the loader's worker may still
// prepare one while the process exits.
struct FontStock {
  struct Entry {
    std::string name;
    int size;
    TTF_Font* font;  // null while it is being opened
  };
  std::mutex mutex;
  std::vector<Entry> fonts;
  bool started = false;  // its own SDL_ttf start, so its fonts outlive every TtfFonts (under libraryLock)

  static FontStock& instance() {
    static FontStock* stock = new FontStock;
    return *stock;
  }

  TTF_Font* take(std::string_view name, int size) {
    std::lock_guard lock(mutex);
    auto it = std::find_if(fonts.begin(), fonts.end(),
                           [&](const Entry& e) { return e.font != nullptr && e.size == size && e.name == name; });
    if (it == fonts.end()) return nullptr;
    TTF_Font* font = it->font;
    fonts.erase(it);
    return font;
  }
};

// Each character of `utf8` once, in order of appearance, without control characters: one short line.
std::string distinctCharacters(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    const std::string_view c = utf8.substr(i, n);
    i += n;
    if (static_cast<unsigned char>(c[0]) < 0x20 || c[0] == 0x7f) continue;
    bool seen = false;
    for (std::size_t j = 0; j < out.size() && !seen;) {
      std::size_t m = 1;
      while (j + m < out.size() && (static_cast<unsigned char>(out[j + m]) & 0xC0) == 0x80) ++m;
      seen = std::string_view(out).substr(j, m) == c;
      j += m;
    }
    if (!seen) out += c;
  }
  return out;
}

}  // namespace

void prepareFont(std::string_view font, int size, std::string_view sample) {
  if (size <= 0) return;
  FontStock& stock = FontStock::instance();
  TTF_Font* opened = nullptr;
  {
    std::lock_guard lock(stock.mutex);
    auto it = std::find_if(stock.fonts.begin(), stock.fonts.end(),
                           [&](const FontStock::Entry& e) { return e.size == size && e.name == font; });
    if (it != stock.fonts.end() && it->font == nullptr) return;  // another thread is at it
    if (it == stock.fonts.end()) {
      stock.fonts.push_back(FontStock::Entry{std::string(font), size, nullptr});
    } else {
      opened = it->font;  // held back from TtfFonts while more glyphs are readied
      it->font = nullptr;
    }
  }
  if (opened == nullptr) {
    const std::string file = findFontFile(font);
    if (!file.empty()) {
      std::lock_guard lock(libraryLock());
      if (!stock.started) stock.started = TTF_Init() == 0;
      if (stock.started) opened = TTF_OpenFont(file.c_str(), size);
    }
  }
  if (opened != nullptr && !sample.empty()) {
    // SDL_ttf keeps each glyph it renders; a text of these characters then only places them.
    const std::string text = distinctCharacters(sample);
    if (SDL_Surface* s = TTF_RenderUTF8_Blended(opened, text.c_str(), SDL_Color{255, 255, 255, 255})) SDL_FreeSurface(s);
  }
  std::lock_guard lock(stock.mutex);
  auto it = std::find_if(stock.fonts.begin(), stock.fonts.end(),
                         [&](const FontStock::Entry& e) { return e.font == nullptr && e.size == size && e.name == font; });
  if (opened == nullptr) {
    stock.fonts.erase(it);  // its first text opens it (and says what is missing) as ever
  } else {
    it->font = opened;
  }
}

std::size_t preparedFonts() {
  FontStock& stock = FontStock::instance();
  std::lock_guard lock(stock.mutex);
  return static_cast<std::size_t>(std::count_if(stock.fonts.begin(), stock.fonts.end(),
                                                [](const FontStock::Entry& e) { return e.font != nullptr; }));
}

TtfFonts::TtfFonts(bool helper) : helper_(helper), missingLogged_(helper) {
  std::lock_guard lock(libraryLock());
  ready_ = TTF_Init() == 0;
  if (!ready_ && !helper_) eng::logf(eng::LogLevel::Error, "text disabled: TTF_Init failed: %s", TTF_GetError());
  buffer_.reserve(128);
}

TtfFonts::~TtfFonts() {
  std::lock_guard lock(libraryLock());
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
  TTF_Font* opened = !helper_ ? FontStock::instance().take(font, size) : nullptr;
  if (opened == nullptr) {
    const std::string file = findFontFile(font);
    if (!file.empty()) opened = openFont(file, size);
  }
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

bool TtfFonts::measure(TTF_Font* font, std::string_view utf8, int& width, int& height) {
  if (utf8.find('\n') != std::string_view::npos) return false;
  buffer_.assign(utf8);
  // The single-line render sizes its surface with this same measurement.
  return TTF_SizeUTF8(font, buffer_.c_str(), &width, &height) == 0;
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
