#pragma once
// Actions change a node over time. An interval action maps normalised time t in [0, 1] to its effect and
// always ends exactly on its end value; an instant action acts once. Actions advance only while their node
// runs and is not paused and the engine is not paused.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/node.h"

namespace eng {

class IntervalAction;

// Actions are made and dropped all through play, so their memory comes from the block pool.
class Action : public Pooled {
 public:
  virtual ~Action() = default;
  // Binds the action to its node and resets its progress (also used to restart inside repeats).
  virtual void startWithTarget(Node* target);
  // Advances by dt seconds.
  virtual void step(float dt) = 0;
  virtual bool isDone() const = 0;
  virtual void stop() { target_ = nullptr; }
  // A fresh, unstarted copy.
  virtual ActionPtr clone() const = 0;
  // The reverse action, or null where a reverse is not meaningful.
  virtual ActionPtr reverse() const { return nullptr; }
  // Seconds the action lasts (0 for instant actions; repeat-forever answers 0 as well).
  virtual float getDuration() const { return 0.f; }
  // The kind of action, for the actions that hold others, without a dynamic_cast: they are built all
  // through play.
  virtual IntervalAction* asInterval() { return nullptr; }
  virtual bool isInstant() const { return false; }

  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  Node* getTarget() const { return target_; }

 protected:
  Node* target_ = nullptr;
  int tag_ = kNoTag;
};

// An action with a duration; subclasses implement update(t) for t in [0, 1].
class IntervalAction : public Action {
 public:
  explicit IntervalAction(float duration) : duration_(duration) {}
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }
  float getDuration() const override { return duration_; }
  IntervalAction* asInterval() final { return this; }
  // Applies the state at normalised time t (t = 1 exactly on the last step).
  virtual void update(float t) = 0;
  double getElapsed() const { return elapsed_; }

 protected:
  float duration_;
  double elapsed_ = 0.0;
  bool done_ = false;
};

// An action that acts once when started and is then done.
class InstantAction : public Action {
 public:
  void startWithTarget(Node* target) override;
  void step(float) override {}
  bool isDone() const override { return true; }
  bool isInstant() const final { return true; }
  virtual void execute() = 0;
};

// Runs the actions of all nodes (phase 2 of a frame).
class ActionManager {
 public:
  ActionManager();
  Action* add(Node* target, ActionPtr action, std::uint64_t frame);
  void removeAll(Node* target);
  // Drops every action of a node being destroyed, without calling their stop routines.
  void purge(const Node* target);
  void remove(Action* action);
  void removeByTag(Node* target, int tag);
  Action* getByTag(const Node* target, int tag) const;
  std::size_t count(const Node* target) const;
  void run(float dt, std::uint64_t frame);
  void clear();

 private:
  struct Entry {
    Node* target;
    ActionPtr action;
    bool dead;
    std::uint64_t createdFrame;
    bool started = false;  // bound to its target on its first frame
  };
  void compact();
  std::vector<Entry> entries_;
  std::vector<Entry> added_;
  bool walking_ = false;
};

}  // namespace eng
