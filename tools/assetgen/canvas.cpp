/*
 * Supplies colour arithmetic, shapes, text and file writing on top of cairo and FreeType. Colours
 * are doubles from 0 to 1, and the helpers work on the caller's context, some only leaving a path
 * or a source for the caller to use. Text selects a font, is measured, then is placed by its ink
 * box. Pictures and data both reach the disk through one path builder that creates folders and
 * records names, from which the asset list is written at the end. A missing font or a failed
 * picture write ends the process.
 */
#include "tools/assetgen/canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gen {

namespace fs = std::filesystem;

// 0xFFD45C becomes about (1.0, 0.831, 0.361); bits above the low 24 are ignored.
Rgb hex(std::uint32_t v) {
  return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t) {
  // t is not clamped, so values outside 0 to 1 extrapolate past the two colours.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb shade(Rgb c, double f) {
  // Two regimes meet at f = 1, where the colour is unchanged. Below it channels are multiplied;
  // above it the excess is the share of white, so a channel of 0.5 with f = 1.35 becomes 0.675,
  // and f = 2 or more is pure white.
  if (f <= 1.0) return {c.r * f, c.g * f, c.b * f};
  return mix(c, {1, 1, 1}, std::min(1.0, f - 1.0));
}

Canvas::Canvas(int w, int h) : w_(w), h_(h) {
  // A new ARGB32 surface starts fully transparent, so whatever is not painted stays see-through.
  surf_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(surf_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
}
Canvas::~Canvas() {
  // The context holds its own reference to the surface, so both calls are needed before the pixels
  // are freed.
  cairo_destroy(cr_);
  cairo_surface_destroy(surf_);
}

void setColor(cairo_t* cr, Rgb c, double a) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The radius is capped at half the shorter side, or opposite corners would overlap: a 200 x 20
  // box asked for 18 gets 10.
  r = std::min(r, std::min(w, h) / 2);
  // Starting a sub-path keeps cairo from drawing a line from an earlier current point to the first
  // arc. The arcs then run clockwise from the top right, and cairo joins them with the straight
  // sides.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void vgrad(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double a) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, a);
  cairo_set_source(cr, p);
  // The context took its own reference when the source was set, so this only drops the creator's.
  cairo_pattern_destroy(p);
}

void glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double a) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, a);
  cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, a * 0.45);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  // The circle is added to the current path, so callers should have no unfinished path or it is
  // filled as well.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void starPath(cairo_t* cr, double cx, double cy, double ro, double ri, int points) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    // Vertices alternate between outer and inner radius, starting at the top; five points give ten
    // vertices 36 degrees apart.
    double a = -M_PI / 2 + i * M_PI / points;
    double r = (i % 2) ? ri : ro;
    double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

void pillButton(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base, bool pressed) {
  // For h = 86 the depth is 6.88 and the body is 77.12 high.
  const double depth = h * 0.08;
  // Shadow and the darker "side" the body rests on; pressed, the body sinks onto it.
  roundRect(cr, x + 2, y + depth + 3, w - 4, h - depth - 3, r);
  setColor(cr, {0, 0, 0}, 0.35);
  cairo_fill(cr);
  roundRect(cr, x, y + depth, w, h - depth - 2, r);
  setColor(cr, shade(base, 0.55));
  cairo_fill(cr);
  // The side has the body's height but sits lower by depth, which is the strip seen when released;
  // pressed, only a fifth of it remains.
  double by = pressed ? y + depth * 0.8 : y;
  double bh = h - depth - 2;
  Rgb b = pressed ? shade(base, 0.8) : base;
  roundRect(cr, x, by, w, bh, r);
  vgrad(cr, by, by + bh, shade(b, 1.35), shade(b, 0.85));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2.5);
  setColor(cr, shade(b, 0.5));
  cairo_stroke(cr);
  // Gloss on the upper half.
  roundRect(cr, x + r * 0.5, by + 4, w - r, bh * 0.42, r * 0.7);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, by + 4, 0, by + 4 + bh * 0.42);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, pressed ? 0.25 : 0.45);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.04);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void roundButton(cairo_t* cr, double cx, double cy, double d, Rgb base, bool pressed) {
  // The 3 units taken off leave room for the rim and the shadow inside the diameter.
  const double r = d / 2 - 3;
  const double depth = d * 0.05;
  cairo_arc(cr, cx + 1, cy + depth + 2, r, 0, 2 * M_PI);
  setColor(cr, {0, 0, 0}, 0.35);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy + depth, r - 1, 0, 2 * M_PI);
  setColor(cr, shade(base, 0.5));
  cairo_fill(cr);
  // Travel between the two states is exactly depth: for d = 80 the face moves from 0.8 above the
  // centre to 3.2 below it.
  double y = pressed ? cy + depth * 0.8 : cy - depth * 0.2;
  Rgb b = pressed ? shade(base, 0.8) : base;
  cairo_arc(cr, cx, y, r - 1, 0, 2 * M_PI);
  vgrad(cr, y - r, y + r, shade(b, 1.4), shade(b, 0.8));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 3);
  setColor(cr, shade(b, 0.45));
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, y - r * 0.45);
  cairo_scale(cr, 1.0, 0.55);
  cairo_arc(cr, 0, 0, r * 0.72, 0, 2 * M_PI);
  // The path keeps its squashed shape after the restore, so the highlight is an ellipse while the
  // caller's transform is back in place.
  cairo_restore(cr);
  setColor(cr, {1, 1, 1}, pressed ? 0.15 : 0.3);
  cairo_fill(cr);
}

// ---- text ----

const std::string& fontFile(Face f) {
  // Each face is looked up once; the static slot keeps the returned reference valid for the life
  // of the process.
  static std::string found[2];
  std::string& slot = found[f == Face::Bold ? 0 : 1];
  if (!slot.empty()) return slot;
  const char* want = f == Face::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  std::error_code ec;
  const fs::path preferred = fs::path("/usr/share/fonts/truetype/dejavu") / want;
  if (fs::exists(preferred, ec)) {
    slot = preferred.string();
    return slot;
  }
  // With the error code overloads, a missing or unreadable folder ends the search instead of
  // throwing, and control falls through to the message below.
  for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename() == want) {
      slot = it->path().string();
      return slot;
    }
  }
  std::fprintf(stderr, "assetgen: font %s not found under /usr/share/fonts; install the Debian package "
                       "fonts-dejavu-core\n", want);
  std::exit(2);
}

static cairo_font_face_t* faceFor(Face f) {
  static FT_Library lib = nullptr;
  static cairo_font_face_t* faces[2] = {nullptr, nullptr};
  int i = f == Face::Bold ? 0 : 1;
  if (faces[i]) return faces[i];
  if (!lib && FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "assetgen: FreeType failed to start\n");
    std::exit(2);
  }
  FT_Face face = nullptr;
  if (FT_New_Face(lib, fontFile(f).c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "assetgen: cannot read %s (package fonts-dejavu-core)\n", fontFile(f).c_str());
    std::exit(2);
  }
  // The cairo face goes on using the FreeType face, so neither it nor the library is released
  // while the program runs.
  faces[i] = cairo_ft_font_face_create_for_ft_face(face, 0);
  return faces[i];
}

void useFont(cairo_t* cr, Face f, double px) {
  cairo_set_font_face(cr, faceFor(f));
  cairo_set_font_size(cr, px);
  // No hinting: outlines stay the same whatever the local configuration says.
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

// The result depends on the font and size set on the context, so useFont has to come first.
TextBox measure(cairo_t* cr, const std::string& s) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return {e.width, e.height, e.x_bearing, e.y_bearing, e.x_advance};
}

void bannerText(cairo_t* cr, const std::string& s, double cx, double cy, double px, Rgb top, Rgb bottom,
                Rgb outline, double ow, bool shadow) {
  useFont(cr, Face::Bold, px);
  TextBox b = measure(cr, s);
  // Centres the ink, not the baseline. With h = 30, ybear = -28 and cy = 47, y is 60, and the ink
  // spans 32 to 62.
  double x = cx - b.w / 2 - b.xbear, y = cy - b.h / 2 - b.ybear;
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (shadow) {
    cairo_new_path(cr);
    cairo_move_to(cr, x + px * 0.04, y + px * 0.07);
    cairo_text_path(cr, s.c_str());
    setColor(cr, {0, 0, 0}, 0.4);
    cairo_set_line_width(cr, ow * 2);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
  }
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, s.c_str());
  if (ow > 0) {
    setColor(cr, outline);
    // A stroke straddles the glyph edge and the later fill covers its inner half, so twice ow
    // leaves ow visible outside.
    cairo_set_line_width(cr, ow * 2);
    cairo_stroke_preserve(cr);
  }
  // The gradient spans the ink box of this very string, so short and tall words both show the full
  // range from top to bottom.
  vgrad(cr, y + b.ybear, y + b.ybear + b.h, top, bottom);
  cairo_fill(cr);
  cairo_restore(cr);
}

void plainText(cairo_t* cr, const std::string& s, double cx, double cy, double px, Rgb c, double a) {
  useFont(cr, Face::Bold, px);
  TextBox b = measure(cr, s);
  cairo_move_to(cr, cx - b.w / 2 - b.xbear, cy - b.h / 2 - b.ybear);
  setColor(cr, c, a);
  cairo_show_text(cr, s.c_str());
  // Showing text leaves a current point behind it; clearing it stops the next arc from being
  // joined to the text by a line.
  cairo_new_path(cr);
}

// ---- output ----

std::string Output::pathFor(const std::string& name) {
  fs::path p = fs::path(root_) / name;
  fs::create_directories(p.parent_path());
  // The name is recorded before the file is written, relative to the root and as given, so a name
  // written twice is listed twice.
  names_.push_back(name);
  return p.string();
}

void Output::png(const std::string& name, const Canvas& c) { png(name, c.surface()); }

void Output::png(const std::string& name, cairo_surface_t* s) {
  cairo_surface_flush(s);
  std::string path = pathFor(name);
  if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void Output::bytes(const std::string& name, const std::vector<std::uint8_t>& body) {
  std::string path = pathFor(name);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  // A failed open also sets the stream's fail state, so this one test covers opening as well as
  // writing.
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void Output::text(const std::string& name, const std::string& body) {
  bytes(name, std::vector<std::uint8_t>(body.begin(), body.end()));
}

// Call it after the last picture or data file, since it lists just the names recorded so far. It
// bypasses pathFor, so the list does not contain itself.
void Output::writeList() {
  std::string body;
  for (const auto& n : names_) body += n + "\n";
  std::ofstream f(fs::path(root_) / "ASSETS.txt", std::ios::binary | std::ios::trunc);
  f << body;
}

}  // namespace gen
