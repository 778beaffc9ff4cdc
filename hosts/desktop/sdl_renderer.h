#pragma once
// The engine's renderer on SDL2's 2D renderer, and an off-screen target that needs no display.
//
// Design space (720 x 1280 by default, origin bottom left, y up) is stretched to the output of the SDL
// renderer, x and y independently. Pictures are uploaded once per eng::Texture id; system-font text is
// rendered once per (text, font, size) in white and tinted per draw through the vertex colours.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"
#include "hosts/desktop/ttf_text.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace lumo {

class SdlRenderer : public eng::Renderer {
 public:
  // Draws with `renderer` (not owned); SDL_ttf is initialised here if it is not yet.
  explicit SdlRenderer(SDL_Renderer* renderer, eng::Size design = {720.f, 1280.f});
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

  SDL_Renderer* sdl() const { return renderer_; }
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
    SDL_Texture* texture = nullptr;
    std::uint64_t lastUsed = 0;  // frame number
    bool opaque = false;         // every pixel has alpha 255
    bool blending = true;        // the blend mode now set on the texture
  };
  struct CachedText {
    std::string key;
    SDL_Texture* texture = nullptr;  // null for text that renders to nothing
    int width = 0, height = 0;       // box in design units
  };
  using TextList = std::list<CachedText>;

  CachedTexture* textureFor(const eng::Texture& texture);
  // Builds textKey_ for a lookup without allocating once its capacity has grown.
  void makeTextKey(std::string_view utf8, std::string_view font, int size);
  CachedText* findText(std::string_view utf8, std::string_view font, int size, bool render);
  void drawQuad(SDL_Texture* texture, float u0, float v0, float u1, float v1, const eng::Affine& world,
                eng::Size quad, eng::Color3B color, float opacity);
  void updateScale();
  void sweepTextures();

  SDL_Renderer* renderer_;
  eng::Size design_;
  float sx_ = 1.f, sy_ = 1.f, outH_ = 1280.f;
  std::uint64_t frames_ = 0;
  std::unordered_map<std::uint64_t, CachedTexture> textures_;
  TextList texts_;  // most recently used first
  std::unordered_map<std::string_view, TextList::iterator> textIndex_;  // views into texts_ keys
  std::string textKey_;
  TtfFonts fonts_;
};

// An off-screen RGBA surface with a software SDL renderer on it. Works without any video subsystem.
class SoftwareTarget {
 public:
  SoftwareTarget(int width, int height, eng::Size design = {720.f, 1280.f});
  ~SoftwareTarget();
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;

  bool ok() const { return surface_ != nullptr && renderer_ != nullptr; }
  SdlRenderer& renderer() { return *eng_; }
  SDL_Surface* surface() const { return surface_; }
  int width() const;
  int height() const;
  // Pixel at (x, y), origin top left, as 0xRRGGBBAA.
  std::uint32_t pixel(int x, int y) const;
  // Writes the surface as PNG, atomically.
  bool savePng(const std::string& path) const;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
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
