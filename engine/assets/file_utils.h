#pragma once
// Resources by name ("xml/conf.xml", "stars/red.png"), resolved against one resource root. A missing file
// reads as empty; a name that climbs out of the root ("..", an absolute path) reads as missing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FileUtils {
 public:
  static FileUtils& instance();
  void setResourceRoot(std::string root);
  const std::string& getResourceRoot() const { return root_; }
  // Full path of an existing resource, or empty when it is missing or outside the root.
  std::string fullPath(std::string_view name) const;
  bool exists(std::string_view name) const { return !fullPath(name).empty(); }
  // Whole-file read. Mode "r" (text) or "rb" (binary); the bytes are the same on this platform.
  std::string getContents(std::string_view name, std::string_view mode = "rb") const;
  std::vector<std::uint8_t> getBytes(std::string_view name) const;

 private:
  std::string root_ = "resources";
};

}  // namespace eng
