#pragma once
// Drawing helpers shared by every picture the generator makes: a cairo surface with its context, a few
// rounded shapes, gradients, text through one FreeType face, and the output registry that writes files and
// remembers their names for ASSETS.txt.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Rgb {
  double r, g, b;
};
Rgb hex(std::uint32_t rgb);
Rgb mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb shade(Rgb c, double f);       // f < 1 darker, f > 1 towards white

// A picture being drawn. Owns its surface and context.
class Canvas {
 public:
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surf_; }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  int w_, h_;
  cairo_surface_t* surf_;
  cairo_t* cr_;
};

void setColor(cairo_t* cr, Rgb c, double a = 1.0);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Vertical linear gradient from top colour to bottom colour over [y0, y1], set as the source.
void vgrad(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double a = 1.0);
// Soft round glow: radial gradient from colour at alpha a in the centre to transparent at radius r.
void glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double a);
// A five-pointed star path (outer radius ro, inner ri), point up.
void starPath(cairo_t* cr, double cx, double cy, double ro, double ri, int points = 5);
// A pressable rounded panel: drop shadow, gradient body, rim and top gloss.
void pillButton(cairo_t* cr, double x, double y, double w, double h, double r, Rgb base, bool pressed);
// A round icon button of diameter d centred at (cx, cy).
void roundButton(cairo_t* cr, double cx, double cy, double d, Rgb base, bool pressed);

// Text with DejaVu Sans Bold (or another file of the DejaVu family).
enum class Face { Bold, Regular };
void useFont(cairo_t* cr, Face f, double px);
struct TextBox {
  double w, h, xbear, ybear, adv;
};
TextBox measure(cairo_t* cr, const std::string& s);
// Draws s centred on (cx, cy): optional outline of width ow in colour oc, gradient fill top..bottom.
void bannerText(cairo_t* cr, const std::string& s, double cx, double cy, double px, Rgb top, Rgb bottom,
                Rgb outline, double ow, bool shadow = true);
void plainText(cairo_t* cr, const std::string& s, double cx, double cy, double px, Rgb c, double a = 1.0);
// The font file, found under /usr/share/fonts at run time; exits with a message naming the package if missing.
const std::string& fontFile(Face f);

// Deterministic small generator for decorations (never the C library's).
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : s_(seed ? seed : 1u) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }  // [0, 1)
  double range(double a, double b) { return a + (b - a) * uniform(); }

 private:
  std::uint32_t s_;
};

// Writes files under the output root and records their names.
class Output {
 public:
  explicit Output(std::string root) : root_(std::move(root)) {}
  void png(const std::string& name, const Canvas& c);
  void png(const std::string& name, cairo_surface_t* s);
  void text(const std::string& name, const std::string& body);
  void bytes(const std::string& name, const std::vector<std::uint8_t>& body);
  void writeList();  // ASSETS.txt, names in the order written
  const std::string& root() const { return root_; }

 private:
  std::string pathFor(const std::string& name);
  std::string root_;
  std::vector<std::string> names_;
};

// Groups of pictures, one source file each.
void makeStars(Output& out);
void makeGameScreen(Output& out);
void makeDialogs(Output& out);
void makeMenus(Output& out);
void makeAtlases(Output& out);
void makeFonts(Output& out);
void makeSounds(Output& out);

// Star colours 1..5 and their symbols, shared by tiles, colour buttons and markers.
Rgb starColor(int colour);
void starSymbol(cairo_t* cr, int colour, double cx, double cy, double size);  // path only
void drawStarTile(cairo_t* cr, int colour, double x, double y, double size);

}  // namespace gen
