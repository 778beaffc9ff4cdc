// Short synthesised sounds and two gentle music loops, written as 16-bit PCM mono WAV at 22050 Hz.
// A name the game asks for as ".mp3" or ".ogg" is written with ".wav"; the audio layer serves that stem.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace gen {

namespace {

constexpr int kRate = 22050;

enum class Wave { Sine, Triangle, Bell };

struct Track {
  std::vector<double> s;
  explicit Track(double seconds) : s(static_cast<size_t>(seconds * kRate), 0.0) {}

  // One note: attack, exponential decay with time constant tau, and a short release to silence at its end.
  void tone(double start, double dur, double freq, double amp, Wave w = Wave::Sine, double tau = 0.15,
            double glideTo = 0) {
    const size_t i0 = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(dur * kRate);
    double phase = 0;
    for (size_t k = 0; k < n && i0 + k < s.size(); ++k) {
      double t = double(k) / kRate;
      double f = glideTo > 0 ? freq * std::pow(glideTo / freq, t / dur) : freq;
      phase += 2 * M_PI * f / kRate;
      double env = std::min(1.0, t / 0.006) * std::exp(-t / tau) * std::min(1.0, (dur - t) / 0.01);
      double v;
      switch (w) {
        case Wave::Triangle: v = (2 / M_PI) * std::asin(std::sin(phase)); break;
        case Wave::Bell: v = std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.12 * std::sin(3.01 * phase); break;
        default: v = std::sin(phase);
      }
      s[i0 + k] += amp * env * v;
    }
  }

  std::vector<std::uint8_t> wav(double peak = 0.8) const {
    double m = 1e-9;
    for (double v : s) m = std::max(m, std::fabs(v));
    const double g = peak / m;
    std::vector<std::uint8_t> b;
    auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
      b.push_back(static_cast<std::uint8_t>(v));
      b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    u32(36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    for (double v : s) {
      long q = std::lround(std::clamp(v * g, -1.0, 1.0) * 32767.0);
      u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return b;
  }
};

double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

void save(Output& out, const std::string& name, const Track& t, double peak = 0.8) {
  out.bytes(name, t.wav(peak));
}

// Chimes for the n-th star of a removal: a major pentatonic climb, one step per sound.
void eliminate(Output& out) {
  static const int penta[12] = {3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27, 29};  // from C5
  for (int k = 2; k <= 13; ++k) {
    Track t(0.3);
    double f = note(penta[k - 2]);
    t.tone(0, 0.3, f, 0.7, Wave::Bell, 0.09);
    t.tone(0.0, 0.3, f * 2, 0.15, Wave::Sine, 0.05);
    save(out, "sounds/audio/Eliminate" + std::to_string(k) + ".wav", t, 0.7);
  }
}

void effects(Output& out) {
  {  // soft error: two low detuned triangles
    Track t(0.25);
    t.tone(0, 0.25, 160, 0.5, Wave::Triangle, 0.12);
    t.tone(0, 0.25, 168, 0.5, Wave::Triangle, 0.12);
    save(out, "sounds/e_error.wav", t, 0.55);
  }
  {  // group picked
    Track t(0.12);
    t.tone(0, 0.12, note(7), 0.6, Wave::Sine, 0.04, note(14));
    save(out, "sounds/e_pitiful.wav", t, 0.6);
  }
  struct Click {
    const char* name;
    double dur, f0, f1, tau;
  } clicks[] = {{"sounds/click.wav", 0.07, 1200, 800, 0.02},    {"sounds/e_click.wav", 0.08, 900, 1400, 0.025},
                {"sounds/serclick.wav", 0.1, 1500, 2200, 0.03}, {"sounds/e_clickpop.wav", 0.1, 500, 1100, 0.03},
                {"sounds/e_pop.wav", 0.12, 350, 900, 0.04},     {"sounds/e_over.wav", 0.15, 700, 500, 0.05}};
  for (const Click& c : clicks) {
    Track t(c.dur);
    t.tone(0, c.dur, c.f0, 0.7, Wave::Sine, c.tau, c.f1);
    t.tone(0, c.dur, c.f0 * 2, 0.15, Wave::Sine, c.tau * 0.5, c.f1 * 2);
    save(out, c.name, t, 0.65);
  }
  {  // a leftover star bursting: a quick shimmer
    Track t(0.22);
    for (int i = 0; i < 4; ++i) t.tone(i * 0.03, 0.22 - i * 0.03, note(24 + i * 5), 0.4, Wave::Bell, 0.05);
    save(out, "sounds/endbreak.wav", t, 0.6);
  }
  // Praise: more notes and higher for bigger groups.
  struct Praise {
    const char* name;
    std::vector<int> notes;
  } praise[] = {{"sounds/e_hao.wav", {3, 10}},
                {"sounds/e_haobang.wav", {3, 7, 10}},
                {"sounds/e_cool.wav", {5, 10, 14, 17}},
                {"sounds/e_shuai.wav", {3, 7, 10, 15, 19}}};
  for (const Praise& p : praise) {
    const double step = 0.07;
    double len = std::min(0.6, step * p.notes.size() + 0.25);
    Track t(len);
    for (size_t i = 0; i < p.notes.size(); ++i)
      t.tone(i * step, len - i * step, note(p.notes[i] + 12), 0.5, Wave::Bell, 0.12);
    save(out, p.name, t);
  }
  {  // prop use: a rising sweep with sparkles
    Track t(0.4);
    t.tone(0, 0.4, 300, 0.5, Wave::Triangle, 0.3, 1200);
    for (int i = 0; i < 5; ++i) t.tone(0.05 + i * 0.06, 0.12, note(24 + i * 3), 0.25, Wave::Bell, 0.04);
    save(out, "sounds/skill.wav", t);
  }
  {  // level start
    Track t(0.5);
    const int n[3] = {3, 10, 15};
    for (int i = 0; i < 3; ++i) t.tone(i * 0.1, 0.5 - i * 0.1, note(n[i]), 0.5, Wave::Bell, 0.15);
    save(out, "sounds/taststart.wav", t);
  }
  {  // success: a cheerful arpeggio up C E G C
    Track t(0.6);
    const int n[4] = {3, 7, 10, 15};
    for (int i = 0; i < 4; ++i) t.tone(i * 0.09, 0.6 - i * 0.09, note(n[i]), 0.5, Wave::Bell, 0.18);
    save(out, "sounds/task_successful.wav", t);
  }
  {  // fail: the same steps descending, in minor, on a softer wave
    Track t(0.6);
    const int n[4] = {10, 6, 3, -2};
    for (int i = 0; i < 4; ++i) t.tone(i * 0.12, 0.6 - i * 0.12, note(n[i]), 0.5, Wave::Triangle, 0.2);
    save(out, "sounds/task_fail.wav", t);
  }
  {  // cheer: a shimmering major chord
    Track t(0.6);
    const int n[5] = {3, 7, 10, 15, 19};
    for (int i = 0; i < 5; ++i) t.tone(i * 0.02, 0.6 - i * 0.02, note(n[i] + 12), 0.3, Wave::Bell, 0.25);
    save(out, "sounds/cheer.wav", t);
  }
  {  // "aww": a soft falling glide
    Track t(0.5);
    t.tone(0, 0.5, note(7), 0.5, Wave::Triangle, 0.3, note(0));
    t.tone(0, 0.5, note(3), 0.3, Wave::Sine, 0.3, note(-4));
    save(out, "sounds/e_fail_people.wav", t);
  }
  {  // ready ... go
    Track t(0.6);
    t.tone(0, 0.15, note(3), 0.5, Wave::Bell, 0.06);
    t.tone(0.3, 0.3, note(15), 0.6, Wave::Bell, 0.12);
    save(out, "sounds/e_readygo.wav", t);
  }
}

// A gentle 8-second loop: pad chords and a bell arpeggio at 120 beats per minute; every note ends inside
// the loop so it repeats without a click.
void loop(Output& out, const std::string& name, const int (&chords)[4][3], double tempoScale, int seedShift) {
  const double len = 8.0, bar = 2.0, eighth = 0.25 * tempoScale;
  Track t(len);
  for (int b = 0; b < 4; ++b) {
    for (int k = 0; k < 3; ++k)
      t.tone(b * bar, bar - 0.02, note(chords[b][k] - 12), 0.12, Wave::Triangle, 1.5);
    int steps = static_cast<int>(bar / eighth);
    for (int i = 0; i < steps; ++i) {
      static const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
      int idx = pattern[(i + seedShift) % 8];
      double start = b * bar + i * eighth;
      double dur = std::min(0.5, len - start - 0.01);
      t.tone(start, dur, note(chords[b][idx] + 12), 0.18, Wave::Bell, 0.2);
    }
    t.tone(b * bar, bar * 0.9, note(chords[b][0] - 24), 0.2, Wave::Sine, 0.8);
  }
  out.bytes(name, t.wav(0.55));
}

}  // namespace

void makeSounds(Output& out) {
  eliminate(out);
  effects(out);
  // C, A minor, F, G (semitones from A4)
  static const int battle[4][3] = {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};
  loop(out, "sounds/battle.wav", battle, 1.0, 0);
  // F, C, D minor, B flat, slower and softer
  static const int menu[4][3] = {{-4, 0, 3}, {3, 7, 10}, {-7, -4, 0}, {1, 5, 8}};
  loop(out, "sounds/enter_game.wav", menu, 2.0, 3);
}

}  // namespace gen
