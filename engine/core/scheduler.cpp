#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/director.h"

namespace eng {

namespace {
constexpr double kTolerance = 1e-9;

bool canRun(const Node* n) { return n->isRunning() && !n->isPaused(); }
}  // namespace

// Room for the timers and per-frame callbacks of a screen, so that scheduling during play takes no memory.
Scheduler::Scheduler() {
  timers_.reserve(128);
  added_.reserve(64);
  updates_.reserve(128);
}

void Scheduler::Key::assign(std::string_view k) {
  spilled_ = k.size() > text_.size();
  if (spilled_) {
    spill_.assign(k);
    size_ = 0;
    return;
  }
  std::copy(k.begin(), k.end(), text_.begin());
  size_ = k.size();
}

Scheduler::Timer* Scheduler::find(const Node* target, std::string_view key) {
  for (Timer& t : timers_)
    if (!t.dead && t.target == target && t.key.view() == key) return &t;
  for (Timer& t : added_)
    if (!t.dead && t.target == target && t.key.view() == key) return &t;
  return nullptr;
}

const Scheduler::Timer* Scheduler::find(const Node* target, std::string_view key) const {
  return const_cast<Scheduler*>(this)->find(target, key);
}

void Scheduler::schedule(Node* target, std::string_view key, TimerFn fn, double interval, unsigned repeat,
                         double delay) {
  if (!target) return;
  target->markRegistered(Node::kInScheduler);
  if (interval < 0.0) interval = 0.0;
  if (Timer* t = find(target, key)) {
    // Already running: only the interval changes; the accumulated time is kept.
    t->interval = interval;
    return;
  }
  Timer t;
  t.target = target;
  t.key.assign(key);
  t.fn = std::move(fn);
  t.interval = interval;
  t.delay = delay > 0.0 ? delay : 0.0;
  t.delayPassed = !(delay > 0.0);
  t.repeat = repeat;
  t.createdFrame = currentFrame_;
  if (walkingTimers_)
    added_.push_back(std::move(t));
  else
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(Node* target, std::string_view key) {
  if (Timer* t = find(target, key)) t->dead = true;
  if (!walkingTimers_) compact();
}

bool Scheduler::isScheduled(const Node* target, std::string_view key) const {
  return find(target, key) != nullptr;
}

void Scheduler::unscheduleAll(Node* target) {
  bool any = false;
  for (Timer& t : timers_)
    if (t.target == target && !t.dead) t.dead = any = true;
  for (Timer& t : added_)
    if (t.target == target && !t.dead) t.dead = any = true;
  for (UpdateEntry& u : updates_)
    if (u.target == target && !u.dead) u.dead = any = true;
  if (any) compact();
}

void Scheduler::scheduleUpdate(Node* target) {
  if (!target) return;
  target->markRegistered(Node::kInScheduler);
  for (const UpdateEntry& u : updates_)
    if (!u.dead && u.target == target) return;
  updates_.push_back(UpdateEntry{target, false, currentFrame_});
}

void Scheduler::unscheduleUpdate(Node* target) {
  for (UpdateEntry& u : updates_)
    if (u.target == target) u.dead = true;
  compact();
}

void Scheduler::runUpdates(float dt, std::uint64_t frame) {
  walkingUpdates_ = true;
  // By index: an update may schedule further updates (appended, and skipped by their frame number).
  for (std::size_t i = 0; i < updates_.size(); ++i) {
    UpdateEntry& u = updates_[i];
    if (u.dead || u.createdFrame >= frame || !canRun(u.target)) continue;
    Node* target = u.target;
    target->update(dt);
  }
  walkingUpdates_ = false;
  compact();
}

void Scheduler::runTimers(float dt, std::uint64_t frame) {
  walkingTimers_ = true;
  const double step = dt;
  // timers_ does not grow during the walk (new timers go to added_), so references stay valid.
  for (Timer& t : timers_) {
    if (t.dead || t.createdFrame >= frame || !canRun(t.target)) continue;
    t.elapsed += step;
    if (!t.delayPassed) {
      if (t.elapsed + kTolerance < t.delay) continue;
      t.delayPassed = true;
      t.elapsed -= t.delay;
    } else {
      if (t.elapsed + kTolerance < t.interval) continue;
      t.elapsed -= t.interval;
    }
    // At most one firing a frame: a backlog larger than one interval (an interval shorter than a frame,
    // or a long frame) is not caught up, it only lets the next frame fire.
    if (t.elapsed > t.interval) t.elapsed = t.interval;
    if (t.elapsed < 0.0) t.elapsed = 0.0;
    ++t.fired;
    if (t.repeat != kRepeatForever && t.fired > t.repeat) t.dead = true;
    // The callback may unschedule this timer (marks it dead; the function object stays alive until
    // compact() after the walk) or destroy its node (which also only marks entries dead).
    t.fn(static_cast<float>(step));
  }
  walkingTimers_ = false;
  compact();
}

void Scheduler::compact() {
  if (walkingTimers_ || walkingUpdates_) return;
  std::erase_if(timers_, [](const Timer& t) { return t.dead; });
  if (!added_.empty()) {
    for (Timer& t : added_)
      if (!t.dead) timers_.push_back(std::move(t));
    added_.clear();
  }
  std::erase_if(updates_, [](const UpdateEntry& u) { return u.dead; });
}

void Scheduler::clear() {
  if (walkingTimers_ || walkingUpdates_) {
    for (Timer& t : timers_) t.dead = true;
    for (Timer& t : added_) t.dead = true;
    for (UpdateEntry& u : updates_) u.dead = true;
    return;
  }
  timers_.clear();
  added_.clear();
  updates_.clear();
}

std::size_t Scheduler::timerCount() const {
  std::size_t n = 0;
  for (const Timer& t : timers_) n += t.dead ? 0 : 1;
  for (const Timer& t : added_) n += t.dead ? 0 : 1;
  return n;
}

}  // namespace eng
