// Animated and decorative frames, grouped into the atlases the game loads by name.
#include <cmath>

#include "tools/assetgen/atlas.h"
#include "tools/assetgen/icons.h"

namespace gen {

namespace {

// Builds the frame's key in the property list: base "loading" and 3 give "loading_3.png".
std::string frame(const std::string& base, int i) { return base + "_" + std::to_string(i) + ".png"; }

// A magic burst: an expanding ring, rays and sparkles that fade out over the frames.
void burst(cairo_t* cr, double cx, double cy, double size, double t, Rgb c) {
  const double R = size / 2;
  // Opacity climbs from 0 to 1 over the first 15 percent, then falls linearly to 0 at t = 1; at t
  // = 0.5 it is about 0.59.
  double a = t < 0.15 ? t / 0.15 : 1.0 - (t - 0.15) / 0.85;
  glow(cr, cx, cy, R * (0.5 + 0.5 * t), c, 0.85 * a);
  cairo_arc(cr, cx, cy, R * (0.2 + 0.72 * t), 0, 2 * M_PI);
  // The added 1.5 keeps the ring from thinning to nothing as t nears 1.
  cairo_set_line_width(cr, R * 0.16 * (1 - t) + 1.5);
  setColor(cr, mix(c, {1, 1, 1}, 0.5), a);
  cairo_stroke(cr);
  for (int i = 0; i < 8; ++i) {
    // Eight sparkles sit 45 degrees apart, and the whole set turns by 0.6 radians over the burst.
    double ang = i * M_PI / 4 + t * 0.6;
    double d = R * (0.15 + 0.7 * t);
    sparkle(cr, cx + d * std::cos(ang), cy + d * std::sin(ang), R * 0.26 * (1.15 - t), c, a);
  }
  // The white flash must stop at the halfway point, because 1 - 2t turns negative after it. It
  // ignores a, so it is what shows at t = 0, when the rest has zero opacity.
  if (t < 0.5) sparkle(cr, cx, cy, R * 0.5 * (1 - 2 * t) + 2, {1, 1, 1}, 1 - 2 * t);
}

void destroyEffect(Output& out) {
  Atlas at("effect/destroy_effect");
  // Thirteen frames divided by 12.0 make t run from exactly 0 to exactly 1; an integer divisor
  // would leave it 0 until the last frame.
  for (int i = 0; i <= 12; ++i) {
    Canvas& c = at.add(frame("destroy_effect", i), 120, 120);
    burst(c.cr(), 60, 60, 118, i / 12.0, hex(0xFFD45C));
  }
  at.write(out);
}

// The full-screen backdrop and the small spinner frames share one page, so the backdrop largely
// decides the page size. The spinner frames are numbered from 1, not from 0 as in the other
// atlases here.
void loading(Output& out) {
  Atlas at("Loading");
  {
    Canvas& c = at.add("loading_back.png", 720, 1280);
    cairo_t* cr = c.cr();
    nightSky(cr, 720, 1280, 3);
    moon(cr, 570, 200, 50);
    glow(cr, 360, 640, 260, hex(0xFFD45C), 0.2);
    bannerText(cr, "Lumo", 360, 640, 130, hex(0xFFF6C0), hex(0xF5A023), hex(0x3A1A6A), 9);
    plainText(cr, "Loading...", 360, 1000, 36, hex(0xDCD6FF), 0.9);
  }
  // Spinner: eight dots, the bright one stepping round clockwise.
  for (int f = 1; f <= 8; ++f) {
    Canvas& c = at.add(frame("loading", f), 120, 120);
    for (int i = 0; i < 8; ++i) {
      // Adding 8 keeps the remainder from going negative: in frame 1, dot 7 gives (0 - 7 + 8) % 8
      // = 1, the dot just left behind.
      int age = (f - 1 - i + 8) % 8;  // 0 = the current dot
      // Dot 0 is at the top, and since y grows downwards, rising angles run clockwise.
      double ang = -M_PI / 2 + i * M_PI / 4;
      // Size and opacity both shrink with age: the current dot has radius 11 and opacity 1, the
      // oldest 4.7 and 0.37.
      double r = 11 - age * 0.9;
      cairo_arc(c.cr(), 60 + 40 * std::cos(ang), 60 + 40 * std::sin(ang), r, 0, 2 * M_PI);
      setColor(c.cr(), mix(hex(0xFFD45C), hex(0x8F7FFF), age / 7.0), 1.0 - age * 0.09);
      cairo_fill(c.cr());
    }
  }
  at.write(out);
}

void wait(Output& out) {
  Atlas at("ui_cat/wait/waitting");
  for (int f = 0; f < 8; ++f) {
    Canvas& c = at.add(frame("waitting", f), 64, 64);
    cairo_t* cr = c.cr();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 6);
    cairo_arc(cr, 32, 32, 24, 0, 2 * M_PI);
    setColor(cr, {1, 1, 1}, 0.2);
    cairo_stroke(cr);
    // The bright arc spans 126 degrees and starts 45 degrees further on in each frame, so eight
    // frames make one full turn and the loop closes without a jump.
    double a0 = -M_PI / 2 + f * M_PI / 4;
    cairo_arc(cr, 32, 32, 24, a0, a0 + M_PI * 0.7);
    setColor(cr, hex(0xFFD45C));
    cairo_stroke(cr);
  }
  at.write(out);
}

// One atlas per colour: the tile breathing in and out with a glow, for the menu's colour characters.
void colourCats(Output& out) {
  static const char* names[5] = {"red", "yellow", "purple", "green", "blue"};
  // The colour number k starts at 1 while the names table starts at 0, hence k - 1; the order of
  // names has to follow the colour numbers.
  for (int k = 1; k <= 5; ++k) {
    std::string n = names[k - 1];
    Atlas at("ui_cat/cat/" + n + "/" + n);
    for (int f = 0; f < 4; ++f) {
      Canvas& c = at.add(frame(n, f), 96, 96);
      // The sine takes the values 0, 1, 0, -1, so the side goes 68, 72.08, 68, 63.92.
      double s = 68 * (1.0 + 0.06 * std::sin(f * M_PI / 2));
      glow(c.cr(), 48, 48, 48, starColor(k), 0.25 + 0.1 * f);
      // Half the current side is taken off the centre, so the tile grows and shrinks around (48,
      // 48) and not from a corner.
      drawStarTile(c.cr(), k, 48 - s / 2, 48 - s / 2, s);
    }
    at.write(out);
  }
}

void bearFrames(Atlas& at, const std::string& base, int pose, int count, double bob) {
  for (int f = 0; f < count; ++f) {
    Canvas& c = at.add(frame(base, f), 200, 200);
    // One sine period is spread over count frames. With count 4 and bob 3 the offsets are 0, -3,
    // 0, 3, where negative is up.
    double dy = -bob * std::sin(f * 2 * M_PI / count);
    bear(c.cr(), 100, 100 + dy, 186, pose);
  }
}

// Each block has its own Atlas, so its canvases are released at the closing brace before the next
// set is drawn.
void manifestAtlases(Output& out) {
  {
    Atlas at("AwardScoreLayer");
    for (int f = 0; f < 4; ++f) {  // a spinning coin
      Canvas& c = at.add(frame("AwardScoreLayer", f), 80, 80);
      cairo_save(c.cr());
      cairo_translate(c.cr(), 40, 40);
      // The cosine squeezes the width to 1, 0.71, 0 and 0.71; the floor of 0.15 leaves the edge-on
      // frame as a thin slice.
      cairo_scale(c.cr(), std::max(0.15, std::fabs(std::cos(f * M_PI / 4))), 1.0);
      coinIcon(c.cr(), 0, 0, 72);
      cairo_restore(c.cr());
    }
    at.write(out);
  }
  {
    Atlas at("baozha");
    for (int f = 0; f < 6; ++f) {
      Canvas& c = at.add(frame("baozha", f), 200, 200);
      // Six frames over 5.0 cover the burst from t = 0 to t = 1 inclusive.
      burst(c.cr(), 100, 100, 196, f / 5.0, hex(0xFF8A3C));
    }
    at.write(out);
  }
  {
    Atlas at("crycry");
    bearFrames(at, "crycry", 4, 4, 3);
    at.write(out);
  }
  {
    Atlas at("daiji");
    bearFrames(at, "daiji", 0, 4, 4);
    at.write(out);
  }
  {
    Atlas at("feichu");
    for (int f = 0; f < 4; ++f) {  // a star flying with a trail
      Canvas& c = at.add(frame("feichu", f), 120, 120);
      // The trail runs down and to the left in steps of 20 with sizes 12, 10, 8, 6. Its lowest
      // opacity, at t = 3 and f = 3, is 0.15, so it stays above zero.
      for (int t = 0; t < 4; ++t) sparkle(c.cr(), 96 - t * 20, 24 + t * 20, 6 + 2 * (3 - t), hex(0xFFD45C),
                                          0.3 + 0.2 * (3 - t) - 0.05 * f);
      sparkle(c.cr(), 96, 24, 22 - f * 2, hex(0xFFF4C0), 1);
    }
    at.write(out);
  }
  {
    Atlas at("GameLayer");
    for (int f = 0; f < 4; ++f) {
      Canvas& c = at.add(frame("GameLayer", f), 64, 64);
      sparkle(c.cr(), 32, 32, 10 + 6 * f, hex(0xFFF4C0), 1 - 0.15 * f);
    }
    at.write(out);
  }
  {
    Atlas at("happy111");
    bearFrames(at, "happy111", 3, 4, 10);
    at.write(out);
  }
  {
    Atlas at("huxi");
    for (int f = 0; f < 4; ++f) {  // a breathing glow
      Canvas& c = at.add(frame("huxi", f), 160, 160);
      // The radius reaches 80 in the last frame, exactly half the canvas, so the glow is not cut
      // at the edges.
      glow(c.cr(), 80, 80, 50 + 10 * f, hex(0xB9A6FF), 0.5 + 0.1 * f);
    }
    at.write(out);
  }
  {
    Atlas at("mobang");
    for (int f = 0; f < 4; ++f) {  // the brush with sparkles around its tip
      Canvas& c = at.add(frame("mobang", f), 140, 140);
      brushIcon(c.cr(), 70, 76, 110, 35 - f * 5);
      for (int s = 0; s < 3; ++s) {
        // Steps of 2.1 radians put the three sparkles roughly a third of a turn apart, and each
        // frame moves them on by 0.8.
        double a = f * 0.8 + s * 2.1;
        sparkle(c.cr(), 100 + 18 * std::cos(a), 30 + 18 * std::sin(a), 8, hex(0xFFF4C0), 0.9);
      }
    }
    at.write(out);
  }
  {
    Atlas at("Pause");
    for (int f = 0; f < 2; ++f) {
      Canvas& c = at.add(frame("Pause", f), 90, 90);
      roundButton(c.cr(), 45, 44, 86, hex(0x5B6BE8), f == 1);
      // In the pressed frame the icon drops by 6 to follow the sinking button face.
      pauseIcon(c.cr(), 45, f ? 48 : 42, 44, hex(0xFFFFFF));
    }
    at.write(out);
  }
  {
    Atlas at("zhadan");
    for (int f = 0; f < 4; ++f) {  // a bomb with a sparking fuse
      Canvas& c = at.add(frame("zhadan", f), 120, 120);
      cairo_t* cr = c.cr();
      cairo_arc(cr, 56, 70, 38, 0, 2 * M_PI);
      // The inner circle lies up and to the left of the ball's centre, which places the highlight
      // there.
      cairo_pattern_t* p = cairo_pattern_create_radial(44, 56, 4, 56, 70, 38);
      cairo_pattern_add_color_stop_rgb(p, 0, 0.45, 0.45, 0.6);
      cairo_pattern_add_color_stop_rgb(p, 1, 0.1, 0.1, 0.18);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      cairo_move_to(cr, 78, 40);
      cairo_curve_to(cr, 86, 28, 92, 26, 98, 20);
      cairo_set_line_width(cr, 4);
      setColor(cr, hex(0xC8A060));
      cairo_stroke(cr);
      sparkle(cr, 98, 20, 10 + 4 * (f % 2), hex(0xFFB347), 1);
    }
    at.write(out);
  }
  {
    Atlas at("onlybear");
    bearFrames(at, "onlybear", 0, 2, 2);
    at.write(out);
  }
  {
    Atlas at("yueliang");
    for (int f = 0; f < 4; ++f) {
      Canvas& c = at.add(frame("yueliang", f), 160, 160);
      glow(c.cr(), 80, 80, 80, hex(0xFFF2B8), 0.15 + 0.08 * f);
      moon(c.cr(), 80, 80, 44);
    }
    at.write(out);
  }
  {
    Atlas at("diaopai");
    for (int f = 0; f < 3; ++f) {  // a hanging sign, swinging
      Canvas& c = at.add(frame("diaopai", f), 220, 160);
      cairo_t* cr = c.cr();
      // The origin moves to the top of the cord first, so the rotation below swings the sign about
      // that point. Nothing needs restoring, as each frame has its own context.
      cairo_translate(cr, 110, 6);
      // The three frames tilt by -0.06, 0 and 0.06 radians.
      cairo_rotate(cr, (f - 1) * 0.06);
      cairo_move_to(cr, -50, 40);
      cairo_line_to(cr, 0, 0);
      cairo_line_to(cr, 50, 40);
      cairo_set_line_width(cr, 3);
      setColor(cr, hex(0xE2B34A));
      cairo_stroke(cr);
      roundRect(cr, -100, 40, 200, 100, 18);
      vgrad(cr, 40, 140, hex(0xFF7A8A), hex(0xC8244A));
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 4);
      setColor(cr, hex(0xFFE39A));
      cairo_stroke(cr);
      bannerText(cr, "Lucky", 0, 76, 34, hex(0xFFFFFF), hex(0xFFE8B0), hex(0x6A1030), 2, false);
      bannerText(cr, "Wheel", 0, 112, 30, hex(0xFFFFFF), hex(0xFFE8B0), hex(0x6A1030), 2, false);
    }
    at.write(out);
  }
  {
    Atlas at("Action2");
    static const int poses[4] = {0, 1, 2, 3};
    for (int f = 0; f < 4; ++f) {
      Canvas& c = at.add(frame("Action2", f), 200, 200);
      bear(c.cr(), 100, 100, 186, poses[f]);
    }
    at.write(out);
  }
}

}  // namespace

// The groups do not depend on each other; their order only sets the order in which file names are
// recorded.
void makeAtlases(Output& out) {
  destroyEffect(out);
  loading(out);
  wait(out);
  colourCats(out);
  manifestAtlases(out);
}

}  // namespace gen
