#pragma once
// The engine's renderer for SDL2 without GL: frames are drawn by our own pixel loops (sdl_canvas.h) into an
// off-screen surface, or into a frame buffer that an SDL renderer shows in a window; and an off-screen
// target that needs no display.
//
// Design space (720 x 1280 by default, origin bottom left, y up) is stretched to the output, x and y
// independently. Pictures are converted once per eng::Texture id (where they are decoded: on the loader's
// worker when the host decodes off the main thread); system-font text is rendered once per
// (text, font, size) in white and tinted per draw. A text only measured (a label laid out in a dialog not
// shown yet) is rendered on the loader's worker after the frame, and by its first draw if the worker has
// not got to it.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/render/renderer.h"
#include "hosts/desktop/sdl_canvas.h"
#include "hosts/desktop/ttf_text.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace lumo {

class SdlRenderer : public eng::Renderer {
 public:
  // Shows each frame through `renderer` (not owned), at its output size; SDL_ttf is initialised here if it
  // is not yet.
  explicit SdlRenderer(SDL_Renderer* renderer, eng::Size design = {720.f, 1280.f});
  // Draws into `surface` (not owned; 32 bits a pixel in SDL_PIXELFORMAT_RGBA32).
  explicit SdlRenderer(SDL_Surface* surface, eng::Size design = {720.f, 1280.f});
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void beginFrame(eng::Color3B clear) override;
  void endFrame() override;
  void drawImage(const eng::Texture& texture, const eng::Rect& source, const eng::Affine& world,
                 eng::Size quad, eng::Color3B color, float opacity) override;
  void fillRect(const eng::Affine& world, eng::Size quad, eng::Color3B color, float opacity) override;
  void drawText(std::string_view utf8, std::string_view font, float size, const eng::Affine& world,
                eng::Color3B color, float opacity) override;
  eng::Size measureText(std::string_view utf8, std::string_view font, float size) override;
  // Carries out drawing still put off (the clear), so that the pixels can be read before endFrame.
  void settle() { canvas_.settle(); }
  // Threads that draw each frame's changed pixels (one: the caller's alone); the pixels are the same.
  void setDrawThreads(int threads) { canvas_.setThreads(threads); }
  // The share of the frame's pixels the last frame drew again (the rest was left as the frame before).
  double redrawnShare() const { return canvas_.redrawnShare(); }
  // The share of the frame's pixels that started from the layer kept under a dimming.
  double keptShare() const { return canvas_.keptShare(); }

  // The form this renderer draws pictures from, made off the main thread: a host drawing with it installs
  // it (eng::installPicturePreparer) so pictures loaded in the background arrive in it.
  static eng::PicturePreparer picturePreparer();
  // Frames begun so far (the host presents only after a frame was drawn).
  std::uint64_t framesDrawn() const { return frames_; }
  // Frees every uploaded picture and rendered text.
  void clearCaches();
  std::size_t cachedTextures() const { return textures_.size(); }
  std::size_t cachedTexts() const { return texts_.size(); }
  // Whether a TrueType font was found (without one, text is measured by estimate and not drawn).
  bool hasFont();

 private:
  struct CachedTexture {
    CanvasPicture picture;
    std::uint64_t lastUsed = 0;  // frame number
  };
  struct TextAhead;
  struct CachedText {
    std::string key;
    CanvasPicture picture;      // empty for text that renders to nothing
    int width = 0, height = 0;  // box in design units
    std::uint64_t drawnIn = 0;  // the frame that last drew it (the canvas reads it until the frame is settled)
    bool made = false;          // `picture` is made (else the text was only measured)
    std::shared_ptr<TextAhead> ahead;  // its picture, made on the worker
  };
  using TextList = std::list<CachedText>;

  CachedTexture* textureFor(const eng::Texture& texture);
  // Builds textKey_ for a lookup without allocating once its capacity has grown.
  void makeTextKey(std::string_view utf8, std::string_view font, int size);
  // The text's entry, made if it is new; `draw`: with its picture (else it may be measured only).
  CachedText* findText(std::string_view utf8, std::string_view font, int size, bool draw);
  void makePicture(CachedText& text, std::string_view utf8, std::string_view font, int size);
  // Hands the pictures of texts measured since the last call to the worker.
  void sendTextsAhead();
  void drawQuad(const CanvasPicture* picture, TexelRect source, const eng::Affine& world, eng::Size quad,
                eng::Color3B color, float opacity);
  void updateScale();
  void sweepTextures();

  SDL_Renderer* renderer_ = nullptr;  // showing frames in a window, or
  SDL_Surface* surface_ = nullptr;    // drawing into this surface
  SDL_Texture* frameTexture_ = nullptr;
  bool uploadWhole_ = true;  // the frame picture does not hold the frame before (new, or an upload failed)
  int frameWidth_ = 0, frameHeight_ = 0;
  std::vector<std::uint32_t> frameBuffer_;  // the frame drawn for renderer_
  Canvas canvas_;
  eng::Size design_;
  float sx_ = 1.f, sy_ = 1.f, outH_ = 1280.f;
  std::uint64_t frames_ = 0;
  std::unordered_map<std::uint64_t, CachedTexture> textures_;
  TextList texts_;  // most recently used first
  std::unordered_map<std::string_view, TextList::iterator> textIndex_;  // views into texts_ keys
  std::string textKey_;
  std::vector<std::shared_ptr<TextAhead>> textsAhead_;  // measured, not sent to the worker yet
  TtfFonts fonts_;
};

// An off-screen RGBA surface drawn by an SdlRenderer. Works without any video subsystem.
class SoftwareTarget {
 public:
  SoftwareTarget(int width, int height, eng::Size design = {720.f, 1280.f});
  ~SoftwareTarget();
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;

  bool ok() const { return surface_ != nullptr && eng_ != nullptr; }
  SdlRenderer& renderer() { return *eng_; }
  SDL_Surface* surface() const;
  int width() const;
  int height() const;
  // Pixel at (x, y), origin top left, as 0xRRGGBBAA.
  std::uint32_t pixel(int x, int y) const;
  // Writes the surface as PNG, atomically.
  bool savePng(const std::string& path) const;

 private:
  SDL_Surface* surface_ = nullptr;
  std::unique_ptr<SdlRenderer> eng_;
};

// Writes `surface` as PNG to `path` through a temporary file beside it: write, fsync, rename over the old
// file, fsync the directory. A failure leaves any old file untouched and answers false (with a log line).
bool savePngAtomically(SDL_Surface* surface, const std::string& path);

// The TrueType file for a system font name: a ".ttf" resource when the name is one, otherwise DejaVu Sans
// (Bold when the name says so) from LUMO_FONT_DIR when set, else from the system font folders. Empty when
// there is none.
std::string findFontFile(std::string_view font);

}  // namespace lumo
