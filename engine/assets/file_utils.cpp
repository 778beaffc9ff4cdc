/*
 * Reads resources by name and writes files whole. Every lookup in the folder passes through
 * fullPathUnder, which refuses names that leave the root and answers an empty path for anything
 * but an existing regular file. An installed reader is asked before the folder, and what it lacks
 * falls through to the path lookup. ResourceRead splits that order over two threads: the
 * constructor asks the reader or finds the path, and take() does the file reading. The writer at
 * the end works on plain paths and doesn't use the resource root.
 */
#include "engine/assets/file_utils.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {

// A name stays inside the root when it is relative and no component climbs ("..").
bool staysInside(std::string_view name) {
  // Components are compared whole, so "a..b/c" passes while "a/.." fails on its last part. A NUL
  // byte is refused because the system calls would see a shorter name than the one checked here.
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

FileUtils& FileUtils::instance() {
  static FileUtils utils;
  return utils;
}

void FileUtils::setResourceRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  root_ = std::move(root);
}

std::string FileUtils::fullPath(std::string_view name) const { return fullPathUnder(root_, name); }

std::string FileUtils::fullPathUnder(const std::string& root, std::string_view name) {
  // An empty root leaves the name relative to the working directory. Folders and special files
  // answer empty as well, since S_ISREG must hold.
  if (!staysInside(name)) return {};
  std::string path = root.empty() ? std::string(name) : root + "/" + std::string(name);
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path;
}

bool FileUtils::exists(std::string_view name) const {
  std::string bytes;
  // The reader offers no cheaper question than a read, so this fetches the whole resource and
  // drops the bytes.
  if (reader_ != nullptr && staysInside(name) && reader_->read(name, bytes)) return true;
  return !fullPath(name).empty();
}

ResourceRead::ResourceRead(std::string_view name, std::string_view mode) {
  FileUtils& files = FileUtils::instance();
  if (files.getReader() != nullptr) {
    text_ = files.getContents(name, mode);
  } else {
    path_ = files.fullPath(name);
  }
}

std::string ResourceRead::take() {
  if (!path_.empty()) {
    // Clearing the path keeps a second call from reading the file again.
    const std::vector<std::uint8_t> bytes = readFileBytes(path_);
    text_.assign(bytes.begin(), bytes.end());
    path_.clear();
  }
  return std::move(text_);
}

std::string FileUtils::getContents(std::string_view name, std::string_view mode) const {
  if (reader_ != nullptr && staysInside(name)) {
    std::string bytes;
    if (reader_->read(name, bytes)) return bytes;
  }
  std::string path = fullPath(name);
  if (path.empty()) return {};
  // Only the two read modes; anything else reads binary (a resource is never opened for writing).
  const char* m = mode == "r" ? "r" : "rb";
  std::FILE* f = std::fopen(path.c_str(), m);
  if (!f) return {};
  std::string out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

std::vector<std::uint8_t> FileUtils::getBytes(std::string_view name) const {
  std::string s = getContents(name, "rb");
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  std::uint8_t buf[65536];
  std::size_t n;
  // The size test comes first, so the subtraction can't wrap. With a limit of 100000 the first
  // read asks for 65536 bytes and the next for at most 34464.
  while (bytes.size() < limit && (n = std::fread(buf, 1, std::min(sizeof buf, limit - bytes.size()), f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
  }
  std::fclose(f);
  return bytes;
}

std::string resolveSoundFile(std::string_view name) {
  if (name.find('\\') != std::string_view::npos) return {};
  FileUtils& files = FileUtils::instance();
  std::string path = files.fullPath(name);
  if (!path.empty()) return path;
  std::size_t slash = name.find_last_of('/');
  std::size_t dot = name.find_last_of('.');
  // A dot counts as the start of an extension only after the last slash: "a.b/c" keeps its whole
  // name as the stem and has an empty extension.
  std::string_view stem = (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
                              ? name.substr(0, dot)
                              : name;
  std::string_view ext = name.substr(stem.size());
  for (std::string_view other : {".wav", ".ogg", ".mp3", ".flac"}) {
    if (other == ext) continue;
    std::string candidate(stem);
    candidate.append(other);
    path = files.fullPath(candidate);
    if (!path.empty()) return path;
  }
  return {};
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* why) {
  auto failed = [&](const char* step) {
    if (why) *why = std::string(step) + ": " + std::strerror(errno);
    return false;
  };
  const std::size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // For "saves/a.dat" the pattern is "saves/.a.dat.XXXXXX"; staying in the same folder lets rename
  // replace the target in one step.
  std::string tmp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                    path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return failed("no temporary file beside it");
  // mkstemp makes the file private; a written file gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes no bytes sets no errno, so it is reported as a full disk. The code is
      // kept aside because close and unlink may overwrite errno.
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = err;
      return failed("write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The bytes must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = err;
    return failed("fsync");
  }
  if (::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    errno = err;
    return failed("rename");
  }
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace eng
