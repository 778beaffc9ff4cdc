#include "engine/assets/texture.h"

#include "engine/assets/file_utils.h"

#if LUMO_HAVE_LIBPNG
#include <png.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {
std::atomic<std::uint64_t> nextTextureId{1};
std::atomic<PictureDecoder> hostDecoder{nullptr};
}

void installPictureDecoder(PictureDecoder decoder) { hostDecoder = decoder; }

Texture::Texture(std::string path, int width, int height, std::vector<std::uint8_t> rgba)
    : path_(std::move(path)), width_(width), height_(height), rgba_(std::move(rgba)), id_(nextTextureId++) {}

std::shared_ptr<Texture> Texture::decodedOnDemand(std::string path, int width, int height,
                                                  std::vector<std::uint8_t> png) {
  auto t = std::make_shared<Texture>(std::move(path), width, height, std::vector<std::uint8_t>());
  t->png_ = std::move(png);
  t->decoded_ = false;
  return t;
}

const std::vector<std::uint8_t>& Texture::pixels() const {
  if (!decoded_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (!decoded_.load(std::memory_order_relaxed)) {
      int w = 0, h = 0;
      std::vector<std::uint8_t> rgba;
      if (decodePng(png_.data(), png_.size(), w, h, rgba) && w == width_ && h == height_) rgba_ = std::move(rgba);
      decoded_.store(true, std::memory_order_release);
    }
  }
  return rgba_;
}

void Texture::releasePixels() const {
  std::lock_guard<std::mutex> lock(decodeMutex_);
  if (png_.empty() || !decoded_.load(std::memory_order_relaxed)) return;
  std::vector<std::uint8_t>().swap(rgba_);
  decoded_.store(false, std::memory_order_release);
}

bool Texture::isDecoded() const { return decoded_.load(std::memory_order_acquire); }

#if LUMO_HAVE_LIBPNG
namespace {

// Reads the header of the PNG in `data` into `image` and checks its size. On true the caller finishes
// or frees the read; on false nothing is left to free. The simplified API keeps no global state and
// reports errors by return value (no longjmp here), so it is safe on the loader's worker thread.
bool beginPngRead(const std::uint8_t* data, std::size_t size, png_image& image) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data, size) && image.width > 0 && image.height > 0 &&
      static_cast<std::uint64_t>(image.width) * image.height <= kMaxTexturePixels) {
    return true;
  }
  png_image_free(&image);
  return false;
}

}  // namespace

bool readPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  png_image image;
  if (!beginPngRead(data, size, image)) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  png_image_free(&image);
  return true;
}

bool decodePng(const std::uint8_t* data, std::size_t size, int& width, int& height,
               std::vector<std::uint8_t>& rgba) {
  png_image image;
  if (!beginPngRead(data, size, image)) return false;
  // 8-bit RGBA output is straight, not premultiplied, alpha.
  image.format = PNG_FORMAT_RGBA;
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
bool readPngSize(const std::uint8_t*, std::size_t, int&, int&) { return false; }
bool decodePng(const std::uint8_t*, std::size_t, int&, int&, std::vector<std::uint8_t>&) { return false; }
bool encodePng(int, int, const std::uint8_t*, std::vector<std::uint8_t>&) { return false; }
#endif

std::shared_ptr<Texture> decodePngTexture(std::string path, const std::uint8_t* data, std::size_t size) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  PictureDecoder host = hostDecoder;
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
  if (!png_image_write_get_memory_size(image, size, 0, rgba, 0, nullptr)) return false;
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr)) return false;
  out.resize(size);
  return true;
}
#endif

bool writePngFile(const std::string& filePath, int width, int height, const std::uint8_t* rgba) {
  std::vector<std::uint8_t> bytes;
  if (!encodePng(width, height, rgba, bytes)) return false;
  return writeFileAtomically(
      filePath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace eng
