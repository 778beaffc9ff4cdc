#pragma once
// Small vector icons shared by buttons, panels and atlases. Each draws itself centred on (cx, cy) and fits
// a square of side s.
#include "tools/assetgen/canvas.h"

namespace gen {

void hammerIcon(cairo_t* cr, double cx, double cy, double s, double angleDeg = -35);
void brushIcon(cairo_t* cr, double cx, double cy, double s, double angleDeg = 35, Rgb paint = hex(0xFF5FA2));
void resetIcon(cairo_t* cr, double cx, double cy, double s, Rgb c);
void pauseIcon(cairo_t* cr, double cx, double cy, double s, Rgb c);
void barsIcon(cairo_t* cr, double cx, double cy, double s, Rgb c);  // three rising bars on a base line
// A wave with motion lines (full) or a flat line (reduced).
void motionIcon(cairo_t* cr, double cx, double cy, double s, Rgb c, bool full);
void undoIcon(cairo_t* cr, double cx, double cy, double s, Rgb c);  // a hooked arrow turning back left
void speakerIcon(cairo_t* cr, double cx, double cy, double s, Rgb c, bool on);
void giftIcon(cairo_t* cr, double cx, double cy, double s);
void calendarIcon(cairo_t* cr, double cx, double cy, double s);
void wheelIcon(cairo_t* cr, double cx, double cy, double s);
void dotsIcon(cairo_t* cr, double cx, double cy, double s, Rgb c);
void gearIcon(cairo_t* cr, double cx, double cy, double s, Rgb c);  // settings
void coinIcon(cairo_t* cr, double cx, double cy, double d);
void chestIcon(cairo_t* cr, double cx, double cy, double s, bool open);
void sparkle(cairo_t* cr, double cx, double cy, double r, Rgb c, double a);  // four-pointed twinkle
void bear(cairo_t* cr, double cx, double cy, double s, int pose);  // 0 idle, 1 hammer, 2 brush, 3 happy, 4 sad
void moon(cairo_t* cr, double cx, double cy, double r);
// Night sky over the whole canvas: gradient, nebula glows and a scatter of stars (seeded).
void nightSky(cairo_t* cr, int w, int h, std::uint32_t seed, Rgb top = hex(0x0A0D2E),
              Rgb bottom = hex(0x3A1E5E));
// Rounded translucent panel with a light rim, as used by dialogs.
void panel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb top, Rgb bottom);

}  // namespace gen
