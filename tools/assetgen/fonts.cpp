// Bitmap fonts: every printable ASCII glyph drawn with DejaVu Sans Bold in a style, packed into one page,
// described in the text .fnt layout.
#include <cmath>
#include <memory>

#include "tools/assetgen/atlas.h"

namespace gen {

namespace {

// Filled by position in makeFonts, so adding or moving a field shifts the braced values there.
struct Style {
  std::string stem;  // resource path without extension
  double px;
  Rgb top, bottom, outline;
  double outlineWidth;
  bool shadow;
};

// The offsets place the padded picture's top left corner relative to the pen and the line top. The
// unique_ptr makes a Glyph move-only.
struct Glyph {
  int code;
  std::unique_ptr<Canvas> canvas;  // null for glyphs with no ink (space)
  int xoffset, yoffset, xadvance;
};

// Glyphs are drawn on canvases of their own first because the page size depends on all of them.
// The .fnt text comes last because it quotes the packed positions.
void makeFont(Output& out, const Style& st) {
  // Margin for the outline, the offset shadow and a spare pixel: width 2.5 with a shadow gives 3 +
  // 3 = 6, width 1.5 without gives 2 + 1 = 3.
  const int pad = static_cast<int>(std::ceil(st.outlineWidth)) + (st.shadow ? 3 : 1);
  Canvas probe(8, 8);
  useFont(probe.cr(), Face::Bold, st.px);
  cairo_font_extents_t fe;
  cairo_font_extents(probe.cr(), &fe);
  const int base = static_cast<int>(std::lround(fe.ascent)) + pad;
  const int lineHeight = static_cast<int>(std::lround(fe.height)) + pad;

  std::vector<Glyph> glyphs;
  for (int code = 32; code <= 126; ++code) {
    std::string s(1, static_cast<char>(code));
    TextBox b = measure(probe.cr(), s);
    Glyph g{code, nullptr, 0, 0, static_cast<int>(std::lround(b.adv + st.outlineWidth))};
    // The space has no ink: it keeps a null canvas and zero offsets but still has its advance.
    if (b.w > 0 && b.h > 0) {
      int x0 = static_cast<int>(std::floor(b.xbear)), y0 = static_cast<int>(std::floor(b.ybear));
      int x1 = static_cast<int>(std::ceil(b.xbear + b.w)), y1 = static_cast<int>(std::ceil(b.ybear + b.h));
      int w = x1 - x0 + 2 * pad, h = y1 - y0 + 2 * pad;
      g.canvas = std::make_unique<Canvas>(w, h);
      cairo_t* cr = g.canvas->cr();
      useFont(cr, Face::Bold, st.px);
      const double ox = pad - x0, oy = pad - y0;  // pen position inside the glyph picture
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      if (st.shadow) {
        cairo_move_to(cr, ox + 1, oy + 2);
        cairo_text_path(cr, s.c_str());
        setColor(cr, {0, 0, 0}, 0.35);
        cairo_set_line_width(cr, st.outlineWidth * 2);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
      }
      cairo_move_to(cr, ox, oy);
      cairo_text_path(cr, s.c_str());
      if (st.outlineWidth > 0) {
        setColor(cr, st.outline);
        // The stroke is centred on the contour, so double width leaves outlineWidth outside; the
        // gradient fill below hides the inner half.
        cairo_set_line_width(cr, st.outlineWidth * 2);
        cairo_stroke_preserve(cr);
      }
      // The gradient spans the line's ascent so every glyph shares it.
      vgrad(cr, oy - fe.ascent * 0.75, oy, st.top, st.bottom);
      cairo_fill(cr);
      g.xoffset = x0 - pad;
      // Puts the baseline at base: with ascent 37, pad 6 and y0 -29, base is 43, yoffset 8 and oy
      // 35, and 8 + 35 = 43.
      g.yoffset = base + y0 - pad;
    }
    glyphs.push_back(std::move(g));
  }

  std::vector<std::pair<int, int>> sizes;
  std::vector<size_t> inked;
  long area = 0;
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].canvas) {
      inked.push_back(i);
      sizes.push_back({glyphs[i].canvas->w() + 1, glyphs[i].canvas->h() + 1});
      area += long(sizes.back().first) * sizes.back().second;
    }
  // Doubles until the square holds 1.5 times the glyph area, as slack for packing: area 30000
  // needs 45000, so 128 (16384) grows to 256 (65536).
  int width = 128;
  while (long(width) * width < area * 3 / 2) width *= 2;
  std::vector<int> xs, ys;
  // The sizes carry a spare pixel right and below; packing into width - 1 and shifting by 1 leaves
  // one at the left and top as well.
  int height = packSkyline(sizes, width - 1, xs, ys) + 1;
  Canvas page(width, height);
  cairo_set_operator(page.cr(), CAIRO_OPERATOR_SOURCE);
  std::vector<int> gx(glyphs.size(), 0), gy(glyphs.size(), 0);
  for (size_t k = 0; k < inked.size(); ++k) {
    const Glyph& g = glyphs[inked[k]];
    gx[inked[k]] = xs[k] + 1;
    gy[inked[k]] = ys[k] + 1;
    cairo_surface_flush(g.canvas->surface());
    cairo_set_source_surface(page.cr(), g.canvas->surface(), gx[inked[k]], gy[inked[k]]);
    // The rectangle confines the copy. Under SOURCE, painting the whole page would replace earlier
    // glyphs with the transparency around this one.
    cairo_rectangle(page.cr(), gx[inked[k]], gy[inked[k]], g.canvas->w(), g.canvas->h());
    cairo_fill(page.cr());
  }
  // The page name drops the directory, so fonts/lumo_w gives lumo_w.png. Without a slash, npos + 1
  // wraps to 0 and keeps the whole stem.
  const std::string file = st.stem.substr(st.stem.find_last_of('/') + 1) + ".png";
  out.png(st.stem + ".png", page);

  std::string t;
  t += "info face=\"DejaVu Sans Bold\" size=" + std::to_string(static_cast<int>(st.px)) +
       " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
  t += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(base) +
       " scaleW=" + std::to_string(width) + " scaleH=" + std::to_string(height) + " pages=1 packed=0\n";
  t += "page id=0 file=\"" + file + "\"\n";
  t += "chars count=" + std::to_string(glyphs.size()) + "\n";
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    int w = g.canvas ? g.canvas->w() : 0, h = g.canvas ? g.canvas->h() : 0;
    t += "char id=" + std::to_string(g.code) + " x=" + std::to_string(gx[i]) + " y=" + std::to_string(gy[i]) +
         " width=" + std::to_string(w) + " height=" + std::to_string(h) + " xoffset=" +
         std::to_string(g.xoffset) + " yoffset=" + std::to_string(g.yoffset) + " xadvance=" +
         std::to_string(g.xadvance) + " page=0 chnl=15\n";
  }
  out.text(st.stem + ".fnt", t);
}

}  // namespace

void makeFonts(Output& out) {
  makeFont(out, {"fonts/lumo_w", 40, hex(0xFFFFFF), hex(0xFFD976), hex(0x2A1A5A), 2.5, true});
  makeFont(out, {"fonts/dorvifont_18", 24, hex(0xFFFFFF), hex(0xE8E4FF), hex(0x1E1450), 1.5, false});
  makeFont(out, {"fonts/dorvimissionfont", 64, hex(0xFFF3A0), hex(0xF08A1C), hex(0x5A2A05), 4, true});
}

}  // namespace gen
