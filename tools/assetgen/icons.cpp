/*
 * Draws picture elements as cairo vector paths straight into the caller's context: icons, glints,
 * the moon, a night sky, panel frames and a mascot. The icons take a centre and a size and express
 * their lengths as fractions of that size, so one routine serves small and large canvases. A shape
 * is typically filled with its path preserved and then stroked, and later shapes cover earlier
 * ones, so statement order is layer order. Some routines build on others: the bear holds the
 * hammer or brush, the sky scatters sparkles. Call them with no path pending; several leave the
 * source colour and line width changed.
 */
#include "tools/assetgen/icons.h"

#include <cmath>

namespace gen {

namespace {
const Rgb kInk = hex(0x2A1A3A);  // outline colour of drawn objects

// Strokes the path that a preceding cairo_fill_preserve left in place and consumes it, so the next
// shape starts clean. Half of lw falls inside the shape, over its fill.
void outlineFill(cairo_t* cr, double lw) {
  cairo_set_line_width(cr, lw);
  setColor(cr, kInk);
  cairo_stroke(cr);
}
}  // namespace

// Works in a local frame with the origin at (cx, cy). Translating before rotating makes the hammer
// turn about its own centre; positive angles turn clockwise because y points down.
void hammerIcon(cairo_t* cr, double cx, double cy, double s, double angleDeg) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angleDeg * M_PI / 180);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The handle starts at -0.12 s and the head ends at -0.1 s, so the head, drawn later, covers the
  // joint.
  const double lw = s * 0.035;
  // handle
  roundRect(cr, -s * 0.07, -s * 0.12, s * 0.14, s * 0.58, s * 0.06);
  vgrad(cr, -s * 0.1, s * 0.46, hex(0xD9955A), hex(0x8A4E25));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  // grip band
  roundRect(cr, -s * 0.085, s * 0.26, s * 0.17, s * 0.2, s * 0.05);
  setColor(cr, hex(0xE2483E));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  // head
  roundRect(cr, -s * 0.32, -s * 0.4, s * 0.64, s * 0.3, s * 0.07);
  vgrad(cr, -s * 0.4, -s * 0.1, hex(0xE9EEF7), hex(0x7D8797));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  roundRect(cr, -s * 0.28, -s * 0.37, s * 0.4, s * 0.07, s * 0.03);
  setColor(cr, {1, 1, 1}, 0.7);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Same local frame as hammerIcon. paint colours the bristles alone, running from the given colour
// at the tip to a shade of it at the ferrule.
void brushIcon(cairo_t* cr, double cx, double cy, double s, double angleDeg, Rgb paint) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angleDeg * M_PI / 180);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double lw = s * 0.035;
  // handle
  roundRect(cr, -s * 0.065, -s * 0.05, s * 0.13, s * 0.5, s * 0.06);
  vgrad(cr, -s * 0.05, s * 0.45, hex(0x4FA3FF), hex(0x2351A8));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  // ferrule
  roundRect(cr, -s * 0.1, -s * 0.15, s * 0.2, s * 0.13, s * 0.03);
  vgrad(cr, -s * 0.15, -s * 0.02, hex(0xF2F4F8), hex(0x8F96A3));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  // bristles with a painted tip
  cairo_move_to(cr, -s * 0.1, -s * 0.15);
  cairo_curve_to(cr, -s * 0.14, -s * 0.3, -s * 0.06, -s * 0.42, 0, -s * 0.47);
  // Mirrors the curve before it, so the tip stays symmetric; change the control points of both
  // together.
  cairo_curve_to(cr, s * 0.06, -s * 0.42, s * 0.14, -s * 0.3, s * 0.1, -s * 0.15);
  cairo_close_path(cr);
  vgrad(cr, -s * 0.47, -s * 0.15, paint, shade(paint, 0.75));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  cairo_move_to(cr, -s * 0.03, -s * 0.2);
  cairo_line_to(cr, -s * 0.02, -s * 0.38);
  cairo_set_line_width(cr, lw * 0.8);
  setColor(cr, {1, 1, 1}, 0.6);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Three bars rise from one baseline at cy + 0.36 s. For s = 100 their left edges lie at cx - 36,
// cx - 9 and cx + 18, and the tallest tops out at cy - 42.
void barsIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
  cairo_save(cr);
  const double w = s * 0.2, base = cy + s * 0.36;
  const double heights[3] = {0.35, 0.55, 0.78};
  for (int i = 0; i < 3; ++i) {
    const double x = cx - s * 0.36 + i * s * 0.27;
    cairo_rectangle(cr, x, base - s * heights[i], w, s * heights[i]);
    setColor(cr, kInk);
    cairo_set_line_width(cr, s * 0.06);
    // The outline goes first, so the fill hides its inner half and 0.03 s shows around each bar.
    // That leaves 0.01 s of the 0.07 s gap between neighbours.
    cairo_stroke_preserve(cr);
    setColor(cr, c);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// With full unset the amplitude is 0 and the same two curves collapse into a straight line, so
// both states share one path.
void motionIcon(cairo_t* cr, double cx, double cy, double s, Rgb c, bool full) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double x0 = cx - s * 0.4, x1 = cx + s * 0.4, amp = full ? s * 0.22 : 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    cairo_new_path(cr);
    cairo_move_to(cr, x0, cy);
    // A cubic whose two control points share an offset reaches three quarters of it: for s = 100
    // they sit 44 above the centre line and the crest is 33 high.
    cairo_curve_to(cr, cx - s * 0.2, cy - amp * 2, cx - s * 0.1, cy - amp * 2, cx, cy);
    cairo_curve_to(cr, cx + s * 0.1, cy + amp * 2, cx + s * 0.2, cy + amp * 2, x1, cy);
    // The first pass lays a wider dark line and the second a narrower coloured one, leaving a rim
    // of 0.03 s on each side.
    cairo_set_line_width(cr, pass == 0 ? s * 0.16 : s * 0.1);
    setColor(cr, pass == 0 ? kInk : c);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void undoIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
  const double r = s * 0.26, lw = s * 0.12;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The hook: from the tip at the left, over a half turn on the right, down to the tail.
  const double ax = cx - s * 0.28, ay = cy - r;
  // The dark pass finishes both hook and arrowhead before any colour goes on. Outlining each part
  // separately would leave a dark seam where they meet.
  for (int pass = 0; pass < 2; ++pass) {
    cairo_new_path(cr);
    // The line starts inside the arrowhead, which spans cx - 0.32 s to cx - 0.12 s, so the round
    // cap at cx - 0.2 s stays hidden.
    cairo_move_to(cr, ax + s * 0.08, ay);
    cairo_line_to(cr, cx + s * 0.04, ay);
    cairo_arc(cr, cx + s * 0.04, cy, r, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, cx - s * 0.22, cy + r);
    cairo_set_line_width(cr, pass == 0 ? lw + s * 0.06 : lw);
    setColor(cr, pass == 0 ? kInk : c);
    cairo_stroke(cr);
    // The arrowhead pointing left.
    const double h = s * 0.2;
    cairo_move_to(cr, ax - h * 0.2, ay);
    cairo_line_to(cr, ax + h * 0.8, ay - h * 0.8);
    cairo_line_to(cr, ax + h * 0.8, ay + h * 0.8);
    cairo_close_path(cr);
    if (pass == 0) {
      cairo_set_line_width(cr, s * 0.06);
      setColor(cr, kInk);
      cairo_stroke_preserve(cr);
    } else {
      setColor(cr, c);
    }
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// Two arcs half a turn apart, each ending in an arrowhead, chase each other clockwise on screen.
void resetIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
  const double r = s * 0.32, lw = s * 0.11;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 2; ++i) {
    // Each arc covers 0.68 of a half turn, from 21.6 to 144 degrees for the first. The remaining
    // 57.6 degrees before the next arc hold the arrowhead.
    double a0 = i * M_PI + M_PI * 0.12, a1 = i * M_PI + M_PI * 0.8;
    for (int pass = 0; pass < 2; ++pass) {
      cairo_new_path(cr);
      cairo_arc(cr, cx, cy, r, a0, a1);
      cairo_set_line_width(cr, pass == 0 ? lw + s * 0.06 : lw);
      setColor(cr, pass == 0 ? kInk : c);
      cairo_stroke(cr);
      // arrowhead at the end of the arc, pointing along it
      double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
      double tx = -std::sin(a1), ty = std::cos(a1);  // tangent (direction of travel)
      // The outward normal at the arc's end. The head's base spreads 0.75 h to either side along
      // it, and its tip lies h ahead along the tangent.
      double nx = std::cos(a1), ny = std::sin(a1);
      double h = s * 0.2;
      cairo_move_to(cr, ex + tx * h, ey + ty * h);
      cairo_line_to(cr, ex + nx * h * 0.75, ey + ny * h * 0.75);
      cairo_line_to(cr, ex - nx * h * 0.75, ey - ny * h * 0.75);
      cairo_close_path(cr);
      if (pass == 0) {
        cairo_set_line_width(cr, s * 0.06);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setColor(cr, kInk);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
      } else {
        setColor(cr, c);
        cairo_fill(cr);
      }
    }
  }
  cairo_restore(cr);
}

// The bars span -0.3 s to -0.08 s and 0.08 s to 0.3 s, so the pair is centred on cx. Nothing is
// saved here: source and line width stay changed for the caller.
void pauseIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
  for (int i = 0; i < 2; ++i) {
    roundRect(cr, cx + (i ? s * 0.08 : -s * 0.3), cy - s * 0.3, s * 0.22, s * 0.6, s * 0.06);
    setColor(cr, c);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, s * 0.04);
    setColor(cr, kInk, 0.6);
    cairo_stroke(cr);
  }
}

void speakerIcon(cairo_t* cr, double cx, double cy, double s, Rgb c, bool on) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The body is 0.38 s wide, which puts the mouth of the cone exactly at cx; the waves are centred
  // on that point.
  double x = cx - s * 0.38;
  cairo_move_to(cr, x, cy - s * 0.12);
  cairo_line_to(cr, x + s * 0.16, cy - s * 0.12);
  cairo_line_to(cr, x + s * 0.38, cy - s * 0.32);
  cairo_line_to(cr, x + s * 0.38, cy + s * 0.32);
  cairo_line_to(cr, x + s * 0.16, cy + s * 0.12);
  cairo_line_to(cr, x, cy + s * 0.12);
  cairo_close_path(cr);
  setColor(cr, c);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, s * 0.04);
  setColor(cr, kInk, 0.6);
  cairo_stroke(cr);
  // This width serves both branches, and the colour serves the waves; the muted branch replaces it
  // with red.
  cairo_set_line_width(cr, s * 0.08);
  setColor(cr, c);
  if (on) {
    for (int i = 0; i < 2; ++i) {
      cairo_new_path(cr);
      // Quarter-turn arcs facing right, with radii of 0.18 s and 0.34 s.
      cairo_arc(cr, x + s * 0.38, cy, s * (0.18 + 0.16 * i), -M_PI / 4, M_PI / 4);
      cairo_stroke(cr);
    }
  } else {
    double ox = cx + s * 0.24;
    cairo_move_to(cr, ox - s * 0.12, cy - s * 0.12);
    cairo_line_to(cr, ox + s * 0.12, cy + s * 0.12);
    cairo_move_to(cr, ox + s * 0.12, cy - s * 0.12);
    cairo_line_to(cr, ox - s * 0.12, cy + s * 0.12);
    setColor(cr, hex(0xFF5A5A));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Painted from back to front: box, lid, ribbon, bow. The lid reaches 0.02 s below the box's top
// edge, so no gap opens between them.
void giftIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double lw = s * 0.04;
  roundRect(cr, cx - s * 0.34, cy - s * 0.1, s * 0.68, s * 0.46, s * 0.05);
  vgrad(cr, cy - s * 0.1, cy + s * 0.36, hex(0xFF6B7A), hex(0xC8324A));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  roundRect(cr, cx - s * 0.4, cy - s * 0.24, s * 0.8, s * 0.16, s * 0.04);
  vgrad(cr, cy - s * 0.24, cy - s * 0.08, hex(0xFF8A96), hex(0xE0455C));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  // Runs from the top of the lid to the bottom of the box, tying the two together.
  cairo_rectangle(cr, cx - s * 0.07, cy - s * 0.24, s * 0.14, s * 0.6);
  setColor(cr, hex(0xFFD34D));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw * 0.8);
  for (int side = -1; side <= 1; side += 2) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy - s * 0.24);
    // Each loop starts and ends at the knot on the lid; side mirrors the control points.
    cairo_curve_to(cr, cx + side * s * 0.1, cy - s * 0.5, cx + side * s * 0.34, cy - s * 0.42, cx, cy - s * 0.24);
    setColor(cr, hex(0xFFD34D));
    cairo_fill_preserve(cr);
    outlineFill(cr, lw * 0.8);
  }
  cairo_restore(cr);
}

void calendarIcon(cairo_t* cr, double cx, double cy, double s) {
  cairo_save(cr);
  const double lw = s * 0.04;
  roundRect(cr, cx - s * 0.36, cy - s * 0.3, s * 0.72, s * 0.66, s * 0.08);
  setColor(cr, hex(0xFDFBF4));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  // Shares the page's top edge, width and corner radius, so the coloured strip follows its rounded
  // corners.
  roundRect(cr, cx - s * 0.36, cy - s * 0.3, s * 0.72, s * 0.2, s * 0.08);
  setColor(cr, hex(0xF0524F));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  for (int i = -1; i <= 1; i += 2) {
    // The binding rings rise 0.1 s above the page, so the picture extends to cy - 0.4 s although
    // the page starts at cy - 0.3 s.
    roundRect(cr, cx + i * s * 0.18 - s * 0.04, cy - s * 0.4, s * 0.08, s * 0.18, s * 0.04);
    setColor(cr, hex(0xB9C0CF));
    cairo_fill_preserve(cr);
    outlineFill(cr, lw * 0.7);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, cx - s * 0.16, cy + s * 0.1);
  cairo_line_to(cr, cx - s * 0.03, cy + s * 0.23);
  cairo_line_to(cr, cx + s * 0.2, cy - s * 0.02);
  cairo_set_line_width(cr, s * 0.09);
  setColor(cr, hex(0x2FB457));
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Eight slices of 45 degrees start at the top. Four colours repeat, so slice 0 matches slice 4
// opposite and neighbours differ.
void wheelIcon(cairo_t* cr, double cx, double cy, double s) {
  static const std::uint32_t cols[4] = {0xFF5A5A, 0xFFC21F, 0x35B957, 0x2E86EE};
  const double r = s * 0.4;
  for (int i = 0; i < 8; ++i) {
    cairo_move_to(cr, cx, cy);
    // The arc draws a line from the current point to its start, so the move to the centre is what
    // makes this a wedge.
    cairo_arc(cr, cx, cy, r, i * M_PI / 4 - M_PI / 2, (i + 1) * M_PI / 4 - M_PI / 2);
    cairo_close_path(cr);
    setColor(cr, hex(cols[i % 4]));
    cairo_fill(cr);
  }
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_line_width(cr, s * 0.06);
  setColor(cr, hex(0xFFE9A8));
  // Keeping the path lets the thin dark line run along the middle of the pale rim.
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, s * 0.02);
  setColor(cr, kInk);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, s * 0.08, 0, 2 * M_PI);
  setColor(cr, hex(0xFFF4D0));
  cairo_fill(cr);
  // The pointer overlaps the rim and points down at the border between the last slice and the
  // first.
  cairo_move_to(cr, cx - s * 0.08, cy - r - s * 0.08);
  cairo_line_to(cr, cx + s * 0.08, cy - r - s * 0.08);
  cairo_line_to(cr, cx, cy - r + s * 0.1);
  cairo_close_path(cr);
  setColor(cr, hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  outlineFill(cr, s * 0.02);
}

void dotsIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
  for (int i = -1; i <= 1; ++i) {
    cairo_arc(cr, cx + i * s * 0.26, cy, s * 0.09, 0, 2 * M_PI);
    setColor(cr, c);
    // Filling inside the loop clears the path; otherwise the next arc would be joined to this dot
    // by a line.
    cairo_fill(cr);
  }
}

// Sixteen arcs of 22.5 degrees alternate between the outer and inner radius. cairo_arc joins each
// to the last with a straight line, and since they meet at the same angle, those lines form the
// radial sides of the teeth.
void gearIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
  const int teeth = 8;
  const double ro = s * 0.46, ri = s * 0.34;
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
    const double r = (i % 2) ? ri : ro;
    cairo_arc(cr, cx, cy, r, a0, a1);
  }
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  // Running the circle backwards cancels the winding of the outline under cairo's default fill
  // rule, so the centre stays open and the background shows. The new sub-path avoids a line from
  // rim to hole.
  cairo_arc_negative(cr, cx, cy, s * 0.15, 2 * M_PI, 0);
  setColor(cr, c);
  cairo_fill(cr);
}

// d is nominal: the dark edge is shifted down and ends 1.04 radii below the centre. For d = 44
// that is 22.88, so leave room under the coin.
void coinIcon(cairo_t* cr, double cx, double cy, double d) {
  const double r = d / 2;
  cairo_arc(cr, cx, cy + r * 0.08, r * 0.96, 0, 2 * M_PI);
  setColor(cr, hex(0xA8620C));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r * 0.92, 0, 2 * M_PI);
  vgrad(cr, cy - r, cy + r, hex(0xFFE889), hex(0xE79A14));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r * 0.7, 0, 2 * M_PI);
  // The floor of 1 keeps the ring visible on small coins; it applies for radii below 12.5.
  cairo_set_line_width(cr, std::max(1.0, r * 0.08));
  setColor(cr, hex(0xC77A0A), 0.8);
  cairo_stroke(cr);
  starPath(cr, cx, cy + r * 0.04, r * 0.48, r * 0.21);
  setColor(cr, hex(0xFFF6C9));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, r * 0.06));
  setColor(cr, hex(0xC77A0A));
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_arc(cr, cx - r * 0.35, cy - r * 0.4, r * 0.18, 0, 2 * M_PI);
  setColor(cr, {1, 1, 1}, 0.6);
  cairo_fill(cr);
  cairo_restore(cr);
}

void chestIcon(cairo_t* cr, double cx, double cy, double s, bool open) {
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double lw = s * 0.03;
  // The light must go first so that the box and lid cover its middle.
  if (open) glow(cr, cx, cy - s * 0.1, s * 0.5, hex(0xFFE27A), 0.8);
  roundRect(cr, cx - s * 0.4, cy - s * 0.05, s * 0.8, s * 0.42, s * 0.05);
  vgrad(cr, cy - s * 0.05, cy + s * 0.37, hex(0xC57A3C), hex(0x7D431B));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  // lid
  double ly = open ? cy - s * 0.42 : cy - s * 0.3;
  cairo_move_to(cr, cx - s * 0.4, ly + s * 0.25);
  cairo_curve_to(cr, cx - s * 0.4, ly - s * 0.02, cx + s * 0.4, ly - s * 0.02, cx + s * 0.4, ly + s * 0.25);
  cairo_close_path(cr);
  vgrad(cr, ly, ly + s * 0.25, hex(0xD98C4A), hex(0x8F4E22));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw);
  for (int i = -1; i <= 1; i += 2) {
    cairo_rectangle(cr, cx + i * s * 0.25 - s * 0.05, cy - s * 0.05, s * 0.1, s * 0.42);
    setColor(cr, hex(0xFFCF4A));
    cairo_fill_preserve(cr);
    outlineFill(cr, lw * 0.7);
  }
  // Drawn last because the lock plate straddles the closed seam.
  roundRect(cr, cx - s * 0.08, cy - s * 0.08, s * 0.16, s * 0.18, s * 0.03);
  setColor(cr, hex(0xFFE070));
  cairo_fill_preserve(cr);
  outlineFill(cr, lw * 0.7);
  cairo_restore(cr);
}

// A four-pointed star over a soft glow of half its opacity. The glow reaches 1.1 r, a little past
// the points.
void sparkle(cairo_t* cr, double cx, double cy, double r, Rgb c, double a) {
  glow(cr, cx, cy, r * 1.1, c, a * 0.5);
  cairo_move_to(cr, cx, cy - r);
  // Both control points sit close to the centre, which pulls the sides inward and leaves thin
  // spikes.
  cairo_curve_to(cr, cx + r * 0.1, cy - r * 0.1, cx + r * 0.1, cy - r * 0.1, cx + r, cy);
  cairo_curve_to(cr, cx + r * 0.1, cy + r * 0.1, cx + r * 0.1, cy + r * 0.1, cx, cy + r);
  cairo_curve_to(cr, cx - r * 0.1, cy + r * 0.1, cx - r * 0.1, cy + r * 0.1, cx - r, cy);
  cairo_curve_to(cr, cx - r * 0.1, cy - r * 0.1, cx - r * 0.1, cy - r * 0.1, cx, cy - r);
  cairo_close_path(cr);
  setColor(cr, mix(c, {1, 1, 1}, 0.6), a);
  cairo_fill(cr);
}

void moon(cairo_t* cr, double cx, double cy, double r) {
  glow(cr, cx, cy, r * 1.6, hex(0xFFF2B8), 0.35);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  // The inner circle is shifted up and left, so the disc looks lit from that side.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.98, 0.88);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.93, 0.82, 0.55);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this releases only the one from its
  // creation.
  cairo_pattern_destroy(p);
  // Offset x, offset y and radius, in units of r. The farthest reach is about 0.55 r, well inside
  // the disc.
  const double craters[4][3] = {{0.3, -0.2, 0.18}, {-0.25, 0.3, 0.14}, {0.1, 0.45, 0.09}, {-0.4, -0.15, 0.08}};
  for (const auto& k : craters) {
    cairo_arc(cr, cx + k[0] * r, cy + k[1] * r, k[2] * r, 0, 2 * M_PI);
    setColor(cr, hex(0xD3B878), 0.55);
    cairo_fill(cr);
  }
}

// Call this before drawing anything else: cairo_paint covers the whole clip area, not just w by h.
void nightSky(cairo_t* cr, int w, int h, std::uint32_t seed, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  Rgb mid = mix(top, bottom, 0.5);
  // Pulling the middle stop towards blue keeps it from being a plain average of the two end
  // colours.
  mid = mix(mid, hex(0x1C2A6E), 0.35);
  cairo_pattern_add_color_stop_rgb(p, 0.55, mid.r, mid.g, mid.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  // Glows and stars draw from one sequence, so adding or removing a call here changes everything
  // placed after it.
  Rng rng(seed);
  static const std::uint32_t nebula[3] = {0x7A4FD8, 0x3A6FE0, 0xD05FB0};
  for (int i = 0; i < 5; ++i)
    glow(cr, rng.range(0, w), rng.range(0, h), rng.range(w * 0.3, w * 0.6), hex(nebula[i % 3]), 0.12);
  // Density follows the area, in whole numbers: 720 x 1280 gives 921600 / 5200 = 177 stars, and an
  // area under 5200 gives none.
  const int count = w * h / 5200;
  for (int i = 0; i < count; ++i) {
    double x = rng.range(0, w), y = rng.range(0, h * 0.95);
    double r = rng.range(0.5, 1.8), a = rng.range(0.3, 0.95);
    // A small share of the stars become sparkles, enlarged 3.5 times because their spikes are so
    // thin.
    if (rng.uniform() < 0.06) {
      sparkle(cr, x, y, r * 3.5, hex(0xFFF3C4), a);
    } else {
      cairo_arc(cr, x, y, r, 0, 2 * M_PI);
      setColor(cr, {1, 1, 0.95}, a);
      cairo_fill(cr);
    }
  }
}

// The body stops 6 short of the given height and the shadow runs to the full height, so a strip of
// shadow shows below. The 4 wide border also reaches 2 outside the box at the left, right and top.
void panel(cairo_t* cr, double x, double y, double w, double h, double r, Rgb top, Rgb bottom) {
  roundRect(cr, x + 3, y + 8, w - 6, h - 8, r);
  setColor(cr, {0, 0, 0}, 0.35);
  cairo_fill(cr);
  roundRect(cr, x, y, w, h - 6, r);
  vgrad(cr, y, y + h, top, bottom);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 4);
  setColor(cr, hex(0xFFE39A));
  cairo_stroke(cr);
  roundRect(cr, x + 9, y + 9, w - 18, h - 24, r * 0.75);
  cairo_set_line_width(cr, 2);
  setColor(cr, {1, 1, 1}, 0.18);
  cairo_stroke(cr);
}

// ---- mascot ----

void bear(cairo_t* cr, double cx, double cy, double s, int pose) {
  // Poses 1 and 2 hold the hammer and the brush, 3 raises both arms with closed eyes, and 4 frowns
  // with a tear. Other values give the plain standing bear.
  const Rgb fur = hex(0xC98A4B), cream = hex(0xF6DDB5);
  // Line widths and the held tools scale along with the grid: s = 196 gives u = 0.98, and grid
  // point (100, 100) lands on (cx, cy).
  const double u = s / 200.0;  // drawn on a 200-unit grid
  cairo_save(cr);
  cairo_translate(cr, cx - 100 * u, cy - 100 * u);
  cairo_scale(cr, u, u);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Only the path is built under the stretched scale. Restoring keeps the path but resets the
  // scale, so a later stroke has even width instead of being distorted.
  auto ellipse = [&](double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  };
  // Needs a pending path and consumes it. y0 and y1 are the shape's top and bottom: the body at
  // 148 with radius 42 passes 106 and 190.
  auto furFill = [&](double y0, double y1) {
    vgrad(cr, y0, y1, shade(fur, 1.2), shade(fur, 0.85));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 4);
    setColor(cr, kInk);
    cairo_stroke(cr);
  };
  // shadow
  ellipse(100, 188, 56, 9);
  setColor(cr, {0, 0, 0}, 0.25);
  cairo_fill(cr);
  // body and feet
  ellipse(100, 148, 50, 42);
  furFill(106, 190);
  ellipse(100, 155, 28, 25);
  setColor(cr, cream);
  cairo_fill(cr);
  ellipse(72, 184, 18, 10);
  furFill(174, 194);
  ellipse(128, 184, 18, 10);
  furFill(174, 194);
  // arms: the pose decides where they are
  bool armsUp = pose == 3;
  double lax = armsUp ? 50 : 56, lay = armsUp ? 104 : 146;
  double rax = armsUp ? 150 : 146, ray = armsUp ? 104 : (pose == 1 || pose == 2 ? 122 : 146);
  ellipse(lax, lay, 14, 20);
  furFill(lay - 20, lay + 20);
  // Tools go between body and right arm so that the paw covers the handle. The hammer's lower end
  // lands near (140, 130), inside the paw centred at (146, 122).
  if (pose == 1) hammerIcon(cr, 152, 86, 100, 15);
  if (pose == 2) brushIcon(cr, 156, 84, 104, 30);
  ellipse(rax, ray, 14, 20);
  furFill(ray - 20, ray + 20);
  // head
  ellipse(58, 44, 20, 20);
  furFill(24, 64);
  ellipse(142, 44, 20, 20);
  furFill(24, 64);
  ellipse(58, 46, 10, 10);
  setColor(cr, hex(0xF3A7A0));
  cairo_fill(cr);
  ellipse(142, 46, 10, 10);
  setColor(cr, hex(0xF3A7A0));
  cairo_fill(cr);
  ellipse(100, 78, 54, 46);
  furFill(32, 124);
  ellipse(100, 94, 24, 18);
  setColor(cr, cream);
  cairo_fill(cr);
  // nose and mouth
  ellipse(100, 86, 8, 6);
  setColor(cr, kInk);
  cairo_fill(cr);
  cairo_set_line_width(cr, 3.5);
  setColor(cr, kInk);
  if (pose == 4) {
    // With y pointing down, these angles pass over the top of the circle and give a frown; the
    // other branch passes under and gives two small smiling curves.
    cairo_arc(cr, 100, 108, 8, M_PI * 1.15, M_PI * 1.85);
  } else {
    cairo_arc(cr, 93, 96, 7, 0.1 * M_PI, 0.9 * M_PI);
    // Without a new sub-path a line would join the two halves of the mouth.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 107, 96, 7, 0.1 * M_PI, 0.9 * M_PI);
  }
  cairo_stroke(cr);
  // eyes
  if (pose == 3) {
    for (int i = -1; i <= 1; i += 2) {
      cairo_new_path(cr);
      cairo_arc(cr, 100 + i * 22, 74, 7, M_PI * 1.1, M_PI * 1.9);
      cairo_set_line_width(cr, 4);
      // Uses the dark colour still set from the mouth.
      cairo_stroke(cr);
    }
  } else {
    for (int i = -1; i <= 1; i += 2) {
      ellipse(100 + i * 22, 70, 6.5, 8);
      setColor(cr, kInk);
      cairo_fill(cr);
      // The highlight moves right by 2 in both eyes instead of being mirrored, so the light seems
      // to come from one side.
      ellipse(100 + i * 22 + 2, 67, 2.4, 2.6);
      setColor(cr, {1, 1, 1});
      cairo_fill(cr);
    }
  }
  if (pose == 4) {  // a tear
    cairo_move_to(cr, 124, 80);
    cairo_curve_to(cr, 118, 92, 124, 98, 128, 92);
    cairo_curve_to(cr, 130, 88, 126, 84, 124, 80);
    setColor(cr, hex(0x7EC8FF));
    cairo_fill(cr);
  }
  // cheeks
  ellipse(66, 90, 9, 6);
  setColor(cr, hex(0xFF8A8A), 0.55);
  cairo_fill(cr);
  ellipse(134, 90, 9, 6);
  setColor(cr, hex(0xFF8A8A), 0.55);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace gen
