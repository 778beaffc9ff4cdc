// `screenshot FILE`: draws the current frame with the software SDL renderer at 720 x 1280 and writes it as
// PNG (atomically). Without the renderer in the build the runner's own entry answers an error line.
#ifdef LUMO_HAVE_RENDERER
#include "engine/core/director.h"
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/sim/sim.h"

namespace {

const bool kScreenshot = sim::registerCommand("screenshot", [](sim::Context& c) {
  if (c.argCount() != 1) return c.malformed("screenshot takes 1 argument");
  lumo::SoftwareTarget target(720, 1280);
  if (!target.ok()) return c.error("screenshot: the software renderer cannot start");
  eng::Director& director = eng::Director::instance();
  eng::Renderer* previous = director.getRenderer();
  director.setRenderer(&target.renderer());
  director.drawScene();
  director.setRenderer(previous);
  if (!target.savePng(c.arg(0))) c.error("screenshot: cannot write " + c.arg(0));
});

}  // namespace
#endif
