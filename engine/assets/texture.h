#pragma once
// A decoded picture: straight (non-premultiplied) RGBA, 8 bits per channel, rows from the top.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class Texture {
 public:
  Texture(std::string path, int width, int height, std::vector<std::uint8_t> rgba);
  const std::string& getPath() const { return path_; }  // resource name it was loaded from
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return rgba_; }
  // Unique for the life of the process (renderers key their own copies by it).
  std::uint64_t getId() const { return id_; }

 private:
  std::string path_;
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
  std::uint64_t id_;
};

}  // namespace eng
