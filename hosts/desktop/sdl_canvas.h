#pragma once
// The pixel loops under the SDL renderer: premultiplied pictures drawn onto a buffer of 32-bit pixels (bytes
// R, G, B, A in memory order) with the blend the GL ES renderer uses (source + destination x (1 - source
// alpha)). A quad covers the pixels whose centres lie inside it; pictures are sampled bilinearly at pixel
// centres, except where one lands texel for texel, which is a straight copy. Work is clipped to the buffer
// before any sampling, and fully transparent texel runs of screen-aligned pictures are skipped.
//
// A frame's draws are kept until the frame is settled and then drawn only where the frame differs from the
// one already in the buffer: the buffer is cut into tiles, each tile keeps a hash of every draw that reaches
// it (in order), and only tiles whose hash changed are drawn again, each draw clipped to them. A clipped draw
// gives the very pixels the whole draw gives there.
//
// The changed tiles are drawn a row of tiles at a time, each row by one thread, which applies every draw
// that reaches the row in the frame's order; so a canvas drawing with several threads leaves the very
// pixels one thread leaves.
//
// What a frame draws up to its last draw over the whole buffer after the first (a dimming layer under a
// dialog) is kept in a second buffer, tile by tile with the hash of those draws; a changed tile whose draws
// up to there are those kept starts from the kept pixels and draws only what lies above. A tile is kept once
// its draws up to there were the same two frames running, so a dimming that fades in costs nothing extra.
#include <algorithm>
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
  std::uint64_t id = 0;  // names the pixels for a frame's tile hashes; a new picture gets a new id
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;  // premultiplied
  bool opaque = false;            // every alpha is 255
  bool uniform = false;           // every texel is px[0]
  // Per texel row: the first column with alpha above zero and one past the last (0, 0 for an empty row).
  std::vector<std::int32_t> rowFirst, rowEnd;
  // Per texel row: the longest run of opaque texels (first, one past the last).
  std::vector<std::int32_t> solidFirst, solidEnd;
  int solidWidest = 0;  // the longest of them
  // Per texel row: the longest runs of fully transparent texels between texels that show (up to kHoles,
  // each at least kHoleMin long, in order; unused ones 0, 0), which a texel-for-texel draw passes over.
  static constexpr int kHoles = 3, kHoleMin = 32;
  std::vector<std::int32_t> holes;  // first and one past the last, kHoles pairs a row
  // How far from the middle the farthest texel that shows reaches (texels).
  double reach = 0;
  // Over blocks of kBlock x kBlock texels, for each block corner: how many blocks above and left of it have
  // a texel that shows ((width / kBlock + 1) x (height / kBlock + 1), rounded up), so that a frame's tiles
  // where a draw shows nothing need not change with it. Empty: not known, shows everywhere.
  static constexpr int kBlock = 8;
  std::vector<std::int32_t> showing;
  // Whether some block shows nothing (the last sum counts the blocks that show something).
  bool clearSomewhere() const {
    if (showing.empty()) return false;
    const auto stride = static_cast<std::size_t>((width + kBlock - 1) / kBlock + 1);
    return static_cast<std::size_t>(showing.back()) < (stride - 1) * (showing.size() / stride - 1);
  }
  // Whether nothing of texels [u0, u1] x [v0, v1] (inside the picture) shows.
  bool clearIn(int u0, int v0, int u1, int v1) const {
    if (showing.empty()) return false;
    const int stride = (width + kBlock - 1) / kBlock + 1;
    const int b0 = u0 / kBlock, b1 = u1 / kBlock + 1, r0 = v0 / kBlock, r1 = v1 / kBlock + 1;
    const auto at = [&](int r, int b) { return showing[static_cast<std::size_t>(r) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(b)]; };
    return at(r1, b1) - at(r0, b1) - at(r1, b0) + at(r0, b0) == 0;
  }

  // A picture drawn scaled or turned is resampled once to its size on the screen and drawn from that copy
  // while the size holds; a size that changes every frame is drawn directly instead.
  struct Resized {
    TexelRect source;
    int width = 0, height = 0;
    bool operator==(const Resized&) const = default;
  };
  struct Copy {
    Resized size;
    std::uint64_t used = 0;  // the canvas frame it was last drawn in (not replaced within that frame)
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
  // Draws a frame's changed tiles with `threads` threads: the caller's and threads - 1 started here, which
  // wait between frames until the canvas goes. One thread draws on the caller's alone.
  explicit Canvas(int threads = 1);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // The number of drawing threads from the next settle on (at least one).
  void setThreads(int threads);
  int threads() const { return static_cast<int>(lanes_.size()); }
  // The threads worth drawing a window's frames with: the cores this process may run on, at most four.
  static int threadsForThisMachine();

  // Draws into `pixels` (not owned) from now on; `pitch` counts pixels. Another buffer than the last one
  // is drawn whole at its next frame.
  void attach(std::uint32_t* pixels, int width, int height, int pitch);
  int width() const { return width_; }
  int height() const { return height_; }

  // Starts a frame cleared to this colour (settling the frame before, if it is not yet).
  void clear(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Draws what the frame has asked for so far (before the pixels are read); later draws of the same frame
  // are drawn at once.
  void settle();
  // The buffer was changed from outside: the next frame is drawn whole.
  void invalidate() { valid_ = false; }
  // The quad (0, 0)-(qw, qh) under `t`, showing `source` of `pic` with its bottom edge at y = 0; without a
  // picture a solid quad of the modulation's colour. `pic` must live until the frame is settled.
  void drawQuad(const CanvasPicture* pic, TexelRect source, const PixelTransform& t, double qw, double qh,
                Modulation mod);
  // The share of the buffer's pixels that the last settle drew again (0..1), and of those it started from the
  // kept layer.
  double redrawnShare() const { return redrawnShare_; }
  double keptShare() const { return keptShare_; }
  // The rows [first, last) of the buffer that this frame has written so far (first == last: none), for a
  // host that passes the frame on and can send only what changed.
  int changedRowsFrom() const { return changedFrom_; }
  int changedRowsTo() const { return changedTo_; }

 private:
  enum class Sampling { Auto, Straight, Nearest };
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels [x0, x1) x [y0, y1)
  };
  struct Draw {
    const CanvasPicture* pic;  // null for a solid quad
    TexelRect source;
    PixelTransform t;
    double qw, qh;
    Modulation mod;
    Sampling sampling;
    Box box;  // the pixels it may touch
  };
  // Where a changed tile starts from: the draws from its first, the kept pixels, the draws from its first
  // with the pixels kept once the layer's draws are in, or the buffer as it is (the frame before ended where
  // this one's layer is still to come: a dimming or a warning frame that appears).
  enum class Start : std::uint8_t { Draws, Kept, Keep, Buffer };
  struct Region {
    Box box;
    std::size_t first;  // the first draw that shows there (an opaque one hides those before it)
    Start start = Start::Draws;
  };
  // The pixels drawn into.
  struct Surface {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
  };
  // What one drawing thread works with besides the pixels.
  struct Lane {
    Box clip;                            // where drawSampled may write
    std::vector<std::uint32_t> scratch;  // one row of sampled texels
    // A screen-aligned bilinear draw: each pixel's first texel column (from the first the draw reads) and
    // its weights, and a row of the two texel rows mixed.
    std::vector<std::int32_t> columnIndex;
    std::vector<std::uint16_t> columnWeights;
    std::vector<std::uint16_t> columnFractions;  // the same weights, one f a pixel
    std::vector<std::uint32_t> mixed;
    std::vector<Region> runs;  // the changed tiles of the row of tiles being drawn
    std::vector<std::size_t> firsts;  // per tile of that row: the last draw that hides it (0: none)
    long long kept = 0;        // pixels started from the kept layer in this settle
  };
  class Pool;
  static constexpr int kTile = 32;
  // Fewer pixels than this to draw are not worth waking the other threads for.
  static constexpr int kPoolFrom = 16 * kTile * kTile;
  // Draws reaching fewer tiles than this are not worth looking for tiles they leave unchanged.
  static constexpr int kClearFrom = 4;

  void run(const Draw& d, Lane& lane) const;
  static void drawSampled(const Surface& to, Lane& lane, const CanvasPicture& pic, TexelRect source,
                          const PixelTransform& t, double qw, double qh, Modulation mod, Sampling sampling);
  // Draws the frame's changed tiles in row of tiles `band` (an index into bands_).
  void drawBand(std::size_t band, Lane& lane) const;
  // The copy of `pic` resampled to width x height, or null when it should be drawn directly.
  const CanvasPicture* resizedCopy(const CanvasPicture& pic, TexelRect source, int width, int height);
  // The draws that may hide a tile, the rows of tiles with changed tiles and their pixels.
  void collectDirty();
  bool changedTile(int tx, int ty) const {
    const auto i = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX_) + static_cast<std::size_t>(tx);
    return !valid_ || tiles_[i] != previous_[i];
  }
  // Whether `d` leaves nothing of what is beneath it in `tile` (opaque texels drawn texel for texel, or an
  // opaque fill, over all of the tile).
  bool hides(const Draw& d, const Box& tile) const;

  std::uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0, pitch_ = 0;
  std::vector<Lane> lanes_;     // the caller's first
  std::unique_ptr<Pool> pool_;  // the other threads, with more than one lane
  std::uint64_t frame_ = 0;  // clears so far
  bool settled_ = true;      // the frame's draws so far are in the buffer
  bool valid_ = false;       // the buffer holds the frame whose tile hashes are in previous_
  bool firstCovers_ = false;  // the frame's first draw hides the whole clear
  std::uint32_t clearColour_ = 0;
  int tilesX_ = 0, tilesY_ = 0;
  std::vector<std::uint64_t> tiles_, previous_;  // per tile: hash of the draws reaching it, this frame / the last
  std::vector<Draw> draws_;                      // this frame's, until settled
  std::vector<int> bands_;  // the rows of tiles with changed tiles
  std::vector<std::int32_t> clearColumns_;  // per column of tiles a draw reaches: the texel columns it may read
  long long redrawn_ = 0;    // the pixels of their changed tiles
  std::vector<std::size_t> hiders_;  // draws that may hide what is beneath them
  double redrawnShare_ = 0.0, keptShare_ = 0.0;
  // The kept layer: the draw it ends with this frame (-1: none), the tile hashes at that draw this frame and
  // the last (when that frame had a layer), the kept pixels (pitch width_) and per tile the hash they hold.
  std::ptrdiff_t layerEnd_ = -1;
  std::vector<std::uint64_t> layerTiles_, layerTilesBefore_;
  std::vector<std::uint64_t> underTiles_;  // the tile hashes before the draw the layer ends with
  bool layerBefore_ = false;
  // (Written while the changed tiles are drawn, by the thread drawing each tile.)
  // Made with the buffer's size and left unfilled: a tile's pixels are read only after they were kept, and
  // the pages are touched only as tiles are kept (no frame makes or clears 3.7 MB at once).
  mutable std::unique_ptr<std::uint32_t[]> kept_;
  std::size_t keptSize_ = 0;
  mutable std::vector<std::uint64_t> keptTiles_;
  mutable std::vector<std::uint8_t> keptHeld_;
  static void copyRows(std::uint32_t* to, int toPitch, const std::uint32_t* from, int fromPitch, const Box& box);
  int changedFrom_ = 0, changedTo_ = 0;  // rows written this frame
  void rowsChanged(int from, int to) {
    if (from >= to) return;
    if (changedFrom_ >= changedTo_) {
      changedFrom_ = from;
      changedTo_ = to;
    } else {
      changedFrom_ = std::min(changedFrom_, from);
      changedTo_ = std::max(changedTo_, to);
    }
  }
};

}  // namespace lumo
