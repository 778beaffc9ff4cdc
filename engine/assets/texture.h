#pragma once
// A decoded picture: straight (non-premultiplied) RGBA, 8 bits per channel, rows from the top.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A renderer's own form of a picture (a software canvas: premultiplied pixels with their row measures),
// made from the decoded pixels where they are decoded, so no frame does that conversion.
class PreparedPicture {
 public:
  virtual ~PreparedPicture() = default;
};
// Makes that form from straight RGBA rows (width x height, rows width x 4 bytes apart). Runs on the
// decode worker as well as on the main thread, so it may touch no shared state.
using PicturePreparer = std::unique_ptr<PreparedPicture> (*)(const std::uint8_t* straightRgba, int width,
                                                             int height);

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  Texture(std::string path, int width, int height, std::vector<std::uint8_t> rgba);
  // A picture known by its size whose pixels are decoded from the PNG bytes `png` when they are first
  // asked for (by whatever draws it), so a picture nothing draws is never decoded.
  static std::shared_ptr<Texture> decodedOnDemand(std::string path, int width, int height,
                                                  std::vector<std::uint8_t> png);
  // The same for a picture in a file, which is read only when its pixels are first asked for (a file
  // that has changed or gone by then draws as nothing), so nothing holds its encoded bytes meanwhile.
  static std::shared_ptr<Texture> decodedOnDemandFromFile(std::string path, int width, int height,
                                                          std::string file);
  const std::string& getPath() const { return path_; }  // resource name it was loaded from
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // Straight RGBA, width x height x 4 bytes; empty when pixels decoded on demand turned out damaged.
  // Safe from any thread.
  const std::vector<std::uint8_t>& pixels() const;
  bool isDecoded() const;
  // What a renderer uploads from: the pixels, or null while a picture decoded on demand is still being
  // decoded off the main thread (when a background decoder is installed, see installBackgroundDecoder):
  // the first such call hands the picture to it, and the draw leaves the picture out of that frame
  // instead of waiting. Without one it decodes at once, as pixels() does. Main thread.
  const std::vector<std::uint8_t>* pixelsForDrawing() const;
  // Hands a picture still to be decoded to the background decoder now, before anything draws it, so its
  // first draw may find it ready (or leaves it out as usual while it still decodes). Nothing without a
  // background decoder. Main thread.
  void decodeAhead() const;
  // For a renderer that draws from its own form of pictures: that form, made by `prepare` and handed to
  // the caller, who holds the picture from then on (a picture decoded on demand drops its pixels and keeps
  // its encoded bytes; asked again, e.g. after the renderer freed its copy, it is prepared again). With a
  // background decoder installed the first call hands the decode and the conversion to it and answers
  // null with `pending` set, as do the calls until it is ready: the draw leaves the picture out instead
  // of waiting. Without one it is made at once. Null without `pending` when the pixels are damaged.
  // Main thread.
  std::unique_ptr<PreparedPicture> takePrepared(PicturePreparer prepare, bool& pending) const;
  // The background decoder's side: decodes the picture when it is not yet and makes its form by
  // `prepare` (nothing when one is already waiting to be taken). The straight pixels it decodes for
  // that are not kept. Any thread.
  void prepareOffMainThread(PicturePreparer prepare) const;
  // For a renderer that has made its own copy: a picture decoded on demand drops its pixels (it keeps
  // its encoded bytes and decodes again if they are asked for, e.g. after a lost context), so each
  // picture is held once. Other pictures keep theirs. Main thread; not while a reference from pixels()
  // is in use.
  void releasePixels() const;
  // Unique for the life of the process (renderers key their own copies by it).
  std::uint64_t getId() const { return id_; }

 private:
  std::string path_;
  int width_;
  int height_;
  mutable std::vector<std::uint8_t> rgba_;
  std::uint64_t id_;
  // Where pictures decoded on demand come from: their encoded bytes, or else the file holding them.
  mutable std::vector<std::uint8_t> png_;
  std::string file_;
  mutable std::mutex decodeMutex_;
  mutable std::atomic<bool> decoded_{true};
  mutable bool handedOver_ = false;  // to the background decoder, since the last release; main thread
  // A prepared form waiting to be taken (prepared_ and preparedBy_ under decodeMutex_, the flag set
  // after them), and whether one was asked of the background decoder since the last take (main thread).
  mutable std::unique_ptr<PreparedPicture> prepared_;
  mutable PicturePreparer preparedBy_ = nullptr;
  mutable std::atomic<bool> preparedReady_{false};
  mutable bool prepareHandedOver_ = false;

  // To the background decoder, once since the last release; false when there is none (or the picture is
  // not held by a shared pointer) and the caller is to decode it itself. With `prepare` its form is
  // made there as well.
  bool handOver(PicturePreparer prepare) const;
  // Decodes the picture's encoded bytes (or file) into `rgba`; false when they are damaged.
  bool decodeSource(std::vector<std::uint8_t>& rgba) const;
  // Under decodeMutex_: the picture's form from its pixels (decoded into a buffer of the call's own when
  // not held), or null when they are damaged, which is then recorded as for pixels().
  std::unique_ptr<PreparedPicture> prepareLocked(PicturePreparer prepare) const;
  bool damaged() const;
};

// Decodes a picture off the main thread (by calling its pixels()), or with a preparer, decodes it and
// makes its form (prepareOffMainThread); installed by the texture cache.
using BackgroundDecoder = void (*)(std::shared_ptr<const Texture> texture, PicturePreparer prepare);
void installBackgroundDecoder(BackgroundDecoder decoder);
// The form the host's renderer draws from: pictures the background decoder decodes with no draw asking
// (loads in the background, decodeAhead) are prepared with it at once, so their first draw finds them
// ready and the straight pixels are never held. Null (the default) keeps their straight pixels.
void installPicturePreparer(PicturePreparer prepare);
PicturePreparer installedPicturePreparer();
// How many draws left a picture out because it was still decoding, since the last call (main thread).
std::uint64_t takeDeferredDraws();

// Reads a PNG's size from its header (the first kPngHeaderBytes bytes are enough) without decoding it;
// false when the bytes are no PNG or it would be too large to decode (see kMaxTexturePixels).
inline constexpr std::size_t kPngHeaderBytes = 24;
bool readPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

// PNG decoding and encoding (libpng). Decoding answers false for data that is not a PNG, is damaged, or
// would need more than kMaxTexturePixels pixels; any PNG colour type comes out as straight RGBA8.
inline constexpr std::uint64_t kMaxTexturePixels = 8192ull * 8192ull;
bool decodePng(const std::uint8_t* data, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgba);
// Null when the bytes do not decode.
std::shared_ptr<Texture> decodePngTexture(std::string path, const std::uint8_t* data, std::size_t size);
// A host that has pictures decoded elsewhere (the web page: by the browser, as its files load) installs a
// decoder; it is asked first with the resource name and the file's bytes and answers false when it cannot
// decode them, and the built-in PNG decoder (when the build has one) is tried next. Null removes it.
using PictureDecoder = bool (*)(const std::string& name, const std::uint8_t* data, std::size_t size, int& width,
                                int& height, std::vector<std::uint8_t>& rgba);
void installPictureDecoder(PictureDecoder decoder);
// Encodes straight RGBA8 rows (top row first) as PNG.
bool encodePng(int width, int height, const std::uint8_t* rgba, std::vector<std::uint8_t>& out);
// Writes a PNG file whole: a temporary file beside it, fsync, rename over the old one, fsync of the folder.
bool writePngFile(const std::string& filePath, int width, int height, const std::uint8_t* rgba);

}  // namespace eng
