#pragma once
// The display actions, built by small factory functions:
//   node->runAction(act::sequence(act::scaleTo(0.01f, 8.f), act::blink(1.f, 3), act::removeSelf()));
#include <functional>
#include <span>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/geometry.h"

namespace eng::act {

ActionPtr moveTo(float duration, Vec2 position);
ActionPtr moveBy(float duration, Vec2 delta);
// `jumps` parabolic hops of `height`, ending exactly on the end point.
ActionPtr jumpTo(float duration, Vec2 position, float height, int jumps);
ActionPtr jumpBy(float duration, Vec2 delta, float height, int jumps);
ActionPtr scaleTo(float duration, float scale);
ActionPtr scaleTo(float duration, float sx, float sy);
ActionPtr scaleBy(float duration, float factor);
ActionPtr scaleBy(float duration, float fx, float fy);
ActionPtr rotateTo(float duration, float degrees);
ActionPtr rotateBy(float duration, float degrees);
ActionPtr fadeIn(float duration);
ActionPtr fadeOut(float duration);
ActionPtr fadeTo(float duration, std::uint8_t opacity);
// Toggles visibility `times` times over the duration and restores the original visibility at the end.
ActionPtr blink(float duration, int times);
ActionPtr delay(float duration);

ActionPtr sequence(std::vector<ActionPtr> actions);
ActionPtr spawn(std::vector<ActionPtr> actions);
// From the parts in place (they are moved out); the lists of parts built here take no heap memory.
ActionPtr sequence(std::span<ActionPtr> actions);
ActionPtr spawn(std::span<ActionPtr> actions);
template <class... A>
ActionPtr sequence(ActionPtr first, A&&... rest) {
  ActionPtr parts[] = {std::move(first), ActionPtr(std::forward<A>(rest))...};
  return sequence(std::span<ActionPtr>(parts));
}
template <class... A>
ActionPtr spawn(ActionPtr first, A&&... rest) {
  ActionPtr parts[] = {std::move(first), ActionPtr(std::forward<A>(rest))...};
  return spawn(std::span<ActionPtr>(parts));
}
ActionPtr repeat(ActionPtr action, unsigned times);
ActionPtr repeatForever(ActionPtr action);

ActionPtr removeSelf();
ActionPtr show();
ActionPtr hide();
ActionPtr callFunc(std::function<void()> fn);
ActionPtr callFuncN(std::function<void(Node*)> fn);

// Makes room in the block pool for `count` actions of every kind (and for the part lists of sequences
// and spawns), so that a screen whose frames make and drop that many takes no memory for them.
void reserveMemory(std::size_t count);

// Easing wrappers around an interval action.
ActionPtr easeElasticOut(ActionPtr inner, float period = 0.3f);
ActionPtr easeExponentialInOut(ActionPtr inner);
ActionPtr easeSineInOut(ActionPtr inner);
ActionPtr easeBackOut(ActionPtr inner);

}  // namespace eng::act
