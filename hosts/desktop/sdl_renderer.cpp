#include "hosts/desktop/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture.h"
#include "engine/platform/log.h"

namespace lumo {

namespace {

constexpr std::size_t kTextCacheSize = 256;
// Pictures not drawn for this many frames are freed (their eng::Texture may be gone for good).
constexpr std::uint64_t kTextureIdleFrames = 1200;
constexpr std::uint64_t kSweepEvery = 300;

const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                                 "/usr/local/share/fonts/"};

bool containsBold(std::string_view name) {
  static constexpr std::string_view kBold = "bold";
  if (name.size() < kBold.size()) return false;
  for (std::size_t i = 0; i + kBold.size() <= name.size(); ++i) {
    bool match = true;
    for (std::size_t j = 0; j < kBold.size() && match; ++j) {
      char c = name[i + j];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == kBold[j];
    }
    if (match) return true;
  }
  return false;
}

bool endsWithTtf(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext == ".ttf" || ext == ".TTF" || ext == ".otf";
}

}  // namespace

std::string findFontFile(std::string_view font) {
  if (endsWithTtf(font)) {
    std::string path = eng::FileUtils::instance().fullPath(font);
    if (!path.empty()) return path;
  }
  const char* env = std::getenv("LUMO_FONT_DIR");
  const char* file = containsBold(font) ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  std::error_code ec;
  if (env != nullptr && *env != '\0') {  // replaces the system folders
    std::string path = std::string(env) + "/" + file;
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
  }
  for (const char* dir : kFontDirs) {
    std::string path = std::string(dir) + file;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

// --- SdlRenderer ----------------------------------------------------------------------------------

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, eng::Size design) : renderer_(renderer), design_(design) {
  textKey_.reserve(128);
  updateScale();
}

SdlRenderer::~SdlRenderer() {
  clearCaches();
}

void SdlRenderer::clearCaches() {
  for (auto& [id, entry] : textures_) SDL_DestroyTexture(entry.texture);
  textures_.clear();
  textIndex_.clear();
  for (CachedText& t : texts_) {
    if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
  }
  texts_.clear();
}

void SdlRenderer::updateScale() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    w = static_cast<int>(design_.width);
    h = static_cast<int>(design_.height);
  }
  sx_ = static_cast<float>(w) / design_.width;
  sy_ = static_cast<float>(h) / design_.height;
  outH_ = static_cast<float>(h);
}

void SdlRenderer::beginFrame(eng::Color3B clear) {
  ++frames_;
  updateScale();  // the window may have been resized since the last frame
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::endFrame() {
  if (frames_ % kSweepEvery == 0) sweepTextures();
}

void SdlRenderer::sweepTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frames_ - it->second.lastUsed > kTextureIdleFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

SdlRenderer::CachedTexture* SdlRenderer::textureFor(const eng::Texture& texture) {
  auto it = textures_.find(texture.getId());
  if (it != textures_.end()) {
    it->second.lastUsed = frames_;
    return &it->second;
  }
  int w = texture.getWidth(), h = texture.getHeight();
  const std::vector<std::uint8_t>& px = texture.pixels();
  if (w <= 0 || h <= 0 || px.size() < static_cast<std::size_t>(w) * h * 4) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (t == nullptr) {
    eng::logf(eng::LogLevel::Error, "cannot upload picture %s: %s", texture.getPath().c_str(), SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  bool opaque = true;
  for (std::size_t i = 3; i < static_cast<std::size_t>(w) * h * 4 && opaque; i += 4) opaque = px[i] == 255;
  texture.releasePixels();  // SDL holds its own copy now
  return &textures_.emplace(texture.getId(), CachedTexture{t, frames_, opaque, true}).first->second;
}

void SdlRenderer::drawQuad(SDL_Texture* texture, float u0, float v0, float u1, float v1,
                           const eng::Affine& world, eng::Size quad, eng::Color3B color, float opacity) {
  float alpha = std::clamp(opacity, 0.f, 1.f) * 255.f;
  if (alpha <= 0.f) return;
  SDL_Color c{color.r, color.g, color.b, static_cast<Uint8>(std::lround(alpha))};
  if (texture == nullptr) {
    SDL_SetRenderDrawBlendMode(renderer_, c.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  }
  // Node-space corners, counter-clockwise from the lower left; v grows downwards in the picture.
  const eng::Vec2 corners[4] = {{0.f, 0.f}, {quad.width, 0.f}, {quad.width, quad.height}, {0.f, quad.height}};
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v1, v1, v0, v0};
  SDL_Vertex v[5];
  for (int i = 0; i < 4; ++i) {
    eng::Vec2 p = world.apply(corners[i]);
    v[i].position = SDL_FPoint{p.x * sx_, outH_ - p.y * sy_};
    v[i].color = c;
    v[i].tex_coord = SDL_FPoint{us[i], vs[i]};
  }
  if (world.b == 0.f && world.c == 0.f) {
    // Screen-aligned: a plain copy. The software backend's triangle path shears large pictures along the
    // diagonal (the two halves sample with different offsets), so geometry is kept for turned quads only.
    const float x0 = std::min(v[0].position.x, v[2].position.x), x1 = std::max(v[0].position.x, v[2].position.x);
    const float y0 = std::min(v[0].position.y, v[2].position.y), y1 = std::max(v[0].position.y, v[2].position.y);
    const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    if (texture == nullptr) {
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRectF(renderer_, &dst);
      return;
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const SDL_Rect src{static_cast<int>(std::lround(std::min(u0, u1) * tw)),
                       static_cast<int>(std::lround(std::min(v0, v1) * th)),
                       static_cast<int>(std::lround(std::abs(u1 - u0) * tw)),
                       static_cast<int>(std::lround(std::abs(v1 - v0) * th))};
    int flip = SDL_FLIP_NONE;
    if ((world.a < 0.f) != (u1 < u0)) flip |= SDL_FLIP_HORIZONTAL;
    if ((world.d < 0.f) != (v1 < v0)) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    return;
  }
  // SDL's software backend redraws two triangles that cover a screen-aligned rectangle as a plain copy and
  // loses a quarter turn on the way; a fan around the centre keeps every rotation exact.
  eng::Vec2 mid = world.apply({quad.width * 0.5f, quad.height * 0.5f});
  v[4].position = SDL_FPoint{mid.x * sx_, outH_ - mid.y * sy_};
  v[4].color = c;
  v[4].tex_coord = SDL_FPoint{(u0 + u1) * 0.5f, (v0 + v1) * 0.5f};
  static const int kFan[12] = {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0};
  SDL_RenderGeometry(renderer_, texture, v, 5, kFan, 12);
}

void SdlRenderer::drawImage(const eng::Texture& texture, const eng::Rect& source, const eng::Affine& world,
                            eng::Size quad, eng::Color3B color, float opacity) {
  if (opacity <= 0.f || quad.width == 0.f || quad.height == 0.f) return;
  CachedTexture* t = textureFor(texture);
  if (t == nullptr) return;
  // An opaque picture drawn fully opaque needs no blending, which the software backend copies much faster.
  bool blend = !t->opaque || opacity < 1.f;
  if (blend != t->blending) {
    SDL_SetTextureBlendMode(t->texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    t->blending = blend;
  }
  float tw = static_cast<float>(texture.getWidth()), th = static_cast<float>(texture.getHeight());
  drawQuad(t->texture, source.origin.x / tw, source.origin.y / th,
           (source.origin.x + source.size.width) / tw, (source.origin.y + source.size.height) / th, world, quad,
           color, opacity);
}

void SdlRenderer::fillRect(const eng::Affine& world, eng::Size quad, eng::Color3B color, float opacity) {
  drawQuad(nullptr, 0.f, 0.f, 0.f, 0.f, world, quad, color, opacity);
}

bool SdlRenderer::hasFont() { return fonts_.get("", 24) != nullptr; }

void SdlRenderer::makeTextKey(std::string_view utf8, std::string_view font, int size) {
  textKey_.clear();
  textKey_.append(font);
  textKey_.push_back('\x1f');
  char digits[16];
  int n = SDL_snprintf(digits, sizeof digits, "%d", size);
  textKey_.append(digits, static_cast<std::size_t>(n));
  textKey_.push_back('\x1f');
  textKey_.append(utf8);
}

SdlRenderer::CachedText* SdlRenderer::findText(std::string_view utf8, std::string_view font, int size,
                                               bool render) {
  makeTextKey(utf8, font, size);
  auto it = textIndex_.find(std::string_view(textKey_));
  if (it != textIndex_.end()) {
    texts_.splice(texts_.begin(), texts_, it->second);
    return &*it->second;
  }
  if (!render) return nullptr;
  TTF_Font* f = fonts_.get(font, size);
  if (f == nullptr) return nullptr;

  CachedText entry;
  entry.key = textKey_;
  SDL_Surface* s = fonts_.render(f, utf8);
  if (s != nullptr) {
    entry.width = s->w;
    entry.height = s->h;
    entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
    if (entry.texture != nullptr) {
      SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    }
    SDL_FreeSurface(s);
  } else {
    entry.height = TTF_FontHeight(f);  // empty text: no width, one line high
  }

  if (texts_.size() >= kTextCacheSize) {
    CachedText& last = texts_.back();
    textIndex_.erase(std::string_view(last.key));
    if (last.texture != nullptr) SDL_DestroyTexture(last.texture);
    texts_.pop_back();
  }
  texts_.push_front(std::move(entry));
  textIndex_.emplace(std::string_view(texts_.front().key), texts_.begin());
  return &texts_.front();
}

void SdlRenderer::drawText(std::string_view utf8, std::string_view font, float size, const eng::Affine& world,
                           eng::Color3B color, float opacity) {
  if (utf8.empty() || opacity <= 0.f) return;
  int px = std::max(1, static_cast<int>(std::lround(size)));
  CachedText* t = findText(utf8, font, px, true);
  if (t == nullptr || t->texture == nullptr) return;
  drawQuad(t->texture, 0.f, 0.f, 1.f, 1.f, world,
           eng::Size(static_cast<float>(t->width), static_cast<float>(t->height)), color, opacity);
}

eng::Size SdlRenderer::measureText(std::string_view utf8, std::string_view font, float size) {
  int px = std::max(1, static_cast<int>(std::lround(size)));
  CachedText* t = findText(utf8, font, px, true);
  if (t == nullptr) return eng::estimateTextSize(utf8, size);
  return eng::Size(static_cast<float>(t->width), static_cast<float>(t->height));
}

// --- SoftwareTarget -------------------------------------------------------------------------------

SoftwareTarget::SoftwareTarget(int width, int height, eng::Size design) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_ == nullptr) {
    eng::logf(eng::LogLevel::Error, "cannot make a %dx%d surface: %s", width, height, SDL_GetError());
    return;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (renderer_ == nullptr) {
    eng::logf(eng::LogLevel::Error, "cannot make a software renderer: %s", SDL_GetError());
    return;
  }
  eng_ = std::make_unique<SdlRenderer>(renderer_, design);
}

SoftwareTarget::~SoftwareTarget() {
  eng_.reset();  // its textures belong to renderer_
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

int SoftwareTarget::width() const { return surface_ != nullptr ? surface_->w : 0; }
int SoftwareTarget::height() const { return surface_ != nullptr ? surface_->h : 0; }

std::uint32_t SoftwareTarget::pixel(int x, int y) const {
  if (surface_ == nullptr || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
  const std::uint8_t* p = row + x * 4;  // RGBA32: bytes in R, G, B, A order
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool SoftwareTarget::savePng(const std::string& path) const {
  if (surface_ == nullptr) return false;
  return savePngAtomically(surface_, path);
}

// --- PNG ------------------------------------------------------------------------------------------

bool savePngAtomically(SDL_Surface* surface, const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    eng::logf(eng::LogLevel::Error, "cannot write %s: no temporary file in %s", path.c_str(), dir.c_str());
    return false;
  }
  // mkstemp makes the file private; a picture gets the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  bool ok = IMG_SavePNG(surface, tmp.c_str()) == 0;
  if (!ok) eng::logf(eng::LogLevel::Error, "cannot write %s: %s", path.c_str(), IMG_GetError());
  if (ok) {
    int f = open(tmp.c_str(), O_RDONLY);
    ok = f >= 0 && fsync(f) == 0;
    if (f >= 0) close(f);
    if (!ok) eng::logf(eng::LogLevel::Error, "cannot write %s: fsync failed", path.c_str());
  }
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    eng::logf(eng::LogLevel::Error, "cannot write %s: rename failed", path.c_str());
    ok = false;
  }
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d >= 0) {
    fsync(d);
    close(d);
  }
  return true;
}

}  // namespace lumo
