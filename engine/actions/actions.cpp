/*
 * Builds and runs timed changes to a node. A factory creates an action, startWithTarget takes the
 * node's current state as the starting point, and update(t) works out the state from that start,
 * so starting must come before updating. Sequence, Spawn, Repeat and Ease own their inner actions
 * and turn their own t into inner update calls; an inner step is called only by RepeatForever and
 * by a Sequence that has reached an endless part. An inner call can stop the whole chain, which is
 * why the loops test target_ again after such calls.
 */
#include "engine/actions/actions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/actions/easing.h"

namespace eng::act {

namespace {

// Boundaries of sequences and repeats this close count as reached (sums of float frame times are not
// exact in binary), so an instant action at a boundary runs on the frame that reaches it.
constexpr double kEps = 1e-6;

// Returns b itself at t == 1, since a + (b - a) can miss b by a rounding step. Any other t is used
// as it is, so a curve that overshoots extrapolates: from 10 to 20 at t = 1.1 gives 21.
Vec2 lerp(Vec2 a, Vec2 b, float t) { return t == 1.f ? b : a + (b - a) * t; }
float lerp(float a, float b, float t) { return t == 1.f ? b : a + (b - a) * t; }

// Sets an absolute position computed from start_ on every update, so two of these running on one
// node in a Spawn do not add up: the later part's position replaces the earlier one's.
class Move final : public IntervalAction {
 public:
  Move(float d, Vec2 v, bool relative) : IntervalAction(d), value_(v), relative_(relative) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    if (!target_) return;
    // Read at start, not at construction, so inside a Sequence the move begins where the previous
    // part left the node, and a restarted moveBy adds its delta again.
    start_ = target_->getPosition();
    end_ = relative_ ? start_ + value_ : value_;
  }
  void update(float t) override {
    if (target_) target_->setPosition(lerp(start_, end_, t));
  }
  ActionPtr clone() const override { return std::make_unique<Move>(duration_, value_, relative_); }
  ActionPtr reverse() const override {
    // The point an absolute move came from is not known until it starts, so only the relative form
    // can be reversed. A null here makes the reverse of an enclosing sequence, spawn or repeat
    // null as well.
    if (!relative_) return nullptr;
    return std::make_unique<Move>(duration_, Vec2{-value_.x, -value_.y}, true);
  }

 private:
  Vec2 value_, start_, end_;
  bool relative_;
};

class Jump final : public IntervalAction {
 public:
  Jump(float d, Vec2 v, float height, int jumps, bool relative)
      : IntervalAction(d), value_(v), height_(height), jumps_(std::max(jumps, 1)), relative_(relative) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    if (!target_) return;
    start_ = target_->getPosition();
    end_ = relative_ ? start_ + value_ : value_;
  }
  void update(float t) override {
    if (!target_) return;
    if (t == 1.f) {
      target_->setPosition(end_);
      return;
    }
    // frac is the place within the current hop, and 4 * frac * (1 - frac) is 0 at both ends and 1
    // in the middle. With 2 jumps, t = 0.25 gives frac 0.5 and the full height; t = 0.5 gives frac
    // 0, the landing between the hops.
    const float frac = std::fmod(t * static_cast<float>(jumps_), 1.f);
    const float y = height_ * 4.f * frac * (1.f - frac);
    const Vec2 base = lerp(start_, end_, t);
    target_->setPosition(base.x, base.y + y);
  }
  ActionPtr clone() const override {
    return std::make_unique<Jump>(duration_, value_, height_, jumps_, relative_);
  }
  ActionPtr reverse() const override {
    if (!relative_) return nullptr;
    return std::make_unique<Jump>(duration_, Vec2{-value_.x, -value_.y}, height_, jumps_, true);
  }

 private:
  Vec2 value_, start_, end_;
  float height_;
  int jumps_;
  bool relative_;
};

class Scale final : public IntervalAction {
 public:
  Scale(float d, float x, float y, bool relative) : IntervalAction(d), x_(x), y_(y), relative_(relative) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    if (!target_) return;
    sx_ = target_->getScaleX();
    sy_ = target_->getScaleY();
    ex_ = relative_ ? sx_ * x_ : x_;
    ey_ = relative_ ? sy_ * y_ : y_;
  }
  void update(float t) override {
    if (target_) target_->setScale(lerp(sx_, ex_, t), lerp(sy_, ey_, t));
  }
  ActionPtr clone() const override { return std::make_unique<Scale>(duration_, x_, y_, relative_); }
  ActionPtr reverse() const override {
    // A factor of 0 has no inverse, so such a scaleBy cannot be reversed, just like the absolute
    // form.
    if (!relative_ || x_ == 0.f || y_ == 0.f) return nullptr;
    return std::make_unique<Scale>(duration_, 1.f / x_, 1.f / y_, true);
  }

 private:
  float x_, y_, sx_ = 1.f, sy_ = 1.f, ex_ = 1.f, ey_ = 1.f;
  bool relative_;
};

// diff_ is the angle to travel and end_ the value to finish on. They are kept apart because start_
// + diff_ may be a full turn away from the requested angle.
class Rotate final : public IntervalAction {
 public:
  Rotate(float d, float deg, bool relative) : IntervalAction(d), deg_(deg), relative_(relative) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    if (!target_) return;
    start_ = target_->getRotation();
    if (relative_) {
      diff_ = deg_;
      end_ = start_ + deg_;
    } else {
      // The short way round; the end value is exactly the one asked for.
      float diff = std::fmod(deg_ - start_, 360.f);
      // From 350 to 10 the remainder is -340, which becomes 20, so the node turns through 360
      // towards 370 and the last update sets 10. A difference of exactly 180 keeps its own
      // direction.
      if (diff > 180.f) diff -= 360.f;
      if (diff < -180.f) diff += 360.f;
      diff_ = diff;
      end_ = deg_;
    }
  }
  void update(float t) override {
    if (target_) target_->setRotation(t == 1.f ? end_ : start_ + diff_ * t);
  }
  ActionPtr clone() const override { return std::make_unique<Rotate>(duration_, deg_, relative_); }
  ActionPtr reverse() const override {
    if (!relative_) return nullptr;
    return std::make_unique<Rotate>(duration_, -deg_, true);
  }

 private:
  float deg_, start_ = 0.f, diff_ = 0.f, end_ = 0.f;
  bool relative_;
};

// Only reverse() looks at the kind; the fade itself runs from the current opacity to to_ for each
// of them, so In does not first set the node to 0.
enum class FadeKind { In, Out, To };

class Fade final : public IntervalAction {
 public:
  Fade(float d, FadeKind kind, std::uint8_t to) : IntervalAction(d), kind_(kind), to_(to) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    if (target_) from_ = target_->getOpacity();
  }
  void update(float t) override {
    if (!target_) return;
    if (t == 1.f) {
      target_->setOpacity(to_);
      return;
    }
    const float v = static_cast<float>(from_) + (static_cast<float>(to_) - static_cast<float>(from_)) * t;
    // An overshooting curve can take v out of the byte range: 0 to 255 at t = 1.1 is about 281,
    // which without the clamp would wrap to 25.
    target_->setOpacity(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 255.f))));
  }
  ActionPtr clone() const override { return std::make_unique<Fade>(duration_, kind_, to_); }
  ActionPtr reverse() const override {
    switch (kind_) {
      case FadeKind::In: return std::make_unique<Fade>(duration_, FadeKind::Out, 0);
      case FadeKind::Out: return std::make_unique<Fade>(duration_, FadeKind::In, 255);
      case FadeKind::To: break;
    }
    return nullptr;
  }

 private:
  FadeKind kind_;
  std::uint8_t to_, from_ = 255;
};

class Blink final : public IntervalAction {
 public:
  Blink(float d, int times) : IntervalAction(d), times_(std::max(times, 1)) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    if (target_) original_ = target_->isVisible();
  }
  void update(float t) override {
    if (!target_) return;
    if (t == 1.f) {
      target_->setVisible(original_);
      return;
    }
    // Each slice of the time is one blink, hidden in its first half and visible in its second.
    // With 3 times the slice is about 0.333: t = 0.1 hides the node, t = 0.2 shows it.
    const float slice = 1.f / static_cast<float>(times_);
    const float m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2.f);
  }
  void stop() override {
    // Stopped half-way: the node must not stay hidden.
    if (target_ && !done_) target_->setVisible(original_);
    IntervalAction::stop();
  }
  ActionPtr clone() const override { return std::make_unique<Blink>(duration_, times_); }
  ActionPtr reverse() const override { return clone(); }

 private:
  int times_;
  bool original_ = true;
};

class Delay final : public IntervalAction {
 public:
  explicit Delay(float d) : IntervalAction(d) {}
  void update(float) override {}
  ActionPtr clone() const override { return std::make_unique<Delay>(duration_); }
  ActionPtr reverse() const override { return clone(); }
};

// True for an action that never ends on its own (repeat-forever).
bool isEndless(Action* a) { return !a->asInterval() && !a->isInstant(); }

// The parts of a sequence or spawn, in the block pool like the actions themselves.
template <class T>
using PartList = std::vector<T, PoolAllocator<T>>;

float totalDuration(std::span<const ActionPtr> v) {
  double d = 0.0;
  for (const ActionPtr& a : v) d += a->getDuration();
  return static_cast<float>(d);
}

float maxDuration(std::span<const ActionPtr> v) {
  float d = 0.f;
  for (const ActionPtr& a : v) d = std::max(d, a->getDuration());
  return d;
}

// The non-null actions of `v`, moved out.
PartList<ActionPtr> takeParts(std::span<ActionPtr> v) {
  PartList<ActionPtr> out;
  out.reserve(v.size());
  for (ActionPtr& a : v)
    if (a) out.push_back(std::move(a));
  return out;
}

// Lays the parts end to end on one time line and keeps a cursor, current_, that only moves forward
// until the next start. One update may finish several parts, so a long frame still gives each part
// it passes its final state.
class Sequence final : public IntervalAction {
 public:
  explicit Sequence(PartList<ActionPtr> children) : IntervalAction(totalDuration(children)) {
    parts_.reserve(children.size());
    double end = 0.0;
    for (ActionPtr& a : children) {
      Part p;
      p.interval = a->asInterval();
      p.endless = isEndless(a.get());
      p.begin = end;
      end += a->getDuration();
      p.end = end;
      p.action = std::move(a);
      parts_.push_back(std::move(p));
    }
  }
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    current_ = -1;
    currentDone_ = false;
    handedOver_ = false;
  }
  void step(float dt) override {
    if (handedOver_) {
      // The last part never ends: it runs from here on, and so does the sequence.
      if (target_) parts_[static_cast<std::size_t>(current_)].action->step(dt);
      return;
    }
    IntervalAction::step(dt);
    // The base step may have reached the total length and marked the action done in the same call
    // that handed over to the endless part.
    if (handedOver_) done_ = false;
  }
  bool isDone() const override { return done_ && !handedOver_; }
  void update(float t) override {
    if (!target_) return;
    const bool last = t >= 1.f;
    // At the end the full length is used as it is, and `last` below finishes parts without
    // comparing times: duration_ is a float and can differ from the double ends.
    const double now = last ? static_cast<double>(duration_) : static_cast<double>(t) * duration_;
    const int n = static_cast<int>(parts_.size());
    while (true) {
      if (current_ < 0 || currentDone_) {
        if (current_ + 1 >= n) return;
        ++current_;
        currentDone_ = false;
        const Part& p = parts_[static_cast<std::size_t>(current_)];
        p.action->startWithTarget(target_);
        if (!target_) return;  // an instant part stopped the sequence (e.g. removed the node)
        if (!p.interval) {
          if (p.endless) {
            handedOver_ = true;
            return;
          }
          currentDone_ = true;
          continue;
        }
      }
      const Part& p = parts_[static_cast<std::size_t>(current_)];
      IntervalAction* part = p.interval;
      // For parts of 1 s and 3 s, t = 0.5 means now = 2: the first part ends at 1, gets its final
      // update and is passed, then the second is started and updated with (2 - 1) / 3, about
      // 0.333.
      if (last || now + kEps >= p.end) {
        part->update(1.f);
        currentDone_ = true;
        if (!target_) return;
        continue;
      }
      const double len = p.end - p.begin;
      float local = len > 0.0 ? static_cast<float>((now - p.begin) / len) : 1.f;
      // Stays just below 1: rounding to float could otherwise give exactly 1 and send the part its
      // end value early, and then once more from the branch above.
      local = std::clamp(local, 0.f, std::nextafter(1.f, 0.f));
      part->update(local);
      return;
    }
  }
  ActionPtr clone() const override {
    PartList<ActionPtr> out;
    out.reserve(parts_.size());
    for (const Part& p : parts_) out.push_back(p.action->clone());
    return std::make_unique<Sequence>(std::move(out));
  }
  ActionPtr reverse() const override {
    PartList<ActionPtr> out;
    // The order is turned round along with each part, so the undoing starts with what was done
    // last. One part without a reverse makes the whole null.
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
      ActionPtr r = it->action->reverse();
      if (!r) return nullptr;
      out.push_back(std::move(r));
    }
    return std::make_unique<Sequence>(std::move(out));
  }

 public:
  struct Part {
    ActionPtr action;
    IntervalAction* interval = nullptr;  // null for instant and endless parts
    bool endless = false;
    double begin = 0.0, end = 0.0;
  };

 private:
  PartList<Part> parts_;
  int current_ = -1;
  bool currentDone_ = false;
  // Set once an endless part is reached; from then on step() passes the time straight to that part
  // and isDone() stays false.
  bool handedOver_ = false;
};

// Runs its parts side by side on one clock, for as long as the longest part. A shorter part gets
// its final update once and is then left alone, so it no longer overwrites what others do to the
// node.
class Spawn final : public IntervalAction {
 public:
  explicit Spawn(PartList<ActionPtr> children) : IntervalAction(maxDuration(children)) {
    parts_.reserve(children.size());
    for (ActionPtr& a : children) {
      Part p;
      p.interval = a->asInterval();
      p.action = std::move(a);
      parts_.push_back(std::move(p));
    }
  }
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    for (Part& p : parts_) p.finished = false;
    for (const Part& p : parts_) {
      if (!target_) return;
      p.action->startWithTarget(target_);
    }
  }
  void update(float t) override {
    const bool last = t >= 1.f;
    const double now = last ? static_cast<double>(duration_) : static_cast<double>(t) * duration_;
    for (Part& p : parts_) {
      if (!target_) return;
      IntervalAction* part = p.interval;
      if (!part || p.finished) continue;
      const double d = part->getDuration();
      // At any t from 0 up, a part of zero length takes this branch and so does not reach the
      // division by d. With parts of 1 s and 2 s, t = 0.25 is now = 0.5 and gives them 0.5 and
      // 0.25.
      if (last || now + kEps >= d) {
        part->update(1.f);
        p.finished = true;
      } else {
        part->update(static_cast<float>(now / d));
      }
    }
  }
  ActionPtr clone() const override {
    PartList<ActionPtr> out;
    out.reserve(parts_.size());
    for (const Part& p : parts_) out.push_back(p.action->clone());
    return std::make_unique<Spawn>(std::move(out));
  }
  ActionPtr reverse() const override {
    PartList<ActionPtr> out;
    for (const Part& p : parts_) {
      ActionPtr r = p.action->reverse();
      if (!r) return nullptr;
      out.push_back(std::move(r));
    }
    return std::make_unique<Spawn>(std::move(out));
  }

 public:
  struct Part {
    ActionPtr action;
    IntervalAction* interval = nullptr;
    bool finished = false;
  };

 private:
  PartList<Part> parts_;
};

// Plays inner_ times_ times by restarting it at each cycle boundary. An instant inner action has
// no interval_ and each start is one run: for 3 times, one in startWithTarget and two in update.
class Repeat final : public IntervalAction {
 public:
  // The duration is read in the base initialiser, before the move; interval_ reads inner_, so
  // inner_ has to stay declared ahead of it.
  Repeat(ActionPtr inner, unsigned times)
      : IntervalAction(inner->getDuration() * static_cast<float>(times)),
        inner_(std::move(inner)),
        interval_(inner_->asInterval()),
        times_(times) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    cycle_ = 0;
    if (times_ > 0 && target_) inner_->startWithTarget(target_);
  }
  void update(float t) override {
    if (!target_ || times_ == 0) return;
    const bool last = t >= 1.f;
    const double pos = last ? static_cast<double>(times_) : static_cast<double>(t) * times_;
    // pos counts in cycles: with 4 times, t = 0.625 is 2.5, so the loop finishes the first two
    // cycles and updates the third with 0.5.
    while (cycle_ < times_) {
      const double local = pos - cycle_;
      if (last || local + kEps >= 1.0) {
        if (interval_) interval_->update(1.f);
        if (!target_) return;
        ++cycle_;
        // Each cycle starts afresh from where the last one left the node.
        if (cycle_ < times_) inner_->startWithTarget(target_);
        if (!target_) return;
        continue;
      }
      if (interval_) interval_->update(std::clamp(static_cast<float>(local), 0.f, 1.f));
      return;
    }
  }
  ActionPtr clone() const override { return std::make_unique<Repeat>(inner_->clone(), times_); }
  ActionPtr reverse() const override {
    ActionPtr r = inner_->reverse();
    if (!r) return nullptr;
    return std::make_unique<Repeat>(std::move(r), times_);
  }

 private:
  ActionPtr inner_;
  IntervalAction* interval_;
  unsigned times_;
  unsigned cycle_ = 0;
};

class RepeatForever final : public Action {
 public:
  explicit RepeatForever(ActionPtr inner)
      : inner_(std::move(inner)), interval_(inner_ ? inner_->asInterval() : nullptr) {}
  void startWithTarget(Node* target) override {
    Action::startWithTarget(target);
    // An instant inner action is run by step(), once a frame.
    if (target_ && interval_) inner_->startWithTarget(target_);
  }
  void step(float dt) override {
    if (!target_) return;
    if (!interval_) {
      inner_->startWithTarget(target_);  // an instant action: once a frame
      return;
    }
    interval_->step(dt);
    // Carry the time past the end of a cycle into the next one, so the phase never drifts. The carry may
    // be a hair negative (the end is reached within a tolerance); that keeps the phase exact too.
    for (int guard = 0; guard < 64 && target_ && interval_->isDone(); ++guard) {
      // If a 1 s cycle is stepped to 1.03, the next one is started and at once stepped by 0.03.
      // The loop restarts at most 64 cycles in one call, which bounds the work when a frame is
      // much longer than the cycle.
      const double over = interval_->getElapsed() - static_cast<double>(interval_->getDuration());
      interval_->startWithTarget(target_);
      // A zero-length cycle would be done again as soon as it is stepped, so it is restarted once
      // and the loop is left.
      if (interval_->getDuration() <= 0.f) break;
      interval_->step(static_cast<float>(over));
    }
  }
  bool isDone() const override { return false; }
  ActionPtr clone() const override { return std::make_unique<RepeatForever>(inner_->clone()); }
  ActionPtr reverse() const override {
    ActionPtr r = inner_->reverse();
    if (!r) return nullptr;
    return std::make_unique<RepeatForever>(std::move(r));
  }

 private:
  ActionPtr inner_;
  IntervalAction* interval_;
};

using ease::Curve;

// Bends the time of its inner action and otherwise leaves it alone: it has the same duration, and
// the inner action gets eased values through update without being stepped itself.
class Ease final : public IntervalAction {
 public:
  Ease(std::unique_ptr<IntervalAction> inner, Curve curve, float period)
      : IntervalAction(inner->getDuration()), inner_(std::move(inner)), curve_(curve), period_(period) {}
  void startWithTarget(Node* target) override {
    IntervalAction::startWithTarget(target);
    if (target_) inner_->startWithTarget(target_);
  }
  void update(float t) override {
    // BackOut and ElasticOut give values above 1 on the way. Move, Scale and Rotate then go past
    // the end and return, while Sequence, Spawn and Repeat take anything from 1 up as their end.
    if (target_) inner_->update(apply(t));
  }
  ActionPtr clone() const override {
    return std::make_unique<Ease>(asInterval(inner_->clone()), curve_, period_);
  }
  ActionPtr reverse() const override {
    auto r = asInterval(inner_->reverse());
    if (!r) return nullptr;
    // Reversing the inner action alone would replay the curve forwards; its mirror makes the way
    // back retrace the way there, so BackOut becomes BackIn.
    return std::make_unique<Ease>(std::move(r), mirror(curve_), period_);
  }
  static std::unique_ptr<IntervalAction> asInterval(ActionPtr a) {
    // The raw pointer is the same object as `a`, so `a` gives up ownership only when the cast
    // worked. A null or non-interval action gives null, and `a` is destroyed as usual.
    if (IntervalAction* ia = a ? a->asInterval() : nullptr) {
      a.release();
      return std::unique_ptr<IntervalAction>(ia);
    }
    return nullptr;
  }

 private:
  float apply(float t) const { return ease::apply(curve_, t, period_); }
  static Curve mirror(Curve c) { return ease::entry(c).mirror; }

  std::unique_ptr<IntervalAction> inner_;
  Curve curve_;
  float period_;
};

ActionPtr makeEase(ActionPtr inner, Curve curve, float period) {
  if (!inner) return nullptr;
  if (!inner->asInterval()) return inner;  // nothing to ease in an instant
  // The checks above are what guarantee Ease a non-null pointer, which its constructor
  // dereferences.
  return std::make_unique<Ease>(Ease::asInterval(std::move(inner)), curve, period);
}

class Instant final : public InstantAction {
 public:
  enum class Kind { RemoveSelf, Show, Hide, Call, CallN };
  explicit Instant(Kind kind) : kind_(kind) {}
  Instant(std::function<void()> fn) : kind_(Kind::Call), fn_(std::move(fn)) {}
  Instant(std::function<void(Node*)> fn) : kind_(Kind::CallN), fnN_(std::move(fn)) {}
  void execute() override {
    Node* target = target_;
    switch (kind_) {
      case Kind::RemoveSelf: target->removeFromParent(); break;
      case Kind::Show: target->setVisible(true); break;
      case Kind::Hide: target->setVisible(false); break;
      case Kind::Call:
        if (fn_) fn_();
        break;
      case Kind::CallN:
        if (fnN_) fnN_(target);
        break;
    }
  }
  ActionPtr clone() const override {
    switch (kind_) {
      case Kind::Call: return std::make_unique<Instant>(fn_);
      case Kind::CallN: return std::make_unique<Instant>(fnN_);
      default: return std::make_unique<Instant>(kind_);
    }
  }
  ActionPtr reverse() const override {
    if (kind_ == Kind::Show) return std::make_unique<Instant>(Kind::Hide);
    if (kind_ == Kind::Hide) return std::make_unique<Instant>(Kind::Show);
    // Calls and removal have no opposite: in a reversed sequence they simply run again, at their
    // mirrored place.
    return clone();
  }

 private:
  Kind kind_;
  std::function<void()> fn_;
  std::function<void(Node*)> fnN_;
};

}  // namespace

// The last argument of Move, Jump, Scale and Rotate is `relative`: false takes the value as the
// end, true as a change from where the node is at the start.
ActionPtr moveTo(float duration, Vec2 position) { return std::make_unique<Move>(duration, position, false); }
ActionPtr moveBy(float duration, Vec2 delta) { return std::make_unique<Move>(duration, delta, true); }
ActionPtr jumpTo(float duration, Vec2 position, float height, int jumps) {
  return std::make_unique<Jump>(duration, position, height, jumps, false);
}
ActionPtr jumpBy(float duration, Vec2 delta, float height, int jumps) {
  return std::make_unique<Jump>(duration, delta, height, jumps, true);
}
ActionPtr scaleTo(float duration, float scale) { return std::make_unique<Scale>(duration, scale, scale, false); }
ActionPtr scaleTo(float duration, float sx, float sy) { return std::make_unique<Scale>(duration, sx, sy, false); }
ActionPtr scaleBy(float duration, float factor) { return std::make_unique<Scale>(duration, factor, factor, true); }
ActionPtr scaleBy(float duration, float fx, float fy) { return std::make_unique<Scale>(duration, fx, fy, true); }
ActionPtr rotateTo(float duration, float degrees) { return std::make_unique<Rotate>(duration, degrees, false); }
ActionPtr rotateBy(float duration, float degrees) { return std::make_unique<Rotate>(duration, degrees, true); }
ActionPtr fadeIn(float duration) { return std::make_unique<Fade>(duration, FadeKind::In, 255); }
ActionPtr fadeOut(float duration) { return std::make_unique<Fade>(duration, FadeKind::Out, 0); }
ActionPtr fadeTo(float duration, std::uint8_t opacity) {
  return std::make_unique<Fade>(duration, FadeKind::To, opacity);
}
ActionPtr blink(float duration, int times) { return std::make_unique<Blink>(duration, times); }
ActionPtr delay(float duration) { return std::make_unique<Delay>(duration); }

ActionPtr sequence(std::vector<ActionPtr> actions) { return sequence(std::span<ActionPtr>(actions)); }
ActionPtr spawn(std::vector<ActionPtr> actions) { return spawn(std::span<ActionPtr>(actions)); }
ActionPtr sequence(std::span<ActionPtr> actions) { return std::make_unique<Sequence>(takeParts(actions)); }
ActionPtr spawn(std::span<ActionPtr> actions) { return std::make_unique<Spawn>(takeParts(actions)); }
ActionPtr repeat(ActionPtr action, unsigned times) {
  // Repeat asks the inner action for its duration at once, so null is stopped here. With times ==
  // 0 the inner action is never started.
  if (!action) return nullptr;
  return std::make_unique<Repeat>(std::move(action), times);
}
ActionPtr repeatForever(ActionPtr action) {
  if (!action) return nullptr;
  return std::make_unique<RepeatForever>(std::move(action));
}

ActionPtr removeSelf() { return std::make_unique<Instant>(Instant::Kind::RemoveSelf); }
ActionPtr show() { return std::make_unique<Instant>(Instant::Kind::Show); }
ActionPtr hide() { return std::make_unique<Instant>(Instant::Kind::Hide); }
ActionPtr callFunc(std::function<void()> fn) { return std::make_unique<Instant>(std::move(fn)); }
ActionPtr callFuncN(std::function<void(Node*)> fn) { return std::make_unique<Instant>(std::move(fn)); }

void reserveMemory(std::size_t count) {
  using block_pool::kLargest;
  using block_pool::kStep;
  // Actions of different kinds may share a block size: what each asks for adds up.
  std::array<std::size_t, kLargest / kStep> want{};
  auto ask = [&want](std::size_t bytes, std::size_t n) {
    // Rounds up to whole steps and makes that an index. If kStep were 16, 40 bytes would give 55 /
    // 16 - 1 = 2, the third entry, for blocks of 48 bytes; the loop at the end turns the index
    // back with (i + 1) * kStep. Sizes above kLargest are left out.
    if (bytes > 0 && bytes <= kLargest) want[(bytes + kStep - 1) / kStep - 1] += n;
  };
  for (std::size_t bytes : {sizeof(Move), sizeof(Jump), sizeof(Scale), sizeof(Rotate), sizeof(Fade), sizeof(Blink),
                            sizeof(Delay), sizeof(Sequence), sizeof(Spawn), sizeof(Repeat), sizeof(RepeatForever),
                            sizeof(Ease), sizeof(Instant)}) {
    ask(bytes, count);
  }
  // The part lists of sequences and spawns of up to eight parts, and the list they are built from.
  for (std::size_t parts = 1; parts <= 8; ++parts) {
    // Integer division: with a count below 4 nothing is set aside for these two lists.
    ask(parts * sizeof(Sequence::Part), count / 4);
    ask(parts * sizeof(Spawn::Part), count / 4);
    ask(parts * sizeof(ActionPtr), 2);
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] > 0) block_pool::reserve((i + 1) * kStep, want[i]);
  }
}

ActionPtr easeElasticOut(ActionPtr inner, float period) {
  return makeEase(std::move(inner), Curve::ElasticOut, period);
}
ActionPtr easeExponentialInOut(ActionPtr inner) { return makeEase(std::move(inner), Curve::ExponentialInOut, 0.f); }
ActionPtr easeSineInOut(ActionPtr inner) { return makeEase(std::move(inner), Curve::SineInOut, 0.f); }
ActionPtr easeBackOut(ActionPtr inner) { return makeEase(std::move(inner), Curve::BackOut, 0.f); }

}  // namespace eng::act
