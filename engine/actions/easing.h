#pragma once
// Easing curves as pure functions of normalised time; each maps 0 to exactly 0 and 1 to exactly 1.
namespace eng::ease {

float linear(float t);
float elasticOut(float t, float period = 0.3f);
float exponentialInOut(float t);
float sineInOut(float t);
float backOut(float t);
// The mirror curves, used by the reverse of the eased actions.
float elasticIn(float t, float period = 0.3f);
float backIn(float t);

}  // namespace eng::ease
