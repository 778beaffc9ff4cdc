#pragma once
// The page's WebGL context and the GL ES 2 renderer drawing into it.
#include <cstdint>
#include <memory>

namespace eng {
class Renderer;
}

namespace lumo::web {

class WebGl {
 public:
  // Null when the browser gives no WebGL (the page then says so).
  static std::unique_ptr<WebGl> create(const char* canvasSelector);
  virtual ~WebGl() = default;
  virtual void makeCurrent() = 0;
  // The drawing buffer's size in device pixels.
  virtual void resize(int width, int height) = 0;
  virtual eng::Renderer* renderer() = 0;
  virtual std::uint64_t framesDrawn() const = 0;
};

}  // namespace lumo::web
