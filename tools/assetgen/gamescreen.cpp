// Pictures of the game screen: backdrop with the board grid, HUD panel, prop buttons, time bar, praise
// words, the ready/go overlay and the small effects.
#include <cmath>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/icons.h"

namespace gen {

namespace {

const Rgb kGold = hex(0xFFD45C), kGoldDeep = hex(0xF08A1C), kInk = hex(0x2A1A3A);

void gameBackground(Output& out) {
  Canvas c(720, 1280);
  cairo_t* cr = c.cr();
  nightSky(cr, 720, 1280, 11);
  // The moon is a layout node of its own (it has a timeline), so the sky here has none.
  // Distant hills at the bottom, behind the prop buttons.
  for (int layer = 0; layer < 2; ++layer) {
    double base = 1150 + layer * 50;
    cairo_move_to(cr, 0, 1280);
    cairo_line_to(cr, 0, base);
    for (int x = 0; x <= 720; x += 60)
      cairo_curve_to(cr, x + 20, base - 40 + 25 * std::sin(x * 0.013 + layer * 2), x + 40,
                     base - 30 + 20 * std::cos(x * 0.02 + layer), x + 60, base);
    cairo_line_to(cr, 720, 1280);
    cairo_close_path(cr);
    setColor(cr, layer ? hex(0x1A0F33) : hex(0x271A4A), 0.95);
    cairo_fill(cr);
  }
  // The board: x 0..720, design y 180..900, i.e. rows 380..1100 of the picture (origin at top).
  const double top = 1280 - 900, bottom = 1280 - 180;
  roundRect(cr, 1, top, 718, bottom - top, 14);
  setColor(cr, hex(0x0B0F33), 0.55);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2);
  setColor(cr, hex(0x8FA0FF), 0.35);
  cairo_stroke(cr);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 10; ++col) {
      double x = col * 72, y = top + row * 72;
      roundRect(cr, x + 3, y + 3, 66, 66, 12);
      setColor(cr, hex(0x9DB0FF), ((row + col) % 2) ? 0.07 : 0.11);
      cairo_fill(cr);
    }
  out.png("ui_cat/game_bg.png", c);
}

// A recessed slot with a caption above its value area.
void slot(cairo_t* cr, double x, double y, double w, double h, const char* caption) {
  roundRect(cr, x, y, w, h, h * 0.3);
  setColor(cr, hex(0x070A26), 0.6);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2);
  setColor(cr, hex(0x9FB2FF), 0.45);
  cairo_stroke(cr);
  if (caption) {
    roundRect(cr, x + w / 2 - 58, y - 13, 116, 26, 13);
    vgrad(cr, y - 13, y + 13, hex(0xFFE08A), hex(0xF2A132));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    setColor(cr, hex(0x7A3E0A));
    cairo_stroke(cr);
    plainText(cr, caption, x + w / 2, y, 16, hex(0x5A2A05));
  }
}

void headPanel(Output& out) {
  Canvas c(720, 130);
  cairo_t* cr = c.cr();
  roundRect(cr, 6, -30, 708, 156, 30);
  setColor(cr, {0, 0, 0}, 0.35);
  cairo_fill(cr);
  roundRect(cr, 4, -30, 712, 152, 30);
  vgrad(cr, 0, 122, hex(0x3B2C8A), hex(0x1E1752), 0.92);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 4);
  setColor(cr, hex(0xFFE39A), 0.9);
  cairo_stroke(cr);
  for (int i = 0; i < 3; ++i) sparkle(cr, 40 + i * 320, 112 - (i % 2) * 6, 6, hex(0xFFF0B0), 0.8);
  // Slots: level (left), target (middle), coins (right).
  slot(cr, 24, 34, 170, 64, "LEVEL");
  slot(cr, 214, 34, 292, 64, "TARGET");
  slot(cr, 526, 34, 170, 64, nullptr);
  coinIcon(cr, 556, 66, 44);
  out.png("ui_cat/head_panel.png", c);
  // The score has a panel of its own on the left of the band above the board, where the points fly to.
  Canvas sc(260, 92);
  roundRect(sc.cr(), 2, 14, 256, 76, 24);
  vgrad(sc.cr(), 14, 90, hex(0x3B2C8A), hex(0x1E1752), 0.92);
  cairo_fill_preserve(sc.cr());
  cairo_set_line_width(sc.cr(), 3);
  setColor(sc.cr(), hex(0xFFE39A), 0.9);
  cairo_stroke(sc.cr());
  slot(sc.cr(), 14, 26, 232, 56, "SCORE");
  out.png("ui_cat/score_panel.png", sc);
}

void propButton(Output& out, const std::string& name, int kind, bool pressed) {
  Canvas c(120, 120);
  cairo_t* cr = c.cr();
  static const std::uint32_t base[3] = {0xF2884B, 0xE05FC0, 0x3FB8A8};
  roundButton(cr, 60, 58, 116, hex(base[kind]), pressed);
  double cy = pressed ? 62 : 55;
  if (kind == 0) hammerIcon(cr, 60, cy, 72);
  if (kind == 1) brushIcon(cr, 60, cy, 72);
  if (kind == 2) resetIcon(cr, 60, cy, 74, hex(0xFFFFFF));
  out.png(name, c);
}

// The hint button: a light bulb on a golden round button.
void hintButton(Output& out, const std::string& name, bool pressed) {
  Canvas c(120, 120);
  cairo_t* cr = c.cr();
  roundButton(cr, 60, 58, 116, hex(0xE8B923), pressed);
  const double cy = pressed ? 60 : 53;
  cairo_arc(cr, 60, cy - 8, 22, 0, 2 * M_PI);
  setColor(cr, hex(0xFFFFFF));
  cairo_fill(cr);
  cairo_rectangle(cr, 50, cy + 10, 20, 16);
  setColor(cr, hex(0xFFF6D0));
  cairo_fill(cr);
  cairo_set_line_width(cr, 3);
  setColor(cr, hex(0x8A6A10));
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, 50, cy + 14 + 5 * i);
    cairo_line_to(cr, 70, cy + 14 + 5 * i);
  }
  cairo_stroke(cr);
  out.png(name, c);
}

void smallPictures(Output& out) {
  {
    Canvas c(48, 48);
    coinIcon(c.cr(), 24, 23, 44);
    out.png("ui_cat/coin.png", c);
  }
  {
    Canvas c(64, 64);
    coinIcon(c.cr(), 32, 31, 60);
    out.png("ui_cat/icon_coin_1.png", c);
  }
  for (int p = 0; p < 2; ++p) {
    Canvas c(90, 90);
    roundButton(c.cr(), 45, 44, 86, hex(0x5B6BE8), p == 1);
    pauseIcon(c.cr(), 45, p ? 48 : 42, 44, hex(0xFFFFFF));
    out.png(p ? "ui_cat/btn_paused_p.png" : "ui_cat/btn_paused.png", c);
  }
  {  // the keyboard cursor over a cell (and the focus ring over a button): a bright ring with a dark rim
    Canvas c(80, 80);
    cairo_t* cr = c.cr();
    cairo_arc(cr, 40, 40, 34, 0, 2 * M_PI);
    cairo_set_line_width(cr, 9);
    setColor(cr, hex(0x1A1030), 0.8);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 5);
    setColor(cr, hex(0xFFF27A));
    cairo_stroke(cr);
    out.png("ui_cat/key_cursor.png", c);
  }
  for (int p = 0; p < 2; ++p) {  // the undo button, smaller than the props: it is not one of them
    Canvas c(72, 72);
    roundButton(c.cr(), 36, 35, 68, hex(0x4FA3E0), p == 1);
    undoIcon(c.cr(), 36, p ? 38 : 33, 44, hex(0xFFFFFF));
    out.png(p ? "ui_cat/btn_undo_p.png" : "ui_cat/btn_undo.png", c);
  }
  {  // mission badge: a ribbon rosette with a star
    Canvas c(100, 100);
    cairo_t* cr = c.cr();
    for (int i = -1; i <= 1; i += 2) {
      cairo_move_to(cr, 50 + i * 8, 60);
      cairo_line_to(cr, 50 + i * 28, 98);
      cairo_line_to(cr, 50 + i * 16, 90);
      cairo_line_to(cr, 50 + i * 6, 98);
      cairo_close_path(cr);
      setColor(cr, hex(0xE24A5A));
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 2);
      setColor(cr, kInk);
      cairo_stroke(cr);
    }
    starPath(cr, 50, 44, 42, 34, 12);
    vgrad(cr, 2, 86, kGold, kGoldDeep);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColor(cr, hex(0x7A3E0A));
    cairo_stroke(cr);
    starPath(cr, 50, 46, 22, 10);
    setColor(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    out.png("ui_cat/icon_missiond.png", c);
  }
  {
    Canvas c(160, 160);
    glow(c.cr(), 80, 80, 80, hex(0xFFF1B0), 0.9);
    sparkle(c.cr(), 80, 80, 40, hex(0xFFFFFF), 0.9);
    out.png("ui_cat/starlight.png", c);
  }
  {
    Canvas c(48, 48);
    sparkle(c.cr(), 24, 24, 22, hex(0xFFF4C0), 1.0);
    out.png("ui_cat/zhuanshi_xing.png", c);
  }
  {
    Canvas c(32, 32);
    cairo_pattern_t* p = cairo_pattern_create_radial(16, 16, 0, 16, 16, 16);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.3, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(c.cr(), p);
    cairo_paint(c.cr());
    cairo_pattern_destroy(p);
    out.png("particle/spark_dot.png", c);
  }
  {
    Canvas c(140, 140);
    moon(c.cr(), 70, 70, 42);
    out.png("ui_cat/moon.png", c);
  }
  {  // count badge: the label sits at (20, 20)
    Canvas c(40, 40);
    cairo_arc(c.cr(), 20, 20, 18, 0, 2 * M_PI);
    vgrad(c.cr(), 2, 38, hex(0xFF6A5A), hex(0xD0262E));
    cairo_fill_preserve(c.cr());
    cairo_set_line_width(c.cr(), 2.5);
    setColor(c.cr(), hex(0xFFFFFF));
    cairo_stroke(c.cr());
    out.png("ui_cat/point.png", c);
  }
  {
    Canvas c(240, 240);
    glow(c.cr(), 120, 120, 118, hex(0xFFE27A), 0.35);
    hammerIcon(c.cr(), 120, 120, 200, -30);
    out.png("ui_cat/tool_item_boom.png", c);
  }
  {
    Canvas c(140, 140);
    brushIcon(c.cr(), 70, 70, 130, 35);
    out.png("ui_cat/brush_figure.png", c);
  }
  static const char* poses[3] = {"ui_cat/bear_idle.png", "ui_cat/bear_hammer.png", "ui_cat/bear_brush.png"};
  for (int i = 0; i < 3; ++i) {
    Canvas c(200, 200);
    bear(c.cr(), 100, 100, 196, i);
    out.png(poses[i], c);
  }
  {  // blast: rays, a hot core and a few sparks
    Canvas c(260, 260);
    cairo_t* cr = c.cr();
    glow(cr, 130, 130, 130, hex(0xFF9A3C), 0.8);
    starPath(cr, 130, 130, 120, 55, 12);
    setColor(cr, hex(0xFFB347), 0.9);
    cairo_fill(cr);
    starPath(cr, 130, 130, 88, 45, 9);
    setColor(cr, hex(0xFFE27A));
    cairo_fill(cr);
    glow(cr, 130, 130, 60, hex(0xFFFFFF), 1.0);
    out.png("ui_cat/explosion.png", c);
  }
}

void stageClear(Output& out) {
  Canvas c(600, 160);
  cairo_t* cr = c.cr();
  // ribbon with folded ends
  for (int i = -1; i <= 1; i += 2) {
    double x = 300 + i * 250;
    cairo_move_to(cr, x, 50);
    cairo_line_to(cr, x + i * 46, 50);
    cairo_line_to(cr, x + i * 30, 90);
    cairo_line_to(cr, x + i * 46, 130);
    cairo_line_to(cr, x, 130);
    cairo_close_path(cr);
    setColor(cr, hex(0xB3203F));
    cairo_fill(cr);
  }
  roundRect(cr, 40, 30, 520, 96, 22);
  vgrad(cr, 30, 126, hex(0xFF6A7F), hex(0xD2294F));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 4);
  setColor(cr, hex(0xFFE39A));
  cairo_stroke(cr);
  bannerText(cr, "Stage clear!", 300, 78, 58, hex(0xFFFFFF), hex(0xFFE08A), hex(0x7A1230), 5);
  sparkle(cr, 60, 28, 16, hex(0xFFF0B0), 1);
  sparkle(cr, 548, 132, 14, hex(0xFFF0B0), 1);
  out.png("ui_cat/stage_clear.png", c);
}

void words(Output& out, const std::string& name, const std::string& text, int w, int h, double px, Rgb top,
           Rgb bottom, Rgb outline) {
  Canvas c(w, h);
  // An elliptical halo that fades out inside the picture's edges.
  cairo_save(c.cr());
  cairo_translate(c.cr(), w / 2.0, h / 2.0);
  cairo_scale(c.cr(), double(w) / h, 1.0);
  glow(c.cr(), 0, 0, h / 2.0, top, 0.25);
  cairo_restore(c.cr());
  bannerText(c.cr(), text, w / 2.0, h / 2.0, px, top, bottom, outline, px * 0.08);
  out.png(name, c);
}

void timeBar(Output& out) {
  const int W = 640, H = 24;
  {
    Canvas c(W, H);
    roundRect(c.cr(), 1, 1, W - 2, H - 2, 11);
    setColor(c.cr(), hex(0x0A0C28), 0.85);
    cairo_fill_preserve(c.cr());
    cairo_set_line_width(c.cr(), 2.5);
    setColor(c.cr(), hex(0xFFE39A));
    cairo_stroke(c.cr());
    out.png("ui_cat/TimeBase.png", c);
  }
  // The bars are drawn at the same size as the base so all five centre on one point.
  struct Bar {
    const char* name;
    std::uint32_t col;
  } bars[4] = {{"ui_cat/TimeGreen.png", 0x43D66A},
               {"ui_cat/TimeYellow.png", 0xFFCB2E},
               {"ui_cat/TimeRed.png", 0xF2453D},
               {"ui_cat/TimeBrown.png", 0x5A3A2A}};
  for (const Bar& b : bars) {
    Canvas c(W, H);
    cairo_t* cr = c.cr();
    roundRect(cr, 4, 4, W - 8, H - 8, 8);
    vgrad(cr, 6, H - 6, shade(hex(b.col), 1.3), shade(hex(b.col), 0.8));
    cairo_fill(cr);
    roundRect(cr, 12, 6, W - 24, 4, 2);
    setColor(cr, {1, 1, 1}, b.col == 0x5A3A2A ? 0.1 : 0.35);
    cairo_fill(cr);
    out.png(b.name, c);
  }
}

void overlays(Output& out) {
  {  // time warning: red glow around the screen edge and a word in the head-up display
    Canvas c(720, 1280);
    cairo_t* cr = c.cr();
    for (int i = 0; i < 24; ++i) {
      roundRect(cr, i * 2.5, i * 2.5, 720 - i * 5, 1280 - i * 5, 40);
      cairo_set_line_width(cr, 3);
      setColor(cr, hex(0xFF2A2A), 0.28 * (1.0 - i / 24.0));
      cairo_stroke(cr);
    }
    // The word stands in the band above the score, clear of the score, the bear and the board.
    bannerText(cr, "Hurry!", 250, 190, 60, hex(0xFFFFFF), hex(0xFFB0A0), hex(0xA0101A), 5);
    out.png("ui_cat/Warning.png", c);
  }
  {  // ready backdrop: a dimming band behind "Ready?" / "Go!"
    Canvas c(720, 1280);
    cairo_t* cr = c.cr();
    setColor(cr, hex(0x05061A), 0.45);
    cairo_paint(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 300, 0, 580);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.2, 0.15, 0.5, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 0.25, 0.18, 0.6, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.15, 0.5, 0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 300, 720, 280);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    out.png("ui_cat/ReadyBg.png", c);
  }
  words(out, "ui_cat/ReadyToStart.png", "Ready?", 440, 170, 96, hex(0xFFFFFF), hex(0x9FD8FF), hex(0x1A2A7A));
  words(out, "ui_cat/GoToStart.png", "Go!", 320, 190, 130, hex(0xFFF3A0), kGoldDeep, hex(0x6A2A00));
  words(out, "image/combo_good.png", "Good!", 360, 130, 80, hex(0xB5FF9A), hex(0x2FB457), hex(0x0E4A1E));
  words(out, "image/combo_awesome.png", "Awesome!", 500, 130, 80, hex(0xFFD6F5), hex(0xD04FD8), hex(0x4A0E5A));
  words(out, "image/combo_cool.png", "Cool!", 360, 130, 84, hex(0xD6F4FF), hex(0x2E86EE), hex(0x0A2A6A));
  words(out, "image/combo_fantastic.png", "Fantastic!", 560, 140, 82, hex(0xFFF3A0), hex(0xFF7A1C),
        hex(0x6A1A00));
}

}  // namespace

void makeGameScreen(Output& out) {
  gameBackground(out);
  headPanel(out);
  for (int k = 0; k < 3; ++k) {
    std::string n = "ui_cat/icon_pbig" + std::to_string(k + 1);
    propButton(out, n + ".png", k, false);
    propButton(out, n + "_p.png", k, true);
  }
  hintButton(out, "ui_cat/icon_hint.png", false);
  hintButton(out, "ui_cat/icon_hint_p.png", true);
  smallPictures(out);
  stageClear(out);
  timeBar(out);
  overlays(out);
}

}  // namespace gen
