#pragma once
// Resources by name ("xml/conf.xml", "stars/red.png"), resolved against one resource root. A missing file
// reads as empty; a name that climbs out of the root ("..", an absolute path) reads as missing.
// A host may install a ResourceReader (the phone app's packaged assets): reads ask it first, and the folder
// root stays the fallback for what it lacks.
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Where the bytes of a resource come from when not from a folder. Called on the main thread only (the
// texture cache reads through it there and decodes on its worker).
class ResourceReader {
 public:
  virtual ~ResourceReader() = default;
  // The whole resource into `out`; false when it has no such resource.
  virtual bool read(std::string_view name, std::string& out) = 0;
};

class FileUtils {
 public:
  static FileUtils& instance();
  void setResourceRoot(std::string root);
  const std::string& getResourceRoot() const { return root_; }
  // Not owned; null goes back to the folder alone.
  void setReader(ResourceReader* reader) { reader_ = reader; }
  ResourceReader* getReader() const { return reader_; }
  // Full path of an existing resource in the folder, or empty when it is missing or outside the root
  // (the reader's resources have no path: read them with getContents).
  std::string fullPath(std::string_view name) const;
  // The same under a root given by the caller (a lookup on another thread, with the root it was asked with).
  static std::string fullPathUnder(const std::string& root, std::string_view name);
  bool exists(std::string_view name) const;
  // Whole-file read. Mode "r" (text) or "rb" (binary); the bytes are the same on this platform.
  std::string getContents(std::string_view name, std::string_view mode = "rb") const;
  std::vector<std::uint8_t> getBytes(std::string_view name) const;

 private:
  std::string root_ = "resources";
  ResourceReader* reader_ = nullptr;
};

// A resource read on another thread. Made on the main thread, where a host's reader is asked at once (it
// serves the main thread only); a file of the folder is read by take(), on whichever thread calls it.
class ResourceRead {
 public:
  explicit ResourceRead(std::string_view name, std::string_view mode = "rb");
  // The whole resource (empty when it is missing), once.
  std::string take();

 private:
  std::string path_, text_;
};

// Full path of the file that serves the sound `name`, or empty when there is none inside the root. A name
// whose file is missing is served by a file of the same stem in another format (.wav, .ogg, .mp3, .flac, in
// that order), so "sounds/x.mp3" plays "sounds/x.wav"; a name with a backslash or ".." component is refused.
std::string resolveSoundFile(std::string_view name);

// Up to `limit` bytes from the start of the file at `path` (a path, not a resource name); empty when it
// cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit = SIZE_MAX);

// Writes a file whole, so that a reader or a crash sees the old file or the new one and never a torn one: a
// temporary file beside it, fsync, rename over the old file, fsync of the folder. On failure the old file is
// untouched, no temporary file is left, and `why` (when given) says what went wrong.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* why = nullptr);

}  // namespace eng
