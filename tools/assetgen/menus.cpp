// Start logo, main menu backdrop and its buttons.
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/icons.h"

namespace gen {

namespace {

// Offsets, glow and sparkle radii are multiples of px, so the logo keeps its proportions at the
// two sizes used here, 150 and 120. The glow goes first so that the letters lie over it.
void logoWord(cairo_t* cr, double cx, double cy, double px) {
  glow(cr, cx, cy, px * 2.2, hex(0xFFD45C), 0.3);
  bannerText(cr, "Lumo", cx, cy, px, hex(0xFFF6C0), hex(0xF5A023), hex(0x3A1A6A), px * 0.07);
  sparkle(cr, cx + px * 1.05, cy - px * 0.45, px * 0.22, hex(0xFFF4C0), 1);
  sparkle(cr, cx - px * 1.1, cy + px * 0.35, px * 0.14, hex(0xC8B8FF), 1);
}

// Writes two pictures per call: stem plus ".png" for the normal state and stem plus "_p.png" for
// the pressed one, so stem must come without an extension.
void menuButton(Output& out, const std::string& stem, const std::string& word, Rgb base, int icon) {
  const int w = 360, h = 110;
  for (int p = 0; p < 2; ++p) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    pillButton(cr, 2, 2, w - 4, h - 4, 44, base, p == 1);
    // Icon and word share cy, so they sink together when pressed: 106 * 0.45 = 47.7 normally, 54.7
    // pressed.
    double cy = (h - 4) * 0.45 + (p ? 7 : 0);
    // a small icon on the left keeps the three buttons apart at a glance
    if (icon == 0) starPath(cr, 62, cy, 22, 10);
    // A clock: the rim, then two hands from the centre. Each move_to starts a new subpath; without
    // the first, cairo would join the end of the rim to the hand.
    if (icon == 1) {
      cairo_arc(cr, 62, cy, 20, 0, 2 * M_PI);
      cairo_move_to(cr, 62, cy);
      cairo_line_to(cr, 62, cy - 13);
      cairo_move_to(cr, 62, cy);
      cairo_line_to(cr, 72, cy + 6);
    }
    if (icon == 2) {
      cairo_move_to(cr, 52, cy - 20);
      cairo_line_to(cr, 78, cy);
      cairo_line_to(cr, 52, cy + 20);
      cairo_close_path(cr);
    }
    // The clock is made of open lines and has to be stroked; the star and triangle are outlines to
    // fill. Either call also clears the path before the word is drawn.
    cairo_set_line_width(cr, icon == 1 ? 6 : 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex(0xFFFFFF));
    if (icon == 1)
      cairo_stroke(cr);
    else
      cairo_fill(cr);
    // The word is centred at x = 200 rather than 180, leaving room for the icon around x = 62.
    bannerText(cr, word, w / 2.0 + 20, cy, 48, hex(0xFFFFFF), hex(0xFFF1CC), shade(base, 0.4), 3, false);
    out.png(stem + (p ? "_p.png" : ".png"), c);
  }
}

// Writes a single picture with no pressed twin, and name is the full file name, extension
// included.
void iconButton(Output& out, const std::string& name, Rgb base, int kind) {
  Canvas c(100, 100);
  cairo_t* cr = c.cr();
  roundButton(cr, 50, 49, 96, base, false);
  const double cx = 50, cy = 46, s = 60;
  switch (kind) {
    case 0: speakerIcon(cr, cx + 4, cy, s, hex(0xFFFFFF), true); break;
    case 1: speakerIcon(cr, cx + 4, cy, s, hex(0xFFFFFF), false); break;
    case 2: bannerText(cr, "?", cx, cy, 54, hex(0xFFFFFF), hex(0xFFF1CC), shade(base, 0.4), 3, false); break;
    case 3: dotsIcon(cr, cx, cy, s, hex(0xFFFFFF)); break;
    case 4: giftIcon(cr, cx, cy + 2, s); break;
    case 5: calendarIcon(cr, cx, cy + 2, s); break;
    case 7: gearIcon(cr, cx, cy, s, hex(0xFFFFFF)); break;
    case 8: barsIcon(cr, cx, cy, s, hex(0xFFFFFF)); break;
    case 9: motionIcon(cr, cx, cy, s, hex(0xFFFFFF), true); break;
    case 10: motionIcon(cr, cx, cy, s, hex(0xFFFFFF), false); break;
    // Kind 6, passed for btn_wheel, has no case of its own and lands here, as would any unlisted
    // number.
    default: wheelIcon(cr, cx, cy + 2, s); break;
  }
  out.png(name, c);
}

}  // namespace

void makeMenus(Output& out) {
  {  // start logo covers the screen (placed by its lower-left corner)
    Canvas c(720, 1280);
    nightSky(c.cr(), 720, 1280, 5);
    moon(c.cr(), 560, 260, 60);
    logoWord(c.cr(), 360, 560, 150);
    plainText(c.cr(), "pop the stars", 360, 700, 34, hex(0xDCD6FF), 0.9);
    out.png("ui_cat/olgo.png", c);
  }
  {
    Canvas c(720, 1280);
    cairo_t* cr = c.cr();
    nightSky(cr, 720, 1280, 7);
    moon(cr, 110, 170, 48);
    logoWord(cr, 360, 330, 120);
    // a few tiles scattered along the bottom
    static const double tiles[6][3] = {{70, 1150, -0.2}, {170, 1190, 0.15}, {560, 1170, 0.25},
                                       {650, 1120, -0.1}, {300, 1215, 0.05}, {430, 1220, -0.15}};
    for (int i = 0; i < 6; ++i) {
      // Save and restore keep each tile's shift and turn from adding to the next one's.
      cairo_save(cr);
      cairo_translate(cr, tiles[i][0], tiles[i][1]);
      cairo_rotate(cr, tiles[i][2]);
      // Drawing from -34 with size 68 puts the tile's middle on the origin, so it turns about its
      // own centre. The kinds run 1 to 5, and the sixth tile is 1 again.
      drawStarTile(cr, i % 5 + 1, -34, -34, 68);
      cairo_restore(cr);
    }
    out.png("ui_cat/menu_bg.png", c);
  }
  menuButton(out, "ui_cat/btn_classic", "Classic", hex(0x3DBE5A), 0);
  menuButton(out, "ui_cat/btn_time", "Time", hex(0x4A7FE8), 1);
  menuButton(out, "ui_cat/btn_continue", "Continue", hex(0xF0A12E), 2);
  iconButton(out, "ui_cat/btn_sound_on.png", hex(0x3FB8A8), 0);
  iconButton(out, "ui_cat/btn_sound_off.png", hex(0x7A8094), 1);
  iconButton(out, "ui_cat/btn_help.png", hex(0x5B6BE8), 2);
  iconButton(out, "ui_cat/btn_more.png", hex(0x9A5BF2), 3);
  iconButton(out, "ui_cat/btn_set.png", hex(0x6A4FD0), 7);
  iconButton(out, "ui_cat/btn_stats.png", hex(0x2E9BD6), 8);
  // The motion switch: full motion, and reduced (the wave flattened).
  iconButton(out, "ui_cat/btn_motion_on.png", hex(0x3FB8A8), 9);
  iconButton(out, "ui_cat/btn_motion_off.png", hex(0x7A8094), 10);
  menuButton(out, "ui_cat/btn_newgame", "New game", hex(0x3DBE5A), 0);
  menuButton(out, "ui_cat/btn_resume", "Resume", hex(0xF0A12E), 2);
  {  // a soap bubble: a clear disc with a light rim and a glint
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    cairo_arc(cr, 32, 32, 29, 0, 2 * M_PI);
    // The inner circle sits up and left of the disc's centre, so the clearest spot is off-centre
    // and opacity grows from 0.10 to about 0.55 at the edge.
    cairo_pattern_t* g = cairo_pattern_create_radial(26, 24, 4, 32, 32, 30);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(g, 0.8, 0.75, 0.9, 1, 0.22);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.85, 0.95, 1, 0.55);
    cairo_set_source(cr, g);
    // Preserve keeps the circle as the current path, which the rim stroke below reuses.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 2.5);
    setColor(cr, hex(0xE6F4FF), 0.85);
    cairo_stroke(cr);
    // With y pointing down, 3.6 to 4.5 radians is an arc at the upper left, inside the rim.
    cairo_arc(cr, 32, 32, 20, 3.6, 4.5);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex(0xFFFFFF), 0.9);
    cairo_stroke(cr);
    out.png("ui_cat/bubble.png", c);
  }
  iconButton(out, "ui_cat/btn_gift.png", hex(0xF2884B), 4);
  iconButton(out, "ui_cat/btn_signin.png", hex(0xE05FC0), 5);
  iconButton(out, "ui_cat/btn_wheel.png", hex(0xF0A12E), 6);
}

}  // namespace gen
