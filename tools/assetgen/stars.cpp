// Star tiles: five colours, each with its own symbol so the board reads without colour.
#include <cmath>

#include "tools/assetgen/canvas.h"

namespace gen {

// Draws colour-coded shapes with Cairo and writes them out as PNGs: tiles, round buttons and ring
// markers. A colour number from 1 to 5 drives everything, choosing the hue here and the outline in
// starSymbol; both switches send any value outside 1 to 4 to the blue drop, which is how 5 gets
// its look. The two must stay in step, as must the name table in makeStars. drawSymbol turns an
// outline into a shadowed, rimmed symbol, and each image paints it last so that it sits on top.
Rgb starColor(int colour) {
  switch (colour) {
    case 1: return hex(0xE8413C);  // red
    case 2: return hex(0xFFC21F);  // yellow
    case 3: return hex(0x9A5BF2);  // purple
    case 4: return hex(0x35B957);  // green
    default: return hex(0x2E86EE);  // blue
  }
}

// Only adds the outline to the current path, centred near (cx, cy) and about size across; the
// caller strokes and fills it. Path left over from earlier drawing would be painted too, so
// callers start with an empty one.
void starSymbol(cairo_t* cr, int colour, double cx, double cy, double size) {
  const double k = size / 2;
  cairo_new_sub_path(cr);
  switch (colour) {
    case 1: {  // heart
      // Maps heart coordinates of roughly -1 to 1, y downwards, onto the canvas. With size 40 and
      // cy 38, k is 20 and the bottom tip at y 0.9 lands at 38 + 0.92 * 19 = 55.48.
      auto P = [&](double x, double y) { return std::pair{cx + x * k * 0.95, cy + (y + 0.02) * k * 0.95}; };
      auto mv = [&](double x, double y) { auto [a, b] = P(x, y); cairo_move_to(cr, a, b); };
      auto cv = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        auto [a1, b1] = P(x1, y1);
        auto [a2, b2] = P(x2, y2);
        auto [a3, b3] = P(x3, y3);
        cairo_curve_to(cr, a1, b1, a2, b2, a3, b3);
      };
      mv(0, 0.9);
      cv(-0.25, 0.65, -1.0, 0.2, -1.0, -0.3);
      cv(-1.0, -0.85, -0.3, -1.05, 0, -0.52);
      cv(0.3, -1.05, 1.0, -0.85, 1.0, -0.3);
      cv(1.0, 0.2, 0.25, 0.65, 0, 0.9);
      break;
    }
    case 2:  // five-pointed star
      starPath(cr, cx, cy + k * 0.08, k * 1.02, k * 0.45);
      return;
    case 3:  // diamond
      cairo_move_to(cr, cx, cy - k);
      cairo_line_to(cr, cx + k * 0.74, cy);
      cairo_line_to(cr, cx, cy + k);
      cairo_line_to(cr, cx - k * 0.74, cy);
      break;
    case 4:  // triangle, point up
      cairo_move_to(cr, cx, cy - k * 0.92);
      cairo_line_to(cr, cx + k * 0.98, cy + k * 0.78);
      cairo_line_to(cr, cx - k * 0.98, cy + k * 0.78);
      break;
    default: {  // drop
      const double r = k * 0.66, by = cy + k * 0.3;
      cairo_move_to(cr, cx, cy - k);
      cairo_curve_to(cr, cx + r * 0.35, cy - k * 0.55, cx + r, by - r * 0.55, cx + r, by);
      // Angles grow clockwise on screen because y points down, so 0 to pi is the lower half,
      // running from where the right-hand curve ended to where the left-hand one starts.
      cairo_arc(cr, cx, by, r, 0, M_PI);
      cairo_curve_to(cr, cx - r, by - r * 0.55, cx - r * 0.35, cy - k * 0.55, cx, cy - k);
      break;
    }
  }
  cairo_close_path(cr);
}

// White symbol with a dark rim of the tile's own hue, a soft shadow below it.
static void drawSymbol(cairo_t* cr, int colour, double cx, double cy, double size, double line) {
  Rgb deep = shade(starColor(colour), colour == 2 ? 0.42 : 0.38);
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  starSymbol(cr, colour, cx, cy + size * 0.06, size);
  setColor(cr, {0, 0, 0}, 0.28);
  cairo_set_line_width(cr, line * 2);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);
  starSymbol(cr, colour, cx, cy, size);
  setColor(cr, deep);
  cairo_set_line_width(cr, line * 2);
  cairo_stroke_preserve(cr);
  vgrad(cr, cy - size / 2, cy + size / 2, {1, 1, 1}, hex(0xF1F3FF));
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawStarTile(cairo_t* cr, int colour, double x, double y, double size) {
  Rgb c = starColor(colour);
  const double r = size * 0.22;
  // Body with a darker lower edge so the tile reads as a raised gem.
  roundRect(cr, x, y, size, size, r);
  setColor(cr, shade(c, 0.55));
  cairo_fill(cr);
  // Inset 1.5 at the top and sides but 3.5 at the bottom, which leaves the thicker dark edge
  // there.
  roundRect(cr, x + 1.5, y + 1.5, size - 3, size - 5, r * 0.9);
  vgrad(cr, y, y + size, shade(c, 1.28), shade(c, 0.86));
  cairo_fill(cr);
  // Gloss across the top.
  cairo_save(cr);
  roundRect(cr, x + size * 0.12, y + size * 0.07, size * 0.76, size * 0.36, r * 0.7);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y + size * 0.07, 0, y + size * 0.43);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.42);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.03);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this releases only the local one.
  cairo_pattern_destroy(p);
  cairo_restore(cr);
  drawSymbol(cr, colour, x + size / 2, y + size / 2, size * 0.56, size * 0.045);
}

void makeStars(Output& out) {
  static const char* names[5] = {"red", "yellow", "purple", "green", "blue"};
  for (int i = 1; i <= 5; ++i) {
    Canvas c(72, 72);
    drawStarTile(c.cr(), i, 2, 2, 68);
    out.png(std::string("stars/") + names[i - 1] + ".png", c);
  }
  // Colour choice buttons for the brush.
  for (int i = 1; i <= 5; ++i) {
    Canvas c(80, 80);
    roundButton(c.cr(), 40, 39, 78, starColor(i), false);
    drawSymbol(c.cr(), i, 40, 38, 40, 3);
    out.png("ui_cat/Button_" + std::to_string(i) + ".png", c);
  }
  // Ring markers: a soft halo and a bright ring in the colour, with the symbol small at the top.
  for (int i = 1; i <= 5; ++i) {
    Canvas c(96, 96);
    cairo_t* cr = c.cr();
    Rgb col = starColor(i);
    // Three strokes of shrinking width share one radius, giving halo, ring and highlight.
    // cairo_stroke clears the path, so the arc is added again each time.
    cairo_set_line_width(cr, 10);
    cairo_arc(cr, 48, 48, 38, 0, 2 * M_PI);
    setColor(cr, col, 0.25);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 5);
    cairo_arc(cr, 48, 48, 38, 0, 2 * M_PI);
    setColor(cr, shade(col, 1.3));
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_arc(cr, 48, 48, 38, 0, 2 * M_PI);
    setColor(cr, {1, 1, 1}, 0.8);
    cairo_stroke(cr);
    // The ring's top lies at y = 48 - 38 = 10, so a symbol centred at 12 covers it there.
    drawSymbol(cr, i, 48, 12, 18, 1.5);
    out.png("ui_cat/marker_" + std::to_string(i) + ".png", c);
  }
}

}  // namespace gen
