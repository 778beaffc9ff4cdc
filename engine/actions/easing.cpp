/*
 * Computes the curves that turn normalised time into progress; the branches for t at or beyond 0
 * and 1 return the ends exactly, which the formulas alone may miss.
 */
#include "engine/actions/easing.h"

#include <cmath>
#include <numbers>

namespace eng::ease {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBackOvershoot = 1.70158f;
}  // namespace

float linear(float t) { return t; }

float elasticOut(float t, float period) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  // Also keeps the division below away from zero.
  if (period <= 0.f) period = 0.3f;
  return std::pow(2.f, -10.f * t) * std::sin((t - period / 4.f) * 2.f * kPi / period) + 1.f;
}

float elasticIn(float t, float period) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  if (period <= 0.f) period = 0.3f;
  const float u = t - 1.f;
  return -std::pow(2.f, 10.f * u) * std::sin((u - period / 4.f) * 2.f * kPi / period);
}

float exponentialInOut(float t) {
  // Without this the start would be 0.5 * 2^-10, about 0.0005.
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  const float u = t * 2.f;
  if (u < 1.f) return 0.5f * std::pow(2.f, 10.f * (u - 1.f));
  return 0.5f * (2.f - std::pow(2.f, -10.f * (u - 1.f)));
}

float sineInOut(float t) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  return -0.5f * (std::cos(kPi * t) - 1.f);
}

float backOut(float t) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  const float u = t - 1.f;
  // At t = 0.5, u is -0.5 and the result about 1.088: already past the end, to settle back to 1 as
  // u nears 0.
  return u * u * ((kBackOvershoot + 1.f) * u + kBackOvershoot) + 1.f;
}

float backIn(float t) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  return t * t * ((kBackOvershoot + 1.f) * t - kBackOvershoot);
}

}  // namespace eng::ease
