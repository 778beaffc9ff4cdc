#pragma once
// The engine's renderer on OpenGL ES 2.0 (phones, desktop Mesa, WebGL through Emscripten). Only GL ES 2.0
// core calls: the host creates the context and makes it current on the thread that draws; the renderer
// draws into whatever framebuffer is bound at beginFrame.
//
// - Design space (720 x 1280 by default, origin bottom left) is stretched to the surface, x and y
//   independently (exact fit), through the viewport.
// - Pictures are uploaded once per eng::Texture id, with premultiplied alpha, and drawn with
//   (ONE, ONE_MINUS_SRC_ALPHA): the same result as straight-alpha blending, without dark fringes where
//   linear filtering meets transparent pixels. Pictures and texts up to 510 pixels a side share atlas
//   pages (2048 x 2048 by default, each picture framed by a copy of its edge pixels, so filtering at its border
//   samples as a texture of its own would); larger ones get a texture each. A picture not drawn for a
//   while is forgotten (its eng::Texture may be gone for good); when the pages are full they start anew.
// - Quads are batched: one draw call per run of quads on the same texture (there is one blend function), so
//   everything on the atlas pages draws in a few calls. Solid rectangles draw from a white texel on a page.
// - Tint and opacity ride in the vertex colour (rgb * opacity, opacity): premultiplied as well.
// - Text is rasterized once per (text, font, size) by the host's TextRasterizer, in white, and tinted per
//   draw like a picture.
// - contextLost() forgets every GL object without deleting it (the context that owned them is gone); the
//   next frame builds the program again and re-uploads each picture and text when it is next drawn. The
//   renderer keeps no copy of picture pixels: it reads eng::Texture::pixelsForDrawing() at each upload.
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/text_rasterizer.h"

namespace eng {

class Gles2Renderer : public Renderer {
 public:
  // Work of the last finished frame (or of the current one until endFrame).
  struct FrameStats {
    int drawCalls = 0;       // glDrawElements calls
    int quads = 0;           // quads drawn
    int textureUploads = 0;  // pictures uploaded (first use, or again after a lost context)
    int textUploads = 0;     // texts uploaded
  };

  // `text` (not owned, may be null: text is then measured by estimate and not drawn). No GL call is made
  // here: the context may become current only later.
  // `atlasSize` caps the side of the atlas pages (the context's limit caps it too); smaller pages suit
  // small-memory devices, and a driver that holds every page whole in main memory from its creation: the
  // memory then grows by smaller steps. The pages together hold at most `atlasTexels` texels, so their
  // number follows from the side the context allows (four pages by default); when they are all full they
  // start anew.
  explicit Gles2Renderer(TextRasterizer* text, Size design = {720.f, 1280.f}, int atlasSize = 2048,
                         std::int64_t atlasTexels = 4 * 2048 * 2048);
  ~Gles2Renderer() override;
  Gles2Renderer(const Gles2Renderer&) = delete;
  Gles2Renderer& operator=(const Gles2Renderer&) = delete;

  // The drawable's size in pixels (the viewport). Call when the surface is created or resized.
  void setSurfaceSize(int width, int height);
  int surfaceWidth() const { return surfaceW_; }
  int surfaceHeight() const { return surfaceH_; }

  void beginFrame(Color3B clear) override;
  void endFrame() override;
  void drawImage(const Texture& texture, const Rect& source, const Affine& world, Size quad, Color3B color,
                 float opacity) override;
  void fillRect(const Affine& world, Size quad, Color3B color, float opacity) override;
  void drawText(std::string_view utf8, std::string_view font, float size, const Affine& world, Color3B color,
                float opacity) override;
  Size measureText(std::string_view utf8, std::string_view font, float size) override;

  // The context that owned every GL object is gone (the app's surface was destroyed with it). Nothing is
  // deleted; all is made again on the next frame, in whatever context is current then.
  void contextLost();
  // Deletes every GL object while the context is still current (before the host destroys it).
  void releaseGl();

  // Reads the bound framebuffer (surface size) as straight RGBA8, rows from the top. Ends any open batch.
  bool readPixels(std::vector<std::uint8_t>& rgba);

  const FrameStats& lastFrame() const { return last_; }
  std::uint64_t framesDrawn() const { return frames_; }
  std::size_t cachedTextures() const { return textures_.size(); }
  std::size_t cachedTexts() const { return texts_.size(); }
  // The lifetime totals (for tests of the context-loss path).
  std::uint64_t totalTextureUploads() const { return totalUploads_; }

 private:
  // Where a picture lives on the GPU: a texture of its own, or a region of an atlas page.
  struct Placement {
    unsigned texture = 0;      // 0: not uploaded
    float ox = 0.f, oy = 0.f;  // texel offset of the picture's top-left corner
    float invW = 1.f, invH = 1.f;  // 1 / the texture's size
    bool own = false;          // its own texture (deleted with it)
  };
  struct GpuTexture {
    Placement at;
    std::uint64_t lastUsed = 0;  // frame number
  };
  struct Shelf {
    int y, height, x;
  };
  struct AtlasPage {
    unsigned texture = 0;
    std::vector<Shelf> shelves;
    int nextY = 0;
  };
  struct CachedText {
    std::string key;
    Placement at;  // not uploaded until drawn (and never for a text without pixels)
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight pixels waiting for their upload, then freed
  };
  using TextList = std::list<CachedText>;
  struct Vertex {
    float x, y;  // design space
    float u, v;
    std::uint8_t r, g, b, a;  // premultiplied tint
  };

  bool ensureGl();
  // Uploads straight RGBA pixels (premultiplied on the way) to an atlas page or a texture of their own.
  Placement place(int width, int height, const std::uint8_t* straightRgba);
  bool allocate(AtlasPage& page, int width, int height, int& x, int& y);
  void resetAtlas();
  void premultiply(int width, int height, const std::uint8_t* straight, int pad, int first, int rows);
  void upload(unsigned texture, int x, int y, int width, int height, const std::uint8_t* straight, int pad);
  GpuTexture* textureFor(const Texture& texture);
  CachedText* findText(std::string_view utf8, std::string_view font, int size);
  void makeTextKey(std::string_view utf8, std::string_view font, int size);
  void pushQuad(unsigned texture, float u0, float v0, float u1, float v1, const Affine& world, Size quad,
                Color3B color, float opacity);
  void flush();
  void sweepTextures();
  void forgetGl();

  TextRasterizer* rasterizer_;
  Size design_;
  int surfaceW_ = 720, surfaceH_ = 1280;
  std::uint64_t frames_ = 0;
  bool inFrame_ = false;

  // GL objects (0 when not made in the current context).
  unsigned program_ = 0, vbo_ = 0, ibo_ = 0;
  Placement white_;
  int atlasLimit_;
  std::int64_t atlasTexels_;
  int atlasSize_ = 2048;
  int maxPages_ = 4;  // atlasTexels_ in pages of atlasSize_
  std::vector<AtlasPage> pages_;
  int locScale_ = -1, locSampler_ = -1;
  int attrPos_ = 0, attrUv_ = 1, attrColor_ = 2;
  bool glFailed_ = false;  // the program could not be built: draw nothing, say so once

  std::vector<Vertex> vertices_;  // the open batch
  unsigned batchTexture_ = 0;
  std::unordered_map<std::uint64_t, GpuTexture> textures_;
  TextList texts_;  // most recently used first
  std::unordered_map<std::string_view, TextList::iterator> textIndex_;
  std::string textKey_;
  std::vector<std::uint8_t> scratch_;  // a band of premultiplied pixels on its way to an upload
  FrameStats current_, last_;
  std::uint64_t totalUploads_ = 0;
};

}  // namespace eng
