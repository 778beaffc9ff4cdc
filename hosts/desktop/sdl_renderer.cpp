/*
 * Draws pictures, plain rectangles and text on a CPU canvas, which writes either straight into an
 * SDL surface or into a frame buffer sent to the window as one texture. A frame runs from
 * beginFrame, which attaches and clears the canvas, through the draw calls to endFrame, which
 * settles the canvas before its pixels are uploaded or idle pictures are freed. Converted pictures
 * are cached by texture id, and texts in a list with the most recently used first, both dated by
 * the frame counter. Texts that were measured but not yet drawn are handed to the loader's worker,
 * and a draw that comes too early renders the text itself. SoftwareTarget wraps the surface form
 * for reading pixels back and saving PNGs.
 */
#include "hosts/desktop/sdl_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/log.h"

namespace lumo {

namespace {

// Entries held in texts_ before findText evicts from its far end.
constexpr std::size_t kTextCacheSize = 256;
// Pictures not drawn for this many frames are freed (their eng::Texture may be gone for good).
constexpr std::uint64_t kTextureIdleFrames = 1200;
// Counted in frames. Together with the idle limit, a picture goes between 1201 and 1500 frames
// after its last use, at the first sweep that finds it too old.
constexpr std::uint64_t kSweepEvery = 300;

const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                                 "/usr/local/share/fonts/"};

// Ignores case for ASCII letters only: "DejaVuSans-Bold" matches at index 11.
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

// Accepts .otf as well. The comparison is exact, so "x.OTF" or "x.Ttf" is not taken for a font
// file.
bool endsWithTtf(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext == ".ttf" || ext == ".TTF" || ext == ".otf";
}

// The canvas's form of a picture, made where the picture is decoded (see eng::Texture::takePrepared).
struct CanvasForm final : eng::PreparedPicture {
  CanvasPicture picture;
};

std::unique_ptr<eng::PreparedPicture> prepareForCanvas(const std::uint8_t* straightRgba, int width, int height) {
  auto form = std::make_unique<CanvasForm>();
  // The decoder's rows have no padding, hence a pitch of width * 4 bytes.
  form->picture = makeCanvasPicture(straightRgba, width, height, width * 4);
  return form;
}

// `utf8` in white as the canvas draws it (empty for a text that renders to nothing) and its box.
void renderText(TtfFonts& fonts, TTF_Font* font, std::string_view utf8, CanvasPicture& picture, int& width,
                int& height) {
  SDL_Surface* s = fonts.render(font, utf8);
  if (s == nullptr) {
    width = 0;
    height = TTF_FontHeight(font);  // empty text: no width, one line high
    return;
  }
  width = s->w;
  height = s->h;
  // The box is already set, so if the conversion fails the text keeps its size and the picture
  // stays as the caller passed it.
  if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {
    picture = makeCanvasPicture(static_cast<const std::uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch);
    SDL_FreeSurface(rgba);
  }
  SDL_FreeSurface(s);
}

}  // namespace

// A measured text's picture, made on the loader's worker. The renderer writes the text before handing it
// over and reads the picture only once `done`; the worker skips a text the renderer has `dropped`.
struct SdlRenderer::TextAhead {
  TextAhead(std::string_view utf8, std::string_view fontName, int px) : text(utf8), font(fontName), size(px) {}
  // Own copies, because the worker reads them after the caller's string views may be gone; const,
  // so both threads can read them without a lock.
  const std::string text, font;
  const int size;
  std::atomic<bool> done{false}, dropped{false};
  bool made = false;  // false: the worker had no font
  CanvasPicture picture;
  int width = 0, height = 0;

  void makeOnWorker() {
    // Relaxed is enough, since the flag only saves work and guards no data. `done` stays false for
    // a skipped text.
    if (dropped.load(std::memory_order_relaxed)) return;
    {
      // The worker's own faces (a face is used by one thread at a time), kept for the next texts.
      static std::mutex lock;
      // Created on first use and never deleted, so no font is closed by a static destructor at
      // exit.
      static TtfFonts* const fonts = new TtfFonts(true);
      std::lock_guard hold(lock);
      if (TTF_Font* f = fonts->get(font, size)) {
        renderText(*fonts, f, text, picture, width, height);
        made = true;
      }
    }
    // Publishes made, picture, width and height to the acquire load in makePicture, so nothing may
    // be written to them after this. It is set even when no font was found; `made` tells the two
    // apart.
    done.store(true, std::memory_order_release);
  }
};

// The same function must be passed to takePrepared in textureFor, which casts the result to
// CanvasForm.
eng::PicturePreparer SdlRenderer::picturePreparer() { return &prepareForCanvas; }

// A name with a font extension is looked up among the assets first. If that fails, or for a plain
// family name, one of two DejaVu faces is chosen by whether the name contains "bold"; an empty
// result means no file was found.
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
    // No fall through to the system folders: a set variable with the file absent gives an empty
    // path. The error_code overload reports a failed lookup as false instead of throwing.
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

SdlRenderer::SdlRenderer(SDL_Surface* surface, eng::Size design) : surface_(surface), design_(design) {
  textKey_.reserve(128);
  updateScale();
}

SdlRenderer::~SdlRenderer() {
  // Must come before the members are destroyed, as the canvas may still be reading cached
  // pictures.
  clearCaches();
  if (frameTexture_ != nullptr) SDL_DestroyTexture(frameTexture_);
}

void SdlRenderer::clearCaches() {
  canvas_.settle();  // draws of this frame read the pictures
  // Spares the worker texts it has not started. One already in progress can finish, because the
  // queued job shares ownership of it.
  for (CachedText& t : texts_)
    if (t.ahead) t.ahead->dropped.store(true, std::memory_order_relaxed);
  textsAhead_.clear();
  textures_.clear();
  // The index keys are views into the strings held by texts_, so the index is emptied first.
  textIndex_.clear();
  texts_.clear();
}

// Finds the factors from design units to output pixels: a 1280x720 design on a 1920x1080 output
// gives 1.5 both ways. The axes are scaled separately, so a different aspect ratio stretches the
// picture.
void SdlRenderer::updateScale() {
  int w = 0, h = 0;
  if (surface_ != nullptr) {
    w = surface_->w;
    h = surface_->h;
  } else if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
    w = h = 0;
  }
  // With no usable output size the design size stands in, which keeps the scale near 1 and the
  // frame buffer from being empty.
  if (w <= 0 || h <= 0) {
    w = static_cast<int>(design_.width);
    h = static_cast<int>(design_.height);
  }
  sx_ = static_cast<float>(w) / design_.width;
  sy_ = static_cast<float>(h) / design_.height;
  outH_ = static_cast<float>(h);
  frameWidth_ = w;
  frameHeight_ = h;
}

void SdlRenderer::beginFrame(eng::Color3B clear) {
  ++frames_;
  updateScale();  // the window may have been resized since the last frame
  if (surface_ != nullptr) {
    // The canvas counts its stride in 32-bit pixels, SDL in bytes: a pitch of 2560 becomes 640.
    canvas_.attach(static_cast<std::uint32_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch / 4);
  } else {
    // A resize can move the buffer, so the canvas is attached again each frame; endFrame has
    // settled it, and no earlier draw still writes to the old memory.
    frameBuffer_.resize(static_cast<std::size_t>(frameWidth_) * static_cast<std::size_t>(frameHeight_));
    canvas_.attach(frameBuffer_.data(), frameWidth_, frameHeight_, frameWidth_);
  }
  canvas_.clear(clear.r, clear.g, clear.b);
}

void SdlRenderer::endFrame() {
  // Has to come first: the sweep frees pictures that draws may read, and the upload reads the
  // pixels they write.
  canvas_.settle();
  sendTextsAhead();
  if (frames_ % kSweepEvery == 0) sweepTextures();
  // A surface target is finished here, its pixels being already in place.
  if (renderer_ == nullptr || frameBuffer_.empty()) return;
  // The frame goes to the window as one picture; the host presents it.
  int tw = 0, th = 0;
  if (frameTexture_ != nullptr) SDL_QueryTexture(frameTexture_, nullptr, nullptr, &tw, &th);
  if (frameTexture_ == nullptr || tw != frameWidth_ || th != frameHeight_) {
    if (frameTexture_ != nullptr) SDL_DestroyTexture(frameTexture_);
    frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frameWidth_,
                                      frameHeight_);
    if (frameTexture_ == nullptr) {
      eng::logf(eng::LogLevel::Error, "cannot make the frame picture: %s", SDL_GetError());
      return;
    }
    // The frame replaces what is in the window, so its alpha must not blend.
    SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
    // A new texture has no earlier frame in it, so sending just the changed rows would leave the
    // rest undefined.
    uploadWhole_ = true;
  }
  // The picture keeps the frame before: only the rows this frame wrote are sent (a whole frame costs about
  // as much as drawing one).
  int from = canvas_.changedRowsFrom(), to = canvas_.changedRowsTo();
  if (uploadWhole_) {
    from = 0;
    to = frameHeight_;
  }
  // If rows 100 up to 140 changed, the rectangle starts at y = 100 with height 40 and the data at
  // pixel 100 * frameWidth_. With no changed rows the texture is shown again as it is.
  if (from < to) {
    const SDL_Rect rows{0, from, frameWidth_, to - from};
    // A failed upload leaves the flag set. The next frame then sends all rows, since its own
    // changed range need not cover those lost here.
    uploadWhole_ = SDL_UpdateTexture(frameTexture_, &rows, frameBuffer_.data() + static_cast<std::size_t>(from) * frameWidth_,
                                     frameWidth_ * 4) != 0;
  }
  SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
}

// Called only after the canvas has settled, because erasing an entry frees the picture that queued
// draws would read.
void SdlRenderer::sweepTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frames_ - it->second.lastUsed > kTextureIdleFrames) {
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Answers null for an empty texture, for one still being prepared and for a damaged one; callers
// then draw nothing. Failures are not cached, so the next draw asks again.
SdlRenderer::CachedTexture* SdlRenderer::textureFor(const eng::Texture& texture) {
  auto it = textures_.find(texture.getId());
  if (it != textures_.end()) {
    // Marks the picture as in use, which keeps it from the sweep.
    it->second.lastUsed = frames_;
    return &it->second;
  }
  if (texture.getWidth() <= 0 || texture.getHeight() <= 0) return nullptr;
  bool pending = false;  // decoded and converted on the loader's worker: left out until a later frame
  std::unique_ptr<eng::PreparedPicture> made = texture.takePrepared(&prepareForCanvas, pending);
  if (made == nullptr) return nullptr;  // (or damaged: drawn as nothing)
  // The cast relies on prepareForCanvas, which always builds a CanvasForm.
  CachedTexture entry{std::move(static_cast<CanvasForm&>(*made).picture), frames_};
  return &textures_.emplace(texture.getId(), std::move(entry)).first->second;
}

void SdlRenderer::drawQuad(const CanvasPicture* picture, TexelRect source, const eng::Affine& world,
                           eng::Size quad, eng::Color3B color, float opacity) {
  const float op = std::clamp(opacity, 0.f, 1.f);
  auto unit = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  // The colour is premultiplied by the opacity: (255, 128, 0) at 0.5 becomes (128, 64, 0) with
  // alpha 128, as 127.5 rounds up.
  const Modulation mod{unit(color.r / 255.f * op), unit(color.g / 255.f * op), unit(color.b / 255.f * op), unit(op)};
  // Tested after rounding, so a tiny opacity such as 0.001 (0.255 of a step) also ends here.
  if (mod.a == 0) return;
  // Design space (y up) to target pixels (y down).
  const PixelTransform t{double{sx_} * world.a, -double{sy_} * world.b, double{sx_} * world.c,
                         -double{sy_} * world.d, double{sx_} * world.tx, double{outH_} - double{sy_} * world.ty};
  // The minus signs and outH_ in t turn y over: with an output 1080 high, a scale of 1.5 and ty =
  // 100, the quad's origin lands at y = 930.
  canvas_.drawQuad(picture, source, t, quad.width, quad.height, mod);
}

void SdlRenderer::drawImage(const eng::Texture& texture, const eng::Rect& source, const eng::Affine& world,
                            eng::Size quad, eng::Color3B color, float opacity) {
  // Returns before the cache lookup, so an invisible image is neither converted nor kept from the
  // sweep.
  if (opacity <= 0.f || quad.width == 0.f || quad.height == 0.f) return;
  CachedTexture* t = textureFor(texture);
  if (t == nullptr) return;
  // The source changes from origin and size to edges: x = 10 with width 20 becomes 10 to 30.
  drawQuad(&t->picture,
           TexelRect{source.origin.x, source.origin.y, source.origin.x + source.size.width,
                     source.origin.y + source.size.height},
           world, quad, color, opacity);
}

void SdlRenderer::fillRect(const eng::Affine& world, eng::Size quad, eng::Color3B color, float opacity) {
  if (opacity <= 0.f || quad.width == 0.f || quad.height == 0.f) return;
  // A null picture asks the canvas for plain colour, so the source rectangle is left empty.
  drawQuad(nullptr, TexelRect{}, world, quad, color, opacity);
}

bool SdlRenderer::hasFont() { return fonts_.get("", 24) != nullptr; }

// Builds font, size and text into one reused buffer. The separators keep size 2 with text "4x"
// apart from size 24 with text "x", which would otherwise both read "24x".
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

// Looks a text up by key and makes an entry if there is none. With `draw` false it tries to settle
// for the size and leaves the picture for later; with `draw` true the picture has been attempted
// on return. Null means no font could be opened.
SdlRenderer::CachedText* SdlRenderer::findText(std::string_view utf8, std::string_view font, int size,
                                               bool draw) {
  makeTextKey(utf8, font, size);
  auto it = textIndex_.find(std::string_view(textKey_));
  if (it != textIndex_.end()) {
    // Moves the entry to the front as most recently used. Splicing keeps list iterators valid, so
    // the index needs no update.
    texts_.splice(texts_.begin(), texts_, it->second);
    CachedText& t = *it->second;
    if (draw && !t.made) makePicture(t, utf8, font, size);
    return &t;
  }
  TTF_Font* f = fonts_.get(font, size);
  if (f == nullptr) return nullptr;

  CachedText entry;
  entry.key = textKey_;
  int w = 0, h = 0;
  if (!draw && fonts_.measure(f, utf8, w, h)) {
    // Laid out now, drawn maybe much later (or never: a dialog's labels are laid out when it is built).
    entry.width = w;
    entry.height = w > 0 ? h : TTF_FontHeight(f);
    // A text without width has nothing to render, so it counts as made and never goes to the
    // worker.
    entry.made = w == 0;
    if (!entry.made && eng::TextureCache::instance().getAsyncMode() == eng::TextureCache::AsyncMode::Worker) {
      entry.ahead = std::make_shared<TextAhead>(utf8, font, size);
      // The entry and the queue share the job, so either can let go of it first. The queue is sent
      // in endFrame.
      textsAhead_.push_back(entry.ahead);
    }
  } else {
    renderText(fonts_, f, utf8, entry.picture, entry.width, entry.height);
    entry.made = true;
  }

  if (texts_.size() >= kTextCacheSize) {
    // The least recently used goes; when this frame drew it, what the frame asked for is drawn first.
    if (texts_.back().drawnIn == frames_) canvas_.settle();
    CachedText& last = texts_.back();
    if (last.ahead) last.ahead->dropped.store(true, std::memory_order_relaxed);
    // The index key views last.key, so it must go before the entry that owns the string.
    textIndex_.erase(std::string_view(last.key));
    texts_.pop_back();
  }
  texts_.push_front(std::move(entry));
  // The key is taken from the entry in its final place in the list; a view of the local entry's
  // string would dangle after the move.
  textIndex_.emplace(std::string_view(texts_.front().key), texts_.begin());
  return &texts_.front();
}

// Takes the worker's picture if it is finished and its box equals the measured one, otherwise
// renders on this thread.
void SdlRenderer::makePicture(CachedText& text, std::string_view utf8, std::string_view font, int size) {
  std::shared_ptr<TextAhead> ahead = std::move(text.ahead);
  // Set before the outcome is known, so a text that fails to render is not tried again on each
  // draw.
  text.made = true;
  // The acquire load comes first in the chain: until `done` is seen, the worker may still be
  // writing the other fields.
  if (ahead && ahead->done.load(std::memory_order_acquire) && ahead->made && ahead->width == text.width &&
      ahead->height == text.height) {
    text.picture = std::move(ahead->picture);
    return;
  }
  if (ahead) ahead->dropped.store(true, std::memory_order_relaxed);  // the draw cannot wait for it
  int w = 0, h = 0;  // the box stays the one measured: the label was laid out with it
  if (TTF_Font* f = fonts_.get(font, size)) renderText(fonts_, f, utf8, text.picture, w, h);
}

void SdlRenderer::sendTextsAhead() {
  if (textsAhead_.empty()) return;
  std::vector<std::shared_ptr<TextAhead>> batch;
  // Leaves the member empty for the next frame, while the job owns its batch and keeps the texts
  // alive even if their cache entries are evicted.
  batch.swap(textsAhead_);
  eng::TextureCache::instance().runOnWorker([batch = std::move(batch)] {
    for (const std::shared_ptr<TextAhead>& text : batch) text->makeOnWorker();
  });
}

void SdlRenderer::drawText(std::string_view utf8, std::string_view font, float size, const eng::Affine& world,
                           eng::Color3B color, float opacity) {
  if (utf8.empty() || opacity <= 0.f) return;
  // Faces come in whole pixels: 17.5 gives 18, and 0.3 is raised from 0 to 1. measureText rounds
  // the same way, so both reach the same cache entry.
  int px = std::max(1, static_cast<int>(std::lround(size)));
  CachedText* t = findText(utf8, font, px, true);
  if (t == nullptr || t->picture.width == 0) return;
  // Tells the eviction in findText that a draw of this frame may still read the picture.
  t->drawnIn = frames_;
  drawQuad(&t->picture, TexelRect{0.f, 0.f, static_cast<float>(t->picture.width), static_cast<float>(t->picture.height)},
           world, eng::Size(static_cast<float>(t->width), static_cast<float>(t->height)), color, opacity);
}

eng::Size SdlRenderer::measureText(std::string_view utf8, std::string_view font, float size) {
  int px = std::max(1, static_cast<int>(std::lround(size)));
  CachedText* t = findText(utf8, font, px, false);
  // Without a font, layout still gets an estimate, made from the unrounded size.
  if (t == nullptr) return eng::estimateTextSize(utf8, size);
  return eng::Size(static_cast<float>(t->width), static_cast<float>(t->height));
}

// --- SoftwareTarget -------------------------------------------------------------------------------

SoftwareTarget::SoftwareTarget(int width, int height, eng::Size design) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  // On failure both members stay null, and the methods below answer with zero, null or false.
  if (surface_ == nullptr) {
    eng::logf(eng::LogLevel::Error, "cannot make a %dx%d surface: %s", width, height, SDL_GetError());
    return;
  }
  eng_ = std::make_unique<SdlRenderer>(surface_, design);
}

SoftwareTarget::~SoftwareTarget() {
  eng_.reset();  // it draws into surface_
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

int SoftwareTarget::width() const { return surface_ != nullptr ? surface_->w : 0; }
int SoftwareTarget::height() const { return surface_ != nullptr ? surface_->h : 0; }

SDL_Surface* SoftwareTarget::surface() const {
  // Finishes pending draws so that the caller reads complete pixels.
  if (eng_ != nullptr) eng_->settle();
  return surface_;
}

// Packs the pixel as 0xRRGGBBAA: red 255, green 128, blue 0, alpha 255 gives 0xFF8000FF. Outside
// the surface the answer is 0, the same as for a transparent black pixel.
std::uint32_t SoftwareTarget::pixel(int x, int y) const {
  if (eng_ != nullptr) eng_->settle();
  if (surface_ == nullptr || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
  const std::uint8_t* p = row + x * 4;  // RGBA32: bytes in R, G, B, A order
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool SoftwareTarget::savePng(const std::string& path) const {
  if (surface_ == nullptr) return false;
  // Goes through surface(), which settles the canvas before encoding.
  return savePngAtomically(surface(), path);
}

// --- PNG ------------------------------------------------------------------------------------------

bool savePngAtomically(SDL_Surface* surface, const std::string& path) {
  if (surface == nullptr) return false;
  // The encoder takes RGBA rows without padding.
  SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32 && surface->pitch == surface->w * 4
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  std::vector<std::uint8_t> bytes;
  // The pitch is checked again because a converted copy could have padded rows, which the encoder
  // would read as pixels.
  const bool encoded = rgba != nullptr && rgba->pitch == rgba->w * 4 &&
                       eng::encodePng(rgba->w, rgba->h, static_cast<const std::uint8_t*>(rgba->pixels), bytes);
  // Frees only the copy made here; the caller's surface stays the caller's.
  if (rgba != nullptr && rgba != surface) SDL_FreeSurface(rgba);
  if (!encoded) {
    eng::logf(eng::LogLevel::Error, "cannot write %s: the picture cannot be encoded", path.c_str());
    return false;
  }
  std::string why;
  if (!eng::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                &why)) {
    eng::logf(eng::LogLevel::Error, "cannot write %s: %s", path.c_str(), why.c_str());
    return false;
  }
  return true;
}

}  // namespace lumo
