#pragma once
// Sprite atlases: frames drawn one by one, packed into one picture and described by a property list
// (format 2: frame, offset, rotated, sourceColorRect, sourceSize; metadata with the texture name and size).
#include <memory>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace gen {

class Atlas {
 public:
  // stem: resource path without extension, e.g. "effect/destroy_effect".
  explicit Atlas(std::string stem) : stem_(std::move(stem)) {}
  Canvas& add(const std::string& frameName, int w, int h);
  void write(Output& out);

 private:
  struct Frame {
    std::string name;
    std::unique_ptr<Canvas> canvas;
    int x = 0, y = 0;
  };
  std::string stem_;
  std::vector<Frame> frames_;
};

// Packs rectangles (w, h) into a page of the given width with a skyline, bottom-left first; fills xs and ys
// and answers the page height. Padding is included by the caller.
int packSkyline(const std::vector<std::pair<int, int>>& sizes, int width, std::vector<int>& xs,
                std::vector<int>& ys);

}  // namespace gen
