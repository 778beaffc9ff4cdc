// `screenshot FILE`: draws the current frame with the software SDL renderer at 720 x 1280 and writes it as
// PNG (atomically). Without the renderer in the build the runner's own entry answers an error line.
#ifdef LUMO_HAVE_RENDERER
#include "engine/core/director.h"
#include "hosts/desktop/sdl_renderer.h"
#include "hosts/sim/sim.h"

#include <SDL.h>

namespace {

// Draws the running scene into `target` and gives the director back its own renderer.
void drawInto(lumo::SoftwareTarget& target) {
  eng::Director& director = eng::Director::instance();
  eng::Renderer* previous = director.getRenderer();
  director.setRenderer(&target.renderer());
  director.drawScene();
  director.setRenderer(previous);
}

const bool kScreenshot = sim::registerCommand("screenshot", [](sim::Context& c) {
  if (c.argCount() != 1) return c.malformed("screenshot takes 1 argument");
  lumo::SoftwareTarget target(720, 1280);
  if (!target.ok()) return c.error("screenshot: the software renderer cannot start");
  drawInto(target);
  if (!target.savePng(c.arg(0))) c.error("screenshot: cannot write " + c.arg(0));
});

// `sheet add` draws the current frame into the next cell of a contact sheet of small pictures, six to a
// row; `sheet save FILE` writes the sheet as PNG and starts a new one.
SDL_Surface* gSheet = nullptr;
int gSheetCells = 0;
constexpr int kSheetCols = 6, kSheetRows = 4, kThumbW = 126, kThumbH = 224, kGap = 6;

const bool kSheet = sim::registerCommand("sheet", [](sim::Context& c) {
  if (c.argCount() < 1) return c.malformed("sheet takes add or save FILE");
  if (c.arg(0) == "add") {
    if (c.argCount() != 1) return c.malformed("sheet add takes no more arguments");
    if (gSheetCells >= kSheetCols * kSheetRows) return c.error("sheet: the sheet is full");
    if (!gSheet) {
      gSheet = SDL_CreateRGBSurfaceWithFormat(0, kSheetCols * (kThumbW + kGap) + kGap,
                                              kSheetRows * (kThumbH + kGap) + kGap, 32, SDL_PIXELFORMAT_RGBA32);
      if (!gSheet) return c.error("sheet: cannot make the sheet");
      SDL_FillRect(gSheet, nullptr, SDL_MapRGBA(gSheet->format, 24, 20, 48, 255));
    }
    lumo::SoftwareTarget target(720, 1280);
    if (!target.ok()) return c.error("sheet: the software renderer cannot start");
    drawInto(target);
    SDL_Rect to{kGap + (gSheetCells % kSheetCols) * (kThumbW + kGap), kGap + (gSheetCells / kSheetCols) * (kThumbH + kGap),
                kThumbW, kThumbH};
    SDL_SetSurfaceBlendMode(target.surface(), SDL_BLENDMODE_NONE);
    if (SDL_BlitScaled(target.surface(), nullptr, gSheet, &to) != 0) return c.error("sheet: cannot scale the frame");
    ++gSheetCells;
    return;
  }
  if (c.arg(0) == "save") {
    if (c.argCount() != 2) return c.malformed("sheet save takes a file");
    if (!gSheet) return c.error("sheet: nothing added");
    const bool saved = lumo::savePngAtomically(gSheet, c.arg(1));
    SDL_FreeSurface(gSheet);
    gSheet = nullptr;
    gSheetCells = 0;
    if (!saved) c.error("sheet: cannot write " + c.arg(1));
    return;
  }
  c.malformed("sheet takes add or save FILE");
});

}  // namespace
#endif
