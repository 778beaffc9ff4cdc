#pragma once
// The pixel loops under the SDL renderer: premultiplied pictures drawn onto a buffer of 32-bit pixels (bytes
// R, G, B, A in memory order) with the blend the GL ES renderer uses (source + destination x (1 - source
// alpha)). A quad covers the pixels whose centres lie inside it; pictures are sampled bilinearly at pixel
// centres, except where one lands texel for texel, which is a straight copy. Work is clipped to the buffer
// before any sampling, and fully transparent texel runs of screen-aligned pictures are skipped.
#include <cstdint>
#include <memory>
#include <vector>

namespace lumo {

// A texel rectangle of a picture, origin top left.
struct TexelRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const TexelRect&) const = default;
};

struct CanvasPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;  // premultiplied
  bool opaque = false;            // every alpha is 255
  bool uniform = false;           // every texel is px[0]
  // Per texel row: the first column with alpha above zero and one past the last (0, 0 for an empty row).
  std::vector<std::int32_t> rowFirst, rowEnd;

  // A picture drawn scaled or turned is resampled once to its size on the screen and drawn from that copy
  // while the size holds; a size that changes every frame is drawn directly instead.
  struct Resized {
    TexelRect source;
    int width = 0, height = 0;
    bool operator==(const Resized&) const = default;
  };
  struct Copy {
    Resized size;
    std::uint64_t used = 0;  // the canvas frame it was last drawn in
    std::unique_ptr<CanvasPicture> picture;
  };
  mutable std::vector<Copy> copies;
  mutable std::vector<Copy> asked;  // sizes asked for lately, without pictures
};

// From straight RGBA rows `pitch` bytes apart.
CanvasPicture makeCanvasPicture(const std::uint8_t* straightRgba, int width, int height, int pitch);

// Tint times opacity in r, g, b; opacity in a (0..255 each).
struct Modulation {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Quad space to buffer pixels (y down): X = a x + c y + tx, Y = b x + d y + ty.
struct PixelTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

class Canvas {
 public:
  // Draws into `pixels` (not owned) from now on; `pitch` counts pixels.
  void attach(std::uint32_t* pixels, int width, int height, int pitch);
  int width() const { return width_; }
  int height() const { return height_; }

  // The clear is put off until the first draw, which may cover the whole buffer with an opaque picture and
  // make it unneeded; settle() carries out what is still put off (before the pixels are read).
  void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void settle();
  // The quad (0, 0)-(qw, qh) under `t`, showing `source` of `pic` with its bottom edge at y = 0; without a
  // picture a solid quad of the modulation's colour.
  void drawQuad(const CanvasPicture* pic, TexelRect source, const PixelTransform& t, double qw, double qh,
                Modulation mod);

 private:
  enum class Sampling { Auto, Straight, Nearest };
  void drawSampled(const CanvasPicture& pic, TexelRect source, const PixelTransform& t, double qw, double qh,
                   Modulation mod, Sampling sampling);
  // The copy of `pic` resampled to width x height, or null when it should be drawn directly.
  const CanvasPicture* resizedCopy(const CanvasPicture& pic, TexelRect source, int width, int height);

  std::uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0, pitch_ = 0;
  std::vector<std::uint32_t> scratch_;  // one row of sampled texels
  std::uint64_t frame_ = 0;  // clears so far
  bool clearPending_ = false;
  std::uint32_t clearColour_ = 0;
};

}  // namespace lumo
