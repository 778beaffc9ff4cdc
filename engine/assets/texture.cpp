/*
 * Holds a picture's RGBA pixels, decoded at once or on demand, and reads and writes PNG data. An
 * on-demand texture keeps its PNG bytes or a file name: pixels() decodes on the spot, while the
 * drawing paths first try to hand the work to backgroundDecoder and draw later. decodeMutex_
 * covers decoding and the prepared picture, and atomic flags publish the results to readers that
 * skip the lock. releasePixels puts such a texture back in its undecoded state, from which the
 * same paths can decode it again.
 */
#include "engine/assets/texture.h"

#include "engine/assets/file_utils.h"

#if LUMO_HAVE_LIBPNG
#include <png.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

namespace eng {

namespace {
// Atomic so that textures made on different threads get distinct ids; counting starts at 1.
std::atomic<std::uint64_t> nextTextureId{1};
std::atomic<PictureDecoder> hostDecoder{nullptr};
BackgroundDecoder backgroundDecoder = nullptr;  // main thread, like the draws that use it
std::atomic<PicturePreparer> hostPreparer{nullptr};
std::uint64_t deferredDraws = 0;
}

void installPictureDecoder(PictureDecoder decoder) { hostDecoder = decoder; }
void installBackgroundDecoder(BackgroundDecoder decoder) { backgroundDecoder = decoder; }
void installPicturePreparer(PicturePreparer prepare) { hostPreparer = prepare; }
PicturePreparer installedPicturePreparer() { return hostPreparer; }

// Reading also resets the count, so each call reports the draws put off since the previous one.
std::uint64_t takeDeferredDraws() { return std::exchange(deferredDraws, 0); }

Texture::Texture(std::string path, int width, int height, std::vector<std::uint8_t> rgba)
    : path_(std::move(path)), width_(width), height_(height), rgba_(std::move(rgba)), id_(nextTextureId++) {}

std::shared_ptr<Texture> Texture::decodedOnDemand(std::string path, int width, int height,
                                                  std::vector<std::uint8_t> png) {
  auto t = std::make_shared<Texture>(std::move(path), width, height, std::vector<std::uint8_t>());
  t->png_ = std::move(png);
  // Marks the empty pixel vector as not yet decoded; with the flag set, pixels() would return it
  // as it stands.
  t->decoded_ = false;
  return t;
}

std::shared_ptr<Texture> Texture::decodedOnDemandFromFile(std::string path, int width, int height, std::string file) {
  auto t = std::make_shared<Texture>(std::move(path), width, height, std::vector<std::uint8_t>());
  t->file_ = std::move(file);
  t->decoded_ = false;
  return t;
}

bool Texture::decodeSource(std::vector<std::uint8_t>& rgba) const {
  std::vector<std::uint8_t> fromFile;
  // Bytes in memory take precedence over the file. The file is read anew for each decode and not
  // kept.
  if (png_.empty() && !file_.empty()) fromFile = readFileBytes(file_);
  const std::vector<std::uint8_t>& png = png_.empty() ? fromFile : png_;
  int w = 0, h = 0;
  // A picture of another size than the one announced at creation is a failure too. `rgba` may
  // already be filled by then, so callers must go by the result.
  return decodePng(png.data(), png.size(), w, h, rgba) && w == width_ && h == height_;
}

const std::vector<std::uint8_t>& Texture::pixels() const {
  if (!decoded_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(decodeMutex_);
    // Checked again under the lock, since another thread may have decoded while this one waited.
    if (!decoded_.load(std::memory_order_relaxed)) {
      std::vector<std::uint8_t> rgba;
      if (decodeSource(rgba)) rgba_ = std::move(rgba);
      // Set after a failure as well, so a bad picture is not decoded again on each call; its short
      // pixel vector is what damaged() recognises.
      decoded_.store(true, std::memory_order_release);
    }
  }
  return rgba_;
}

bool Texture::damaged() const {
  // Until a decode has finished, nothing is known and the answer is false. Afterwards four bytes
  // per pixel are expected, so a 2x2 picture needs 16.
  return decoded_.load(std::memory_order_acquire) &&
         rgba_.size() < static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
}

// True means the job is queued, now or by an earlier call; false means the caller has to do the
// work itself.
bool Texture::handOver(PicturePreparer prepare) const {
  if (backgroundDecoder == nullptr) return false;
  std::shared_ptr<const Texture> self = weak_from_this().lock();
  if (self == nullptr) return false;  // (a picture not held by a shared pointer cannot outlive a queue)
  // Plain decoding and preparing are separate jobs with separate flags. Each is queued once until
  // releasePixels or takePrepared clears its flag.
  bool& handed = prepare != nullptr ? prepareHandedOver_ : handedOver_;
  if (!handed) {
    handed = true;
    backgroundDecoder(std::move(self), prepare);
  }
  return true;
}

// Null means that the picture is not ready and this draw should be skipped. With no background
// decoder it decodes here and never returns null.
const std::vector<std::uint8_t>* Texture::pixelsForDrawing() const {
  if (decoded_.load(std::memory_order_acquire)) return &rgba_;
  if (handOver(nullptr)) {
    ++deferredDraws;
    return nullptr;
  }
  return &pixels();
}

void Texture::decodeAhead() const {
  const PicturePreparer prepare = hostPreparer;
  // With a preparer installed the finished product is the prepared picture, so decoded pixels
  // alone do not count as ready.
  const bool ready = prepare != nullptr ? preparedReady_.load(std::memory_order_acquire)
                                        : decoded_.load(std::memory_order_acquire);
  if (!ready) (void)handOver(prepare);
}

// The caller must hold decodeMutex_. That is why rgba_ is used directly: pixels() could try to
// take the same mutex again.
std::unique_ptr<PreparedPicture> Texture::prepareLocked(PicturePreparer prepare) const {
  if (decoded_.load(std::memory_order_relaxed)) {
    if (damaged()) return nullptr;
    return prepare(rgba_.data(), width_, height_);
  }
  std::vector<std::uint8_t> rgba;
  if (!decodeSource(rgba)) {
    decoded_.store(true, std::memory_order_release);  // damaged, as pixels() records it: drawn as nothing
    return nullptr;
  }
  // The pixels stay local and decoded_ stays false, so they are freed once the prepared picture
  // exists.
  return prepare(rgba.data(), width_, height_);
}

void Texture::prepareOffMainThread(PicturePreparer prepare) const {
  std::lock_guard<std::mutex> lock(decodeMutex_);
  if (preparedReady_.load(std::memory_order_relaxed)) return;
  prepared_ = prepareLocked(prepare);
  preparedBy_ = prepare;
  // Set even when prepared_ is null, because that is a result too: takePrepared reads it as a
  // damaged picture.
  preparedReady_.store(true, std::memory_order_release);
}

// A picture means success; null with `pending` true means try again at a later draw; null with
// `pending` false means that nothing could be made.
std::unique_ptr<PreparedPicture> Texture::takePrepared(PicturePreparer prepare, bool& pending) const {
  pending = false;
  std::unique_ptr<PreparedPicture> made;
  if (preparedReady_.load(std::memory_order_acquire)) {
    bool mine = false;
    {
      std::lock_guard<std::mutex> lock(decodeMutex_);
      mine = preparedBy_ == prepare;
      if (mine) made = std::move(prepared_);
      prepared_.reset();  // one made for another renderer is not this caller's: made again below
      preparedReady_.store(false, std::memory_order_relaxed);
    }
    // Lets handOver queue a new preparation, which is needed when the finished one belonged to
    // another preparer.
    prepareHandedOver_ = false;
    if (mine && made == nullptr) return nullptr;  // damaged
  }
  if (made == nullptr) {
    if (damaged()) return nullptr;
    if (handOver(prepare)) {
      pending = true;
      ++deferredDraws;
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(decodeMutex_);
    made = prepareLocked(prepare);
  }
  if (made != nullptr) releasePixels();  // the caller holds the picture now
  return made;
}

void Texture::releasePixels() const {
  std::lock_guard<std::mutex> lock(decodeMutex_);
  // Without a PNG source the pixels could not be made again, so they are kept.
  if ((png_.empty() && file_.empty()) || !decoded_.load(std::memory_order_relaxed)) return;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // References from pixels() name this same vector and see it empty from here on.
  std::vector<std::uint8_t>().swap(rgba_);
  decoded_.store(false, std::memory_order_release);
  handedOver_ = false;
}

bool Texture::isDecoded() const { return decoded_.load(std::memory_order_acquire); }

namespace {

bool sizeAllowed(std::uint64_t width, std::uint64_t height) {
  // Callers pass 32-bit values, so the 64-bit product cannot overflow.
  return width > 0 && height > 0 && width * height <= kMaxTexturePixels;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  // Widening before the shift keeps a high first byte out of the sign bit of an int. The bytes 0,
  // 0, 1, 0 give 256.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// The signature, then the IHDR chunk, which a PNG must have first: its length (13), its type, then the
// width and the height, big-endian.
bool readPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!data || size < kPngHeaderBytes || std::memcmp(data, kSignature, 8) != 0 || bigEndian32(data + 8) != 13 ||
      std::memcmp(data + 12, "IHDR", 4) != 0) {
    return false;
  }
  const std::uint32_t w = bigEndian32(data + 16), h = bigEndian32(data + 20);
  // The first two tests keep the casts to int in range; `width` and `height` are untouched on
  // failure.
  if (w > 0x7fffffffu || h > 0x7fffffffu || !sizeAllowed(w, h)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

#if LUMO_HAVE_LIBPNG
bool decodePng(const std::uint8_t* data, std::size_t size, int& width, int& height,
               std::vector<std::uint8_t>& rgba) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  // The simplified API keeps no global state and reports errors by return value (no longjmp here), so
  // it is safe on the loader's worker thread. 8-bit RGBA output is straight, not premultiplied, alpha.
  png_image image;
  // libpng expects the structure zeroed and its version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return false;
  }
  // Checked before the pixel buffer is allocated, so a header claiming huge dimensions costs no
  // memory.
  if (!sizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, which therefore has to be set first.
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgba = std::move(pixels);
  return true;
}

#else
// Built without libpng (the web page): pictures come only from the host's decoder.
bool decodePng(const std::uint8_t*, std::size_t, int&, int&, std::vector<std::uint8_t>&) { return false; }
// With this stub writePngFile returns false before touching any file.
bool encodePng(int, int, const std::uint8_t*, std::vector<std::uint8_t>&) { return false; }
#endif

std::shared_ptr<Texture> decodePngTexture(std::string path, const std::uint8_t* data, std::size_t size) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  PictureDecoder host = hostDecoder;
  // The host's result counts only if its buffer matches its stated size; otherwise decodePng
  // starts over and overwrites all three outputs.
  bool decoded = host != nullptr && host(path, data, size, w, h, rgba) && w > 0 && h > 0 &&
                 rgba.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  if (!decoded && !decodePng(data, size, w, h, rgba)) return nullptr;
  return std::make_shared<Texture>(std::move(path), w, h, std::move(rgba));
}

#if LUMO_HAVE_LIBPNG
bool encodePng(int width, int height, const std::uint8_t* rgba, std::vector<std::uint8_t>& out) {
  if (width <= 0 || height <= 0 || !rgba) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call finds the space needed, the second fills it and updates `size`, to which the
  // buffer is then trimmed.
  if (!png_image_write_get_memory_size(image, size, 0, rgba, 0, nullptr)) return false;
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr)) return false;
  out.resize(size);
  return true;
}
#endif

bool writePngFile(const std::string& filePath, int width, int height, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> bytes;
  // Encoding finishes in memory first, so a failure here leaves an existing file alone.
  if (!encodePng(width, height, rgba, bytes)) return false;
  return writeFileAtomically(
      filePath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace eng
