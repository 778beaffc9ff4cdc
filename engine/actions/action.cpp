#include "engine/actions/action.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Elapsed time this close to the duration counts as the end (dt sums are not exact in binary).
constexpr double kEndTolerance = 1e-6;
}  // namespace

void Action::startWithTarget(Node* target) { target_ = target; }

void IntervalAction::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0.0;
  done_ = false;
}

void IntervalAction::step(float dt) {
  if (done_) return;
  elapsed_ += dt;
  float t = 1.f;
  if (duration_ > 0.f && elapsed_ + kEndTolerance < duration_) {
    t = static_cast<float>(elapsed_ / duration_);
    t = std::clamp(t, 0.f, 1.f);
    if (t >= 1.f) t = std::nextafter(1.f, 0.f);  // only the last step applies exactly 1
  }
  if (t >= 1.f) done_ = true;
  update(t);
}

void InstantAction::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  if (target_) execute();
}

// --- ActionManager ----------------------------------------------------------------------------------

// Room for the actions of a busy screen (a whole board of stars moving, blinking and bursting), so that
// running actions during play takes no memory.
ActionManager::ActionManager() {
  entries_.reserve(1024);
  added_.reserve(512);
}

Action* ActionManager::add(Node* target, ActionPtr action, std::uint64_t frame) {
  if (!target || !action) return nullptr;
  target->markRegistered(Node::kInActions);
  Action* raw = action.get();
  Entry e{target, std::move(action), false, frame};
  if (walking_)
    added_.push_back(std::move(e));
  else
    entries_.push_back(std::move(e));
  return raw;
}

void ActionManager::removeAll(Node* target) {
  bool any = false;
  auto kill = [&](Entry& e) {
    if (e.target != target || e.dead) return;
    e.dead = any = true;
    if (e.started) e.action->stop();
  };
  for (Entry& e : entries_) kill(e);
  for (Entry& e : added_) kill(e);
  if (any) compact();
}

void ActionManager::purge(const Node* target) {
  bool any = false;
  for (Entry& e : entries_)
    if (e.target == target) e.dead = any = true;
  for (Entry& e : added_)
    if (e.target == target) e.dead = any = true;
  if (any) compact();
}

void ActionManager::remove(Action* action) {
  if (!action) return;
  auto kill = [&](Entry& e) {
    if (e.action.get() != action || e.dead) return false;
    e.dead = true;
    if (e.started) e.action->stop();
    return true;
  };
  for (Entry& e : entries_)
    if (kill(e)) return compact();
  for (Entry& e : added_)
    if (kill(e)) return compact();
}

void ActionManager::removeByTag(Node* target, int tag) {
  auto kill = [&](Entry& e) {
    if (e.target != target || e.dead || e.action->getTag() != tag) return false;
    e.dead = true;
    if (e.started) e.action->stop();
    return true;
  };
  for (Entry& e : entries_)
    if (kill(e)) return compact();
  for (Entry& e : added_)
    if (kill(e)) return compact();
}

Action* ActionManager::getByTag(const Node* target, int tag) const {
  for (const Entry& e : entries_)
    if (!e.dead && e.target == target && e.action->getTag() == tag) return e.action.get();
  for (const Entry& e : added_)
    if (!e.dead && e.target == target && e.action->getTag() == tag) return e.action.get();
  return nullptr;
}

std::size_t ActionManager::count(const Node* target) const {
  std::size_t n = 0;
  for (const Entry& e : entries_) n += (!e.dead && e.target == target) ? 1 : 0;
  for (const Entry& e : added_) n += (!e.dead && e.target == target) ? 1 : 0;
  return n;
}

void ActionManager::run(float dt, std::uint64_t frame) {
  walking_ = true;
  // entries_ does not grow during the walk (new actions go to added_); a dead entry's action stays alive
  // until compact(), so an action may stop or remove its own node from inside its step.
  for (Entry& e : entries_) {
    if (e.dead || e.createdFrame >= frame) continue;
    if (!e.target->isRunning() || e.target->isPaused()) continue;
    if (!e.started) {
      e.started = true;
      e.action->startWithTarget(e.target);
      if (e.dead) continue;
    }
    e.action->step(dt);
    if (!e.dead && e.action->isDone()) {
      e.dead = true;
      e.action->stop();
    }
  }
  walking_ = false;
  compact();
}

void ActionManager::compact() {
  if (walking_) return;
  std::erase_if(entries_, [](const Entry& e) { return e.dead; });
  if (!added_.empty()) {
    for (Entry& e : added_)
      if (!e.dead) entries_.push_back(std::move(e));
    added_.clear();
  }
}

void ActionManager::clear() {
  if (walking_) {
    for (Entry& e : entries_) e.dead = true;
    for (Entry& e : added_) e.dead = true;
    return;
  }
  entries_.clear();
  added_.clear();
}

}  // namespace eng
