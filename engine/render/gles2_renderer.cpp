/*
 * Draws pictures, text and plain rectangles as textured quads through OpenGL ES 2. Between
 * beginFrame and endFrame, each draw call finds or uploads its texture and adds four vertices to
 * an open batch, which is drawn when the texture changes, the batch is full or the frame ends.
 * Small pictures and texts share atlas pages, larger ones get a texture of their own. The caches
 * hold GL names, so they must be emptied whenever the context goes. Code that uploads to, deletes
 * or rebinds textures has to flush the batch first, since waiting quads still refer to them.
 */
#include "engine/render/gles2_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/assets/texture.h"
#include "engine/platform/log.h"

namespace eng {

namespace {

constexpr std::size_t kMaxQuads = 1024;  // per draw call; 4096 vertices fit 16-bit indices
// Counts texts, not bytes; beyond it the least recently used text is dropped.
constexpr std::size_t kTextCacheSize = 256;
// As the software renderer: pictures not drawn for this many frames are freed.
constexpr std::uint64_t kTextureIdleFrames = 1200;
// In frames. With the idle limit above, an unused picture is freed at the first sweep after its
// 1200 frames have passed, so up to 300 frames late.
constexpr std::uint64_t kSweepEvery = 300;
constexpr int kAtlasMaxSide = 512;  // with the frame of edge pixels
// Pixels are premultiplied and uploaded a band of rows at a time, so an upload of a whole-screen picture
// does not hold a second whole copy of it.
constexpr std::size_t kUploadBandBytes = 128 * 1024;

// highp where the fragment stage has it: mediump (10 bits) cannot address single texels of a large atlas.
const char* const kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_scale;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_Position = vec4(a_pos * u_scale - 1.0, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

// Texel and vertex colour are both premultiplied by their alpha, so their plain product is
// premultiplied as well, as the blend function in beginFrame expects.
const char* const kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_tex, v_uv) * v_color;
}
)";

// Whether the shader compiled or the program linked; otherwise the driver's reason goes to the log.
bool succeeded(GLuint object, bool isProgram) {
  GLint ok = GL_FALSE;
  if (isProgram) glGetProgramiv(object, GL_LINK_STATUS, &ok);
  else glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  char info[512] = {};
  if (isProgram) glGetProgramInfoLog(object, sizeof info, nullptr, info);
  else glGetShaderInfoLog(object, sizeof info, nullptr, info);
  logf(LogLevel::Error, "GL ES: %s: %s", isProgram ? "program does not link" : "shader does not compile", info);
  return false;
}

GLuint compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  if (shader == 0) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  if (!succeeded(shader, false)) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Maps 0..1 to 0..255, rounded to nearest and clamped: 0.5 gives 127.5, stored as 128.
std::uint8_t unit(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

}  // namespace

// Makes no GL calls, so a renderer can be built before a context exists; ensureGl does that work
// at the first frame that has one.
Gles2Renderer::Gles2Renderer(TextRasterizer* text, Size design, int atlasSize, std::int64_t atlasTexels)
    : rasterizer_(text), design_(design), atlasLimit_(std::max(64, atlasSize)), atlasTexels_(atlasTexels) {
  vertices_.reserve(kMaxQuads * 4);
  textKey_.reserve(128);
}

Gles2Renderer::~Gles2Renderer() = default;  // GL objects die with their context, or by releaseGl()

void Gles2Renderer::setSurfaceSize(int width, int height) {
  if (width > 0 && height > 0) {
    surfaceW_ = width;
    surfaceH_ = height;
  }
}

// Builds the program, the buffers and the atlas limits once per context. Answers false when this
// frame cannot be drawn, and beginFrame then leaves inFrame_ false, which turns the draw calls
// into no-ops.
bool Gles2Renderer::ensureGl() {
  if (program_ != 0) return true;
  if (glFailed_) return false;
  // No context is current yet (the app's surface is not there): skip the frame, try again at the next.
  if (glGetString(GL_VERSION) == nullptr) return false;
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  GLuint program = (vs != 0 && fs != 0) ? glCreateProgram() : 0;
  if (program != 0) {
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at the next link, so they are bound before
    // glLinkProgram.
    glBindAttribLocation(program, static_cast<GLuint>(attrPos_), "a_pos");
    glBindAttribLocation(program, static_cast<GLuint>(attrUv_), "a_uv");
    glBindAttribLocation(program, static_cast<GLuint>(attrColor_), "a_color");
    glLinkProgram(program);
    if (!succeeded(program, true)) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  // The linked program keeps what it needs; GL frees attached shaders together with it.
  if (vs != 0) glDeleteShader(vs);
  if (fs != 0) glDeleteShader(fs);
  if (program == 0) {
    // Stops a compile and a log line at every frame; forgetGl clears it, so a new context gets a
    // new try.
    glFailed_ = true;
    logf(LogLevel::Error, "GL ES: no drawing program: nothing is drawn");
    return false;
  }
  program_ = program;
  locScale_ = glGetUniformLocation(program_, "u_scale");
  locSampler_ = glGetUniformLocation(program_, "u_tex");

  // Every batch uses the same corner order, so one index buffer serves them all.
  std::vector<GLushort> indices;
  indices.reserve(kMaxQuads * 6);
  for (std::size_t q = 0; q < kMaxQuads; ++q) {
    // Two triangles per quad: quad 1 starts at vertex 4 and uses 4, 5, 6 and 4, 6, 7. The highest
    // index is 4095.
    const auto b = static_cast<GLushort>(q * 4);
    indices.insert(indices.end(), {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 2), b,
                                   static_cast<GLushort>(b + 2), static_cast<GLushort>(b + 3)});
  }
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
               indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Room for one full batch; pushQuad flushes before a batch can outgrow it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(Vertex)), nullptr,
               GL_STREAM_DRAW);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The driver's limit can make the pages smaller than the caller asked for.
  atlasSize_ = std::min(atlasLimit_, std::max(64, static_cast<int>(maxSize)));
  const std::int64_t pageTexels = static_cast<std::int64_t>(atlasSize_) * atlasSize_;
  // The texel budget becomes a page count, at least one: with pages of 1024 x 1024, a budget of
  // 4194304 texels allows 4.
  maxPages_ = static_cast<int>(std::max<std::int64_t>(1, atlasTexels_ / pageTexels));
  return true;
}

namespace {

GLuint newTexture(int width, int height, const void* pixels) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Non-power-of-two sizes are core in GL ES 2 with clamping and no mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return id;
}

}  // namespace

// Rows [first, first + rows) of the premultiplied picture framed by `pad` copies of its edge pixels on
// every side, into scratch_.
void Gles2Renderer::premultiply(int width, int height, const std::uint8_t* straight, int pad, int first, int rows) {
  const int pw = width + 2 * pad;
  scratch_.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(rows) * 4);
  for (int y = 0; y < rows; ++y) {
    // Rows and columns that fall in the frame are clamped to the nearest edge pixel. With pad 1,
    // output row 0 gives -1, so it copies source row 0.
    const int sy = std::clamp(first + y - pad, 0, height - 1);
    for (int x = 0; x < pw; ++x) {
      const int sx = std::clamp(x - pad, 0, width - 1);
      const std::uint8_t* in = straight + (static_cast<std::size_t>(sy) * width + sx) * 4;
      std::uint8_t* out = scratch_.data() + (static_cast<std::size_t>(y) * pw + x) * 4;
      const unsigned a = in[3];
      // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
      out[0] = static_cast<std::uint8_t>((in[0] * a + 127) / 255);
      out[1] = static_cast<std::uint8_t>((in[1] * a + 127) / 255);
      out[2] = static_cast<std::uint8_t>((in[2] * a + 127) / 255);
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
}

// The framed, premultiplied picture into `texture` with its top-left corner at (x, y), band by band.
void Gles2Renderer::upload(unsigned texture, int x, int y, int width, int height, const std::uint8_t* straight,
                           int pad) {
  const int pw = width + 2 * pad, ph = height + 2 * pad;
  // At least one row, however wide the picture. A row of 2048 pixels takes 8192 bytes, so a band
  // holds 16 rows.
  const int band = std::max(1, static_cast<int>(kUploadBandBytes / (static_cast<std::size_t>(pw) * 4)));
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int first = 0; first < ph; first += band) {
    const int rows = std::min(band, ph - first);
    premultiply(width, height, straight, pad, first, rows);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + first, pw, rows, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
  }
}

// Shelves: a picture goes on the first shelf it fits (not much lower than the shelf), else on a new one.
bool Gles2Renderer::allocate(AtlasPage& page, int width, int height, int& x, int& y) {
  for (Shelf& shelf : page.shelves) {
    // The picture must fill at least three quarters of the shelf's height, which limits the space
    // lost above it: a shelf of 40 takes heights 30 to 40.
    if (height <= shelf.height && height * 4 >= shelf.height * 3 && shelf.x + width <= atlasSize_) {
      x = shelf.x;
      y = shelf.y;
      shelf.x += width;
      return true;
    }
  }
  if (page.nextY + height > atlasSize_ || width > atlasSize_) return false;
  page.shelves.push_back(Shelf{page.nextY, height, width});
  x = 0;
  y = page.nextY;
  page.nextY += height;
  return true;
}

// Uploads a straight-alpha picture and answers where it lies. May start the atlas anew, so callers
// must not keep pointers or iterators to entries on the pages across this call.
Gles2Renderer::Placement Gles2Renderer::place(int width, int height, const std::uint8_t* straight) {
  flush();  // the binding changes under the open batch
  batchTexture_ = 0;
  Placement at;
  const int pw = width + 2, ph = height + 2;
  // Sizes here include the one-pixel frame on each side, so with pages of 512 or more a picture of
  // up to 510 x 510 goes on a page.
  if (pw > std::min(kAtlasMaxSide, atlasSize_) || ph > std::min(kAtlasMaxSide, atlasSize_)) {
    at.texture = newTexture(width, height, nullptr);
    // No frame is needed here: clamping to the edge does its work at the border of a texture of
    // its own.
    upload(at.texture, 0, 0, width, height, straight, 0);
    at.invW = 1.f / static_cast<float>(width);
    at.invH = 1.f / static_cast<float>(height);
    at.own = true;
    return at;
  }
  int x = 0, y = 0;
  AtlasPage* page = nullptr;
  for (AtlasPage& p : pages_) {
    if (allocate(p, pw, ph, x, y)) {
      page = &p;
      break;
    }
  }
  if (page == nullptr) {
    // The old pages are dropped together, since a shelf cannot give back a single region.
    if (pages_.size() >= static_cast<std::size_t>(maxPages_)) resetAtlas();
    pages_.push_back(AtlasPage{newTexture(atlasSize_, atlasSize_, nullptr), {}, 0});
    page = &pages_.back();
    // Cannot fail: the page is empty and both sides were checked against atlasSize_ above.
    allocate(*page, pw, ph, x, y);
  }
  upload(page->texture, x, y, width, height, straight, 1);
  at.texture = page->texture;
  // Skips the frame, so the offset names the picture's own first texel. The frame keeps linear
  // filtering at the edges from mixing in a neighbour.
  at.ox = static_cast<float>(x + 1);
  at.oy = static_cast<float>(y + 1);
  at.invW = at.invH = 1.f / static_cast<float>(atlasSize_);
  return at;
}

// Every page is full: all that lives on them is forgotten and uploaded again when next drawn.
void Gles2Renderer::resetAtlas() {
  flush();
  for (AtlasPage& p : pages_) glDeleteTextures(1, &p.texture);
  pages_.clear();
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Entries with their own texture do not live on the pages and stay valid.
    it = it->second.at.own ? std::next(it) : textures_.erase(it);
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    // Texts not yet uploaded have texture 0 and still hold their pixels, so they stay. drawText
    // relies on this for the entry it is placing.
    if (it->at.texture != 0 && !it->at.own) {
      // The index key is a view into the entry's string, so it must go before the entry does.
      textIndex_.erase(std::string_view(it->key));
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  white_ = Placement{};
  batchTexture_ = 0;
}

// Sets the GL state that drawing relies on again at each frame, so changes made to it between
// frames do no harm.
void Gles2Renderer::beginFrame(Color3B clear) {
  ++frames_;
  current_ = FrameStats{};
  inFrame_ = ensureGl();
  if (!inFrame_) return;
  glViewport(0, 0, surfaceW_, surfaceH_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear.r / 255.f, clear.g / 255.f, clear.b / 255.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  // For premultiplied colours: the source is added as it is, and only what lies behind is dimmed
  // by its alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  // Design units to clip space: 0 becomes -1 and the full design width becomes 2 - 1 = 1. y grows
  // upwards.
  glUniform2f(locScale_, 2.f / design_.width, 2.f / design_.height);
  glUniform1i(locSampler_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(static_cast<GLuint>(attrPos_));
  glEnableVertexAttribArray(static_cast<GLuint>(attrUv_));
  glEnableVertexAttribArray(static_cast<GLuint>(attrColor_));
  glVertexAttribPointer(static_cast<GLuint>(attrPos_), 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, x)));
  glVertexAttribPointer(static_cast<GLuint>(attrUv_), 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, u)));
  glVertexAttribPointer(static_cast<GLuint>(attrColor_), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, r)));
  vertices_.clear();
  batchTexture_ = 0;
}

void Gles2Renderer::endFrame() {
  if (inFrame_) flush();
  inFrame_ = false;
  last_ = current_;
  // Runs after the flush, so no waiting quad can use a texture that the sweep deletes.
  if (frames_ % kSweepEvery == 0) sweepTextures();
}

// Draws the waiting quads with one call. batchTexture_ stays as it is, so more quads of the same
// texture can follow.
void Gles2Renderer::flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                  vertices_.data());
  const auto quads = static_cast<GLsizei>(vertices_.size() / 4);
  glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
  ++current_.drawCalls;
  current_.quads += quads;
  vertices_.clear();
}

void Gles2Renderer::pushQuad(unsigned texture, float u0, float v0, float u1, float v1, const Affine& world,
                             Size quad, Color3B color, float opacity) {
  if (!inFrame_ || texture == 0) return;
  const float op = std::clamp(opacity, 0.f, 1.f);
  if (op <= 0.f) return;
  // Quads are drawn in the order they were pushed, so a change of texture must end the batch even
  // if the earlier texture comes back later.
  if (texture != batchTexture_ || vertices_.size() >= kMaxQuads * 4) {
    flush();
    batchTexture_ = texture;
  }
  // Opacity is multiplied into the colour too, as premultiplied blending needs: white at 0.5
  // becomes 128, 128, 128, 128.
  const std::uint8_t r = unit(color.r / 255.f * op), g = unit(color.g / 255.f * op),
                     b = unit(color.b / 255.f * op), a = unit(op);
  // Node-space corners counter-clockwise from the lower left; v grows downwards in the picture.
  const Vec2 corners[4] = {{0.f, 0.f}, {quad.width, 0.f}, {quad.width, quad.height}, {0.f, quad.height}};
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v1, v1, v0, v0};
  for (int i = 0; i < 4; ++i) {
    const Vec2 p = world.apply(corners[i]);
    vertices_.push_back(Vertex{p.x, p.y, us[i], vs[i], r, g, b, a});
  }
}

// Answers the cached upload or makes one now; null means the picture is left out of this frame,
// and the next draw tries again.
Gles2Renderer::GpuTexture* Gles2Renderer::textureFor(const Texture& texture) {
  auto it = textures_.find(texture.getId());
  if (it != textures_.end()) {
    it->second.lastUsed = frames_;
    return &it->second;
  }
  const int w = texture.getWidth(), h = texture.getHeight();
  const std::vector<std::uint8_t>* decoded = texture.pixelsForDrawing();  // null: still decoding, a later frame
  if (decoded == nullptr) return nullptr;
  const std::vector<std::uint8_t>& px = *decoded;
  // A buffer shorter than its stated size would be read past its end during the upload.
  if (w <= 0 || h <= 0 || px.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
    return nullptr;
  }
  // A copy, because the entry is added only afterwards: place may erase others from textures_ on
  // its way.
  const Placement at = place(w, h, px.data());
  if (at.texture == 0) {
    logf(LogLevel::Error, "GL ES: cannot upload picture %s", texture.getPath().c_str());
    return nullptr;
  }
  texture.releasePixels();  // the GPU holds it now; a picture that can decode again drops its CPU copy
  ++current_.textureUploads;
  ++totalUploads_;
  return &textures_.emplace(texture.getId(), GpuTexture{at, frames_}).first->second;
}

void Gles2Renderer::drawImage(const Texture& texture, const Rect& source, const Affine& world, Size quad,
                              Color3B color, float opacity) {
  if (!inFrame_ || opacity <= 0.f || quad.width == 0.f || quad.height == 0.f) return;
  GpuTexture* t = textureFor(texture);
  if (t == nullptr) return;
  const Placement& at = t->at;
  // Source pixels become texture coordinates: with ox 11, an origin of 5 and a page of 1024, u0 is
  // 16 / 1024.
  pushQuad(at.texture, (at.ox + source.origin.x) * at.invW, (at.oy + source.origin.y) * at.invH,
           (at.ox + source.origin.x + source.size.width) * at.invW,
           (at.oy + source.origin.y + source.size.height) * at.invH, world, quad, color, opacity);
}

void Gles2Renderer::fillRect(const Affine& world, Size quad, Color3B color, float opacity) {
  if (!inFrame_) return;
  if (white_.texture == 0) {  // the pages started anew
    static const std::uint8_t kWhite[4] = {255, 255, 255, 255};
    white_ = place(1, 1, kWhite);
  }
  // The middle of the white texel (framed by white): every sample is exactly white.
  const float u = (white_.ox + 0.5f) * white_.invW, v = (white_.oy + 0.5f) * white_.invH;
  pushQuad(white_.texture, u, v, u, v, world, quad, color, opacity);
}

// Font, size and text with a separator between them, so size 1 with "2x" and size 12 with "x" give
// different keys. Reuses one buffer to spare an allocation per lookup.
void Gles2Renderer::makeTextKey(std::string_view utf8, std::string_view font, int size) {
  textKey_.clear();
  textKey_.append(font);
  textKey_.push_back('\x1f');
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", size);
  textKey_.append(digits, static_cast<std::size_t>(n));
  textKey_.push_back('\x1f');
  textKey_.append(utf8);
}

// Finds the text or has it rasterized, and moves it to the front of the list, so the back is the
// least recently used. It uploads nothing, so measuring works without a frame. A failed rasterize
// is not cached and is tried again at the next call.
Gles2Renderer::CachedText* Gles2Renderer::findText(std::string_view utf8, std::string_view font, int size) {
  makeTextKey(utf8, font, size);
  auto it = textIndex_.find(std::string_view(textKey_));
  if (it != textIndex_.end()) {
    texts_.splice(texts_.begin(), texts_, it->second);
    return &*it->second;
  }
  if (rasterizer_ == nullptr) return nullptr;
  TextBitmap bitmap;
  if (!rasterizer_->rasterize(utf8, font, size, bitmap)) return nullptr;
  CachedText entry;
  entry.key = textKey_;
  entry.width = std::max(0, bitmap.width);
  entry.height = std::max(0, bitmap.height);
  // With too few pixels the entry keeps its size but stays without a picture: it can be measured,
  // and drawText skips it.
  if (bitmap.rgba.size() >= static_cast<std::size_t>(entry.width) * static_cast<std::size_t>(entry.height) * 4) {
    entry.rgba = std::move(bitmap.rgba);
  }
  if (texts_.size() >= kTextCacheSize) {
    CachedText& last = texts_.back();
    textIndex_.erase(std::string_view(last.key));
    if (last.at.own) {
      // The open batch may still hold quads of this texture, and they must be drawn before it is
      // deleted.
      if (last.at.texture == batchTexture_) flush();
      glDeleteTextures(1, &last.at.texture);
    }
    texts_.pop_back();
  }
  texts_.push_front(std::move(entry));
  // The view is taken from the string in its final place in the list; list nodes do not move, so
  // it stays valid through later splices.
  textIndex_.emplace(std::string_view(texts_.front().key), texts_.begin());
  return &texts_.front();
}

void Gles2Renderer::drawText(std::string_view utf8, std::string_view font, float size, const Affine& world,
                             Color3B color, float opacity) {
  if (!inFrame_ || utf8.empty() || opacity <= 0.f) return;
  // Rounded the same way as in measureText, so both share one cache entry: 17.6 is rasterized as
  // 18.
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  CachedText* t = findText(utf8, font, px);
  if (t == nullptr || t->width == 0 || t->height == 0) return;
  if (t->at.texture == 0) {
    if (t->rgba.empty()) return;
    t->at = place(t->width, t->height, t->rgba.data());  // may start the pages anew: t is not on them yet
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::uint8_t>().swap(t->rgba);
    ++current_.textUploads;
  }
  const Placement& at = t->at;
  pushQuad(at.texture, at.ox * at.invW, at.oy * at.invH, (at.ox + static_cast<float>(t->width)) * at.invW,
           (at.oy + static_cast<float>(t->height)) * at.invH, world,
           Size(static_cast<float>(t->width), static_cast<float>(t->height)), color, opacity);
}

Size Gles2Renderer::measureText(std::string_view utf8, std::string_view font, float size) {
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  CachedText* t = findText(utf8, font, px);
  // Without a rasterizer, or when it fails, the size is only an estimate, made from the unrounded
  // size.
  if (t == nullptr) return estimateTextSize(utf8, size);
  return Size(static_cast<float>(t->width), static_cast<float>(t->height));
}

void Gles2Renderer::sweepTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Last drawn at frame 100, a picture stays at frame 1300 and goes at the sweep of frame 1500.
    if (frames_ - it->second.lastUsed > kTextureIdleFrames) {
      // A region of a page is not reused: the page's space comes back when the pages start anew.
      if (it->second.at.own) glDeleteTextures(1, &it->second.at.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Drops every GL name without a GL call, leaving the renderer as before its first frame; the next
// beginFrame builds everything again.
void Gles2Renderer::forgetGl() {
  vertices_.clear();
  batchTexture_ = 0;
  program_ = vbo_ = ibo_ = 0;
  white_ = Placement{};
  pages_.clear();
  glFailed_ = false;
  textures_.clear();
  // Texts are made again from the host on their next use (their pixels were freed after the upload).
  textIndex_.clear();
  texts_.clear();
  inFrame_ = false;
}

// The names died with the old context; deleting them could hit objects of a new one that carry the
// same numbers.
void Gles2Renderer::contextLost() { forgetGl(); }

// Call it with the renderer's own context current. It deletes separate textures, pages, buffers
// and the program, then forgets their names. Entries on pages are skipped in the first two loops,
// since they share the page's texture.
void Gles2Renderer::releaseGl() {
  if (glGetString(GL_VERSION) == nullptr) {  // no context current: its objects are not ours to delete
    forgetGl();
    return;
  }
  for (auto& [id, t] : textures_) {
    if (t.at.own) glDeleteTextures(1, &t.at.texture);
  }
  for (CachedText& t : texts_) {
    if (t.at.own) glDeleteTextures(1, &t.at.texture);
  }
  for (AtlasPage& p : pages_) glDeleteTextures(1, &p.texture);
  if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
  if (ibo_ != 0) glDeleteBuffers(1, &ibo_);
  if (program_ != 0) glDeleteProgram(program_);
  forgetGl();
}

// Reads the surface as RGBA, top row first. The open batch is drawn before, so the picture holds
// everything pushed so far.
bool Gles2Renderer::readPixels(std::vector<std::uint8_t>& rgba) {
  if (inFrame_) flush();
  const std::size_t row = static_cast<std::size_t>(surfaceW_) * 4;
  rgba.resize(row * static_cast<std::size_t>(surfaceH_));
  // Bounded, because a broken context may go on reporting errors without end.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }  // errors of earlier calls are not this read's
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, surfaceW_, surfaceH_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL's rows run from the bottom.
  std::vector<std::uint8_t> tmp(row);
  // Swaps rows from the outside in; with an odd height the middle row is already in place.
  for (int y = 0; y < surfaceH_ / 2; ++y) {
    std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = rgba.data() + static_cast<std::size_t>(surfaceH_ - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  return true;
}

}  // namespace eng
