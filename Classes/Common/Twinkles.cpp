/*
 * Builds the three star sprites and, unless reduced motion is on, gives each an endless chain of
 * scalings and a pause.
 */
#include "Classes/Common/Twinkles.h"
#include "Classes/Common/Motion.h"

#include <utility>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/ui/sprite.h"

namespace {

struct Step {
  float t, s;
};
// Each pattern ends at scale 0, so the star stays hidden for `wait` seconds; full loops last 5.4,
// 5.5 and 5.95 seconds.
struct Pattern {
  Step steps[6];
  float wait;
};
// The stars pulse out of step, so the trio never swells as one.
constexpr Pattern kPatterns[3] = {
    {{{1, 1.5f}, {1, 0.5f}, {0.2f, 2}, {0.2f, 1.2f}, {0.2f, 1.8f}, {0.8f, 0}}, 2.f},
    {{{1, 1}, {1.2f, 0.2f}, {0.15f, 1.5f}, {0.15f, 0.7f}, {0.2f, 1.3f}, {0.6f, 0}}, 2.2f},
    {{{1.2f, 1.5f}, {1, 0.5f}, {0.2f, 2}, {0.15f, 1.2f}, {0.2f, 1.8f}, {0.8f, 0}}, 2.4f},
};

}  // namespace

void AddTwinkles(eng::Node* parent, const std::array<eng::Vec2, 3>& at, int z, int tag) {
  if (!parent) return;
  for (std::size_t i = 0; i < at.size(); ++i) {
    auto star = eng::Sprite::create("ui_cat/zhuanshi_xing.png");
    if (!star) continue;
    star->setPosition(at[i]);
    std::vector<eng::ActionPtr> seq;
    for (const Step& s : kPatterns[i].steps) seq.push_back(eng::act::scaleTo(s.t, s.s));
    seq.push_back(eng::act::delay(kPatterns[i].wait));
    // The setting is read only here, so changing it later neither stops nor starts stars already
    // added.
    if (!ReducedMotion()) star->runAction(eng::act::repeatForever(eng::act::sequence(std::move(seq))));
    parent->addChild(std::move(star), z, tag);
  }
}
