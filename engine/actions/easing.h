#pragma once
// Easing curves as pure functions of normalised time; each maps 0 to exactly 0 and 1 to exactly 1. The
// eased actions look their curve up in one constant table, which also names each curve's mirror (the curve
// the reverse of an eased action runs).
#include <cstddef>
#include <iterator>

namespace eng::ease {

float linear(float t);
float elasticOut(float t, float period = 0.3f);
float exponentialInOut(float t);
float sineInOut(float t);
float backOut(float t);
// The mirror curves, used by the reverse of the eased actions.
float elasticIn(float t, float period = 0.3f);
float backIn(float t);

enum class Curve : unsigned char { Linear, ElasticOut, ElasticIn, ExponentialInOut, SineInOut, BackOut, BackIn };

struct CurveEntry {
  Curve curve;
  const char* name;
  float (*fn)(float t, float period);  // the period matters to the elastic curves only
  Curve mirror;                        // f_mirror(t) = 1 - f(1 - t)
};

inline constexpr CurveEntry kCurves[] = {
    {Curve::Linear, "linear", [](float t, float) { return linear(t); }, Curve::Linear},
    {Curve::ElasticOut, "elastic_out", [](float t, float p) { return elasticOut(t, p); }, Curve::ElasticIn},
    {Curve::ElasticIn, "elastic_in", [](float t, float p) { return elasticIn(t, p); }, Curve::ElasticOut},
    {Curve::ExponentialInOut, "exponential_in_out", [](float t, float) { return exponentialInOut(t); },
     Curve::ExponentialInOut},
    {Curve::SineInOut, "sine_in_out", [](float t, float) { return sineInOut(t); }, Curve::SineInOut},
    {Curve::BackOut, "back_out", [](float t, float) { return backOut(t); }, Curve::BackIn},
    {Curve::BackIn, "back_in", [](float t, float) { return backIn(t); }, Curve::BackOut},
};

constexpr const CurveEntry& entry(Curve c) { return kCurves[static_cast<std::size_t>(c)]; }
inline float apply(Curve c, float t, float period) { return entry(c).fn(t, period); }

// The table is indexed by the curve, and mirroring twice is the identity.
constexpr bool tableIsConsistent() {
  for (std::size_t i = 0; i < std::size(kCurves); ++i) {
    if (static_cast<std::size_t>(kCurves[i].curve) != i) return false;
    if (entry(kCurves[i].mirror).mirror != kCurves[i].curve) return false;
  }
  return true;
}
static_assert(tableIsConsistent());

}  // namespace eng::ease
