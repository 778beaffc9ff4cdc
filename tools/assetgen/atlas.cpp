/*
 * Gathers separately drawn frames into one PNG page and a property list telling where each one
 * landed. Callers add frames, draw on the canvases they get back, then write once; writing
 * measures, packs, copies the pixels and emits both files. The packer sees only sizes and answers
 * by index, so frames may be placed in another order than they were added.
 */
#include "tools/assetgen/atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace gen {

// The canvas lives behind a unique_ptr, so the returned reference survives growth of the vector by
// later calls.
Canvas& Atlas::add(const std::string& frameName, int w, int h) {
  frames_.push_back({frameName, std::make_unique<Canvas>(w, h)});
  return *frames_.back().canvas;
}

// With width 10 and sizes 4x3, 4x5, 6x2, the 4x5 goes to (0,0), the 4x3 to (4,0) and the 6x2 to
// (4,3), giving height 5.
int packSkyline(const std::vector<std::pair<int, int>>& sizes, int width, std::vector<int>& xs,
                std::vector<int>& ys) {
  std::vector<int> sky(width, 0);
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), 0);
  // Tallest first; the stable sort keeps equal heights in input order, so the layout is
  // repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return sizes[a].second > sizes[b].second; });
  xs.assign(sizes.size(), 0);
  ys.assign(sizes.size(), 0);
  int pageH = 0;
  for (size_t i : order) {
    auto [w, h] = sizes[i];
    if (w > width) {
      std::fprintf(stderr, "assetgen: frame wider than its atlas\n");
      std::exit(1);
    }
    int bestX = 0, bestY = -1;
    for (int x = 0; x + w <= width; ++x) {
      int y = *std::max_element(sky.begin() + x, sky.begin() + x + w);
      // Strictly lower wins, so ties stay with the leftmost x.
      if (bestY < 0 || y < bestY) {
        bestY = y;
        bestX = x;
      }
    }
    xs[i] = bestX;
    ys[i] = bestY;
    std::fill(sky.begin() + bestX, sky.begin() + bestX + w, bestY + h);
    pageH = std::max(pageH, bestY + h);
  }
  return pageH;
}

static std::string rect(int x, int y, int w, int h) {
  return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
         std::to_string(h) + "}}";
}

void Atlas::write(Output& out) {
  const int pad = 2;
  long area = 0;
  int widest = 0;
  std::vector<std::pair<int, int>> sizes;
  for (const auto& f : frames_) {
    sizes.push_back({f.canvas->w() + pad, f.canvas->h() + pad});
    area += long(sizes.back().first) * sizes.back().second;
    widest = std::max(widest, sizes.back().first);
  }
  // Roughly square pages, a multiple of 32 wide.
  int width = static_cast<int>(std::ceil(std::sqrt(area * 1.25) / 32.0)) * 32;
  // The widest frame must fit once the packer's width loses pad: widest 722 gives 736, leaving
  // 734.
  width = std::max(width, (widest + pad + 31) / 32 * 32);
  std::vector<int> xs, ys;
  // Each size carries its right and bottom gap; the left and top gap comes from shifting every
  // position by pad.
  int height = packSkyline(sizes, width - pad, xs, ys) + pad;

  Canvas page(width, height);
  cairo_set_operator(page.cr(), CAIRO_OPERATOR_SOURCE);
  for (size_t i = 0; i < frames_.size(); ++i) {
    Frame& f = frames_[i];
    f.x = xs[i] + pad;
    f.y = ys[i] + pad;
    cairo_surface_flush(f.canvas->surface());
    cairo_set_source_surface(page.cr(), f.canvas->surface(), f.x, f.y);
    cairo_rectangle(page.cr(), f.x, f.y, f.canvas->w(), f.canvas->h());
    cairo_fill(page.cr());
  }
  // Without a slash, npos + 1 wraps to 0 and the whole stem is kept.
  const std::string base = stem_.substr(stem_.find_last_of('/') + 1);
  out.png(stem_ + ".png", page);

  std::string p;
  p += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  p += "  <key>frames</key>\n  <dict>\n";
  for (const Frame& f : frames_) {
    int w = f.canvas->w(), h = f.canvas->h();
    p += "    <key>" + f.name + "</key>\n    <dict>\n";
    p += "      <key>frame</key>\n      <string>" + rect(f.x, f.y, w, h) + "</string>\n";
    p += "      <key>offset</key>\n      <string>{0,0}</string>\n";
    p += "      <key>rotated</key>\n      <false/>\n";
    p += "      <key>sourceColorRect</key>\n      <string>" + rect(0, 0, w, h) + "</string>\n";
    p += "      <key>sourceSize</key>\n      <string>{" + std::to_string(w) + "," + std::to_string(h) +
         "}</string>\n";
    p += "    </dict>\n";
  }
  p += "  </dict>\n  <key>metadata</key>\n  <dict>\n";
  p += "    <key>format</key>\n    <integer>2</integer>\n";
  p += "    <key>realTextureFileName</key>\n    <string>" + base + ".png</string>\n";
  p += "    <key>size</key>\n    <string>{" + std::to_string(width) + "," + std::to_string(height) +
       "}</string>\n";
  p += "    <key>textureFileName</key>\n    <string>" + base + ".png</string>\n";
  p += "  </dict>\n</dict>\n</plist>\n";
  out.text(stem_ + ".plist", p);
}

}  // namespace gen
