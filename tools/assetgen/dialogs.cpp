// Dialog pictures: panels, worded buttons, the daily calendar, the lucky wheel and the message panel.
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/icons.h"

namespace gen {

namespace {


// Writes two pictures per word, the released one under stem.png and the pressed one under
// stem_p.png. The label's outline is a dark shade of the same base colour, so one colour argument
// sets the whole look.
void wordButton(Output& out, const std::string& stem, const std::string& word, int w, int h, Rgb base) {
  for (int p = 0; p < 2; ++p) {
    Canvas c(w, h);
    pillButton(c.cr(), 2, 2, w - 4, h - 4, h * 0.36, base, p == 1);
    // The label moves down with the face: for h = 90 it goes from 38.7 to 45, close to the 5.5 by
    // which the pill's body sinks.
    double cy = (h - 4) * 0.45 + (p ? h * 0.07 : 0);
    bannerText(c.cr(), word, w / 2.0, cy, h * 0.42, hex(0xFFFFFF), hex(0xFFF1CC), shade(base, 0.4), 3, false);
    out.png(stem + (p ? "_p.png" : ".png"), c);
  }
}

void closeButton(Output& out) {
  for (int p = 0; p < 2; ++p) {
    Canvas c(84, 84);
    cairo_t* cr = c.cr();
    roundButton(cr, 42, 41, 80, hex(0xE8413C), p == 1);
    // The cross drops by 6 when pressed, to go with the lowered face.
    double cy = p ? 45 : 39;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The first pass draws the cross 13 wide in dark red and the second 8 wide in white over it,
    // leaving a dark edge of 2.5 on each side.
    for (int pass = 0; pass < 2; ++pass) {
      cairo_move_to(cr, 42 - 14, cy - 14);
      cairo_line_to(cr, 42 + 14, cy + 14);
      // A second move_to starts a new sub-path, so both bars are stroked together and no line
      // links them.
      cairo_move_to(cr, 42 + 14, cy - 14);
      cairo_line_to(cr, 42 - 14, cy + 14);
      cairo_set_line_width(cr, pass ? 8 : 13);
      setColor(cr, pass ? hex(0xFFFFFF) : shade(hex(0xE8413C), 0.4));
      cairo_stroke(cr);
    }
    out.png(p ? "ui_cat/btn_close_p.png" : "ui_cat/btn_close.png", c);
  }
}

void dimmer(Output& out, const std::string& name, double alpha) {
  Canvas c(720, 1280);
  setColor(c.cr(), hex(0x04051A), alpha);
  // Paint covers the whole canvas with one even colour and opacity, so what lies beneath is
  // darkened uniformly.
  cairo_paint(c.cr());
  out.png(name, c);
}

void dialogBackground(Output& out) {
  Canvas c(600, 720);
  cairo_t* cr = c.cr();
  // The panel starts at y 24 while the ribbon starts at y 4, so the ribbon straddles the panel's
  // top edge and has to be drawn after it.
  panel(cr, 6, 24, 588, 690, 40, hex(0x4A3AA8), hex(0x21195E));
  // title ribbon
  roundRect(cr, 130, 4, 340, 64, 30);
  vgrad(cr, 4, 68, hex(0xFFD45C), hex(0xF08A1C));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 3);
  setColor(cr, hex(0x7A3E0A));
  cairo_stroke(cr);
  // Odd sparkles are lifted by 16, so the row zigzags between y 690 and 674 at x 60, 180, 300, 420
  // and 540.
  for (int i = 0; i < 5; ++i) sparkle(cr, 60 + i * 120, 690 - (i % 2) * 16, 8, hex(0xFFF0B0), 0.7);
  out.png("ui_cat/dialog_bg.png", c);
}

// Draws the calendar as separate pictures: background, title, leaf, seven day cards, two chest
// states and the stamp. Each has a canvas of its own, so no path, colour or transform carries over
// from one to the next.
void calendar(Output& out) {
  {  // panel: title at (300, 600), close at (560, 600), days in two rows at y 440 and 240 (from the bottom)
    Canvas c(620, 700);
    cairo_t* cr = c.cr();
    panel(cr, 6, 40, 608, 656, 40, hex(0x5140B0), hex(0x241B66));
    roundRect(cr, 30, 150, 560, 470, 24);
    setColor(cr, hex(0x0A0C30), 0.35);
    cairo_fill(cr);
    out.png("ui_cat/ui_gamebdddg.png", c);
  }
  {
    Canvas c(340, 96);
    cairo_t* cr = c.cr();
    roundRect(cr, 6, 10, 328, 76, 36);
    vgrad(cr, 10, 86, hex(0xFF7A8A), hex(0xD2294F));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, hex(0xFFE39A));
    cairo_stroke(cr);
    bannerText(cr, "Daily Gift", 170, 47, 40, hex(0xFFFFFF), hex(0xFFE8B0), hex(0x7A1230), 3);
    out.png("ui_cat/qiandao.png", c);
  }
  {
    Canvas c(80, 80);
    cairo_t* cr = c.cr();
    // Two curves form the outline, out from the stem at (10, 70) to the tip at (72, 8) and back
    // again.
    cairo_move_to(cr, 10, 70);
    cairo_curve_to(cr, 6, 30, 36, 6, 72, 8);
    cairo_curve_to(cr, 74, 46, 46, 74, 10, 70);
    cairo_close_path(cr);
    vgrad(cr, 8, 72, hex(0x8FE36A), hex(0x2F9A45));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, hex(0x17522A));
    cairo_stroke(cr);
    // The stroke above has used up the outline, so the vein starts as a fresh path from the same
    // stem point.
    cairo_move_to(cr, 10, 70);
    cairo_curve_to(cr, 30, 48, 48, 30, 66, 14);
    cairo_set_line_width(cr, 2.5);
    setColor(cr, hex(0xD8FFC0), 0.8);
    cairo_stroke(cr);
    out.png("ui_cat/leaf.png", c);
  }
  // These amounts are painted into the cards as text, "x10" for the first day; changing one here
  // alters the picture and nothing else.
  static const int reward[7] = {10, 15, 25, 40, 60, 85, 150};
  for (int d = 0; d < 7; ++d) {
    Canvas c(120, 150);
    cairo_t* cr = c.cr();
    // The seventh card stands out through a gold base and a larger coin, 56 instead of 46.
    Rgb base = d == 6 ? hex(0xF0A63A) : hex(0x6C5CE0);
    // The shadow reaches down to y 146 and the card to y 140, so a strip of 6 shows below it.
    roundRect(cr, 4, 8, 112, 138, 18);
    setColor(cr, {0, 0, 0}, 0.3);
    cairo_fill(cr);
    roundRect(cr, 4, 4, 112, 136, 18);
    vgrad(cr, 4, 140, shade(base, 1.3), shade(base, 0.8));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, hex(0xFFE39A));
    cairo_stroke(cr);
    plainText(cr, "Day " + std::to_string(d + 1), 60, 24, 20, hex(0xFFFFFF));
    coinIcon(cr, 60, 74, d == 6 ? 56 : 46);
    plainText(cr, "x" + std::to_string(reward[d]), 60, 122, 24, hex(0xFFF1B0));
    out.png("ui_cat/b" + std::to_string(d + 1) + ".png", c);
  }
  {
    Canvas c(120, 110);
    chestIcon(c.cr(), 60, 58, 104, false);
    out.png("ui_cat/sd.png", c);
  }
  {  // the opened chest, left disabled: only its rim, so the stamp put on the day shows through
    Canvas c(120, 110);
    cairo_t* cr = c.cr();
    roundRect(cr, 8, 12, 104, 88, 14);
    cairo_set_line_width(cr, 4);
    setColor(cr, hex(0xFFD36A), 0.55);
    cairo_stroke(cr);
    out.png("ui_cat/sd_open.png", c);
  }
  {  // "got it" stamp, shown at 0.6 scale over a day
    Canvas c(160, 160);
    cairo_t* cr = c.cr();
    // With the origin in the middle, the rings, the tick and the caption all tilt together, about
    // 14 degrees anticlockwise.
    cairo_translate(cr, 80, 80);
    cairo_rotate(cr, -0.25);
    Rgb red = hex(0xE8323C);
    cairo_arc(cr, 0, 0, 70, 0, 2 * M_PI);
    cairo_set_line_width(cr, 7);
    setColor(cr, red, 0.9);
    cairo_stroke(cr);
    cairo_arc(cr, 0, 0, 58, 0, 2 * M_PI);
    cairo_set_line_width(cr, 3);
    // No colour is set again here, so the inner ring and the tick reuse the red at 0.9; the
    // caption sets its own opacity.
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, -28, -8);
    cairo_line_to(cr, -8, 12);
    cairo_line_to(cr, 30, -28);
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);
    plainText(cr, "GOT IT", 0, 34, 22, red, 0.95);
    out.png("ui_cat/lingfquguo.png", c);
  }
}

void wheel(Output& out) {
  {
    Canvas c(720, 1280);
    nightSky(c.cr(), 720, 1280, 23, hex(0x140A3A), hex(0x4A1E5A));
    glow(c.cr(), 360, 690, 420, hex(0xFFD45C), 0.18);
    out.png("ui_cat/back_1.png", c);
  }
  {
    // Sector s covers 45 degrees starting s x 45 degrees anticlockwise from the top: turning the disk
    // clockwise by s x 45 + jitter brings it under the pointer.
    static const char* prize[8] = {"10", "100", "200", "50", "50", "20", "20", "20"};
    static const int icon[8] = {0, 4, 0, 4, 0, 2, 3, 1};  // 0 coin, 1 hammer, 2 reset, 3 brush, 4 all
    // All three tables are indexed by the sector s and must be reordered together; sector 1, for
    // instance, pairs "100" with icon 4.
    static const std::uint32_t cols[8] = {0xFF6B6B, 0xFFC21F, 0x9A5BF2, 0x35B957,
                                          0x2E86EE, 0xFF8A3D, 0xE05FC0, 0x3FB8A8};
    const int S = 560;
    const double cx = S / 2.0, cy = S / 2.0, R = 262;
    Canvas c(S, S);
    cairo_t* cr = c.cr();
    // Painted from back to front: a shadow 6 lower, a gold disk of radius 274, then sectors of
    // radius 262 that leave a rim 12 wide.
    cairo_arc(cr, cx, cy + 6, R + 12, 0, 2 * M_PI);
    setColor(cr, {0, 0, 0}, 0.35);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, R + 12, 0, 2 * M_PI);
    vgrad(cr, cy - R, cy + R, hex(0xFFE08A), hex(0xD2841A));
    cairo_fill(cr);
    for (int s = 0; s < 8; ++s) {
      // angles in cairo: 0 = right, clockwise; top = -90 degrees; anticlockwise means decreasing.
      double a1 = (-90.0 - s * 45.0) * M_PI / 180, a0 = a1 - 45.0 * M_PI / 180;
      // For s = 0 the angles are -135 and -90 degrees, the wedge just left of the top. cairo_arc
      // runs towards increasing angles, so the smaller one goes first; starting at the centre and
      // closing the path adds the two straight edges.
      cairo_move_to(cr, cx, cy);
      cairo_arc(cr, cx, cy, R, a0, a1);
      cairo_close_path(cr);
      // Up to radius 30 the lighter inner colour is flat; from there it darkens towards the rim.
      cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 30, cx, cy, R);
      Rgb k = hex(cols[s]);
      Rgb in = shade(k, 1.35), ou = shade(k, 0.85);
      cairo_pattern_add_color_stop_rgb(p, 0, in.r, in.g, in.b);
      cairo_pattern_add_color_stop_rgb(p, 1, ou.r, ou.g, ou.b);
      cairo_set_source(cr, p);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(p);
      cairo_set_line_width(cr, 4);
      setColor(cr, hex(0xFFF4D0));
      cairo_stroke(cr);
      // label and icon along the sector's middle radius, upright towards the rim
      double mid = (a0 + a1) / 2;
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      // Turns the axes so that up points along the middle of the sector. For s = 0 the middle is
      // -112.5 degrees and the rotation -22.5, after which a y of -R + 42 means 220 out from the
      // centre.
      cairo_rotate(cr, mid + M_PI / 2);
      plainText(cr, prize[s], 0, -R + 42, 38, hex(0xFFFFFF));
      switch (icon[s]) {
        case 0: coinIcon(cr, 0, -R + 110, 62); break;
        case 1: hammerIcon(cr, 0, -R + 112, 70); break;
        case 2: resetIcon(cr, 0, -R + 112, 66, hex(0xFFFFFF)); break;
        case 3: brushIcon(cr, 0, -R + 112, 70); break;
        default:
          // The combined prize has to fit three icons, so they are smaller: the coin is nearer the
          // rim, with hammer and brush side by side closer to the centre.
          coinIcon(cr, 0, -R + 96, 42);
          hammerIcon(cr, -22, -R + 140, 40);
          brushIcon(cr, 22, -R + 140, 40);
          break;
      }
      // Undoes the sector's rotation; otherwise the next wedge would be placed on top of it.
      cairo_restore(cr);
    }
    for (int i = 0; i < 16; ++i) {
      double a = i * M_PI / 8 - M_PI / 2;
      // The sixteen dots sit 22.5 degrees apart at radius 268, the middle of the gold rim.
      cairo_arc(cr, cx + (R + 6) * std::cos(a), cy + (R + 6) * std::sin(a), 5, 0, 2 * M_PI);
      setColor(cr, i % 2 ? hex(0xFFFFFF) : hex(0xFFF08A));
      cairo_fill(cr);
    }
    out.png("ui_cat/luopan.png", c);
  }
  {  // chain from the top of the screen down to the pointer
    Canvas c(40, 300);
    cairo_t* cr = c.cr();
    for (int i = 0; i < 12; ++i) {
      // Links are 26 high at a spacing of 24, so neighbours overlap by 2; the last one is centred
      // at y 276 and ends at 289, inside the canvas.
      double y = 12 + i * 24;
      cairo_save(cr);
      cairo_translate(cr, 20, y);
      // Odd links are narrowed to 45 percent, as if seen edge-on.
      cairo_scale(cr, i % 2 ? 0.45 : 1.0, 1.0);
      roundRect(cr, -10, -13, 20, 26, 10);
      // Restoring before the stroke keeps the line width even; stroked under the squeeze, the
      // narrow links would get thin sides.
      cairo_restore(cr);
      cairo_set_line_width(cr, 5);
      setColor(cr, hex(0xE2B34A));
      // Keeping the path lets the thin dark line run along the middle of the wide gold one.
      cairo_stroke_preserve(cr);
      cairo_set_line_width(cr, 1.5);
      setColor(cr, hex(0x6A4510));
      cairo_stroke(cr);
    }
    out.png("ui_cat/lian.png", c);
  }
  {  // ornament: a small cluster of stars
    Canvas c(160, 160);
    sparkle(c.cr(), 80, 70, 40, hex(0xFFE27A), 1);
    sparkle(c.cr(), 36, 112, 20, hex(0xB9A6FF), 1);
    sparkle(c.cr(), 122, 122, 16, hex(0x9FE0FF), 1);
    out.png("ui_cat/xzhaodd.png", c);
  }
  {  // pointer, tip down
    Canvas c(80, 120);
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 40, 114);
    cairo_curve_to(cr, 18, 70, 6, 50, 6, 36);
    // From 180 to 360 degrees the arc passes over the top. It begins at (6, 36) and ends at (74,
    // 36), exactly where the two side curves meet it, so the outline has no steps.
    cairo_arc(cr, 40, 36, 34, M_PI, 2 * M_PI);
    cairo_curve_to(cr, 74, 50, 62, 70, 40, 114);
    cairo_close_path(cr);
    vgrad(cr, 2, 114, hex(0xFF7A7A), hex(0xC81E2E));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    setColor(cr, hex(0xFFF4D0));
    cairo_stroke(cr);
    cairo_arc(cr, 40, 36, 12, 0, 2 * M_PI);
    setColor(cr, hex(0xFFF4D0));
    cairo_fill(cr);
    out.png("ui_cat/zhizheng.png", c);
  }
  {  // spin button in the disk's centre
    Canvas c(150, 150);
    roundButton(c.cr(), 75, 74, 146, hex(0xF2453D), false);
    bannerText(c.cr(), "SPIN", 75, 70, 40, hex(0xFFFFFF), hex(0xFFE8B0), hex(0x7A1230), 3, false);
    out.png("ui_cat/anniu.png", c);
  }
}

void messagePanel(Output& out) {
  // The message label is a 350 x 120 box centred at (400, 80), from the lower-left corner.
  Canvas c(600, 180);
  cairo_t* cr = c.cr();
  panel(cr, 4, 4, 592, 172, 30, hex(0xFFF6DE), hex(0xF5D9A0));
  // Seen from the top, the label's centre is at y 100 and its box starts at x 400 - 175 = 225, so
  // the gift is kept to the left at x 110.
  giftIcon(cr, 110, 92, 120);
  out.png("ui_cat/icon_popmsg.png", c);
}

}  // namespace

// Runs every dialog group once. The calls share nothing but the output, so their order matters
// only for the recorded names; each worded button adds two.
void makeDialogs(Output& out) {
  dialogBackground(out);
  dimmer(out, "bank.png", 0.6);
  closeButton(out);
  wordButton(out, "ui_cat/btn_ok", "OK", 220, 90, hex(0x3DBE5A));
  wordButton(out, "ui_cat/btn_close_text", "Close", 220, 90, hex(0xE8594C));
  wordButton(out, "ui_cat/btn_play_on", "Play on", 220, 90, hex(0x3FB8A8));
  wordButton(out, "ui_cat/btn_leave", "Leave", 220, 90, hex(0xE8594C));
  wordButton(out, "ui_cat/btn_retry", "Retry", 220, 90, hex(0xF0A12E));
  wordButton(out, "ui_cat/btn_menu", "Menu", 220, 90, hex(0x4A7FE8));
  calendar(out);
  wheel(out);
  messagePanel(out);
}

}  // namespace gen
