#pragma once
// The scene-graph node: properties, parent-owned children, enter/exit routines, timers and actions.
//
// Ownership: a parent owns its children. Removing a node detaches it at once (it stops drawing, hearing
// touches and running timers and actions) and destroys it at the end of the frame, so a callback may remove
// its own node, its parent or the whole screen safely. Everyone else keeps plain pointers and looks nodes
// up again by tag or name.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class Node;
class Action;
class Renderer;
using NodePtr = std::unique_ptr<Node>;
using ActionPtr = std::unique_ptr<Action>;
using TimerFn = std::function<void(float dt)>;

inline constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();
inline constexpr int kNoTag = -1;

// The children of a node in draw order, as getChildren() hands them to a loop. While a list of a node is
// alive the node is being walked, and changes to its children are made safe for the walk instead of
// invalidating it: a child removed meanwhile is skipped (its slot is emptied, not erased), a child added
// meanwhile is not visited by walks begun before it (it is found by tag or name at once), and a new z-order
// takes effect when the last walk ends. Converts to a std::vector<Node*> snapshot.
class ChildList {
 public:
  class iterator;
  explicit ChildList(const Node& owner);
  ChildList(const ChildList& other);
  ChildList& operator=(const ChildList&) = delete;
  ~ChildList();

  iterator begin() const;
  iterator end() const;
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The i-th child still present, in draw order.
  Node* operator[](std::size_t i) const;
  Node* front() const { return (*this)[0]; }
  Node* back() const { return (*this)[size() - 1]; }
  operator std::vector<Node*>() const;  // NOLINT: a snapshot, for walks that outlive the list

 private:
  const Node* owner_;
};

// Builds a node and runs its build routine; a failed build answers null.
template <class T, class... Args>
std::unique_ptr<T> make(Args&&... args) {
  auto node = std::make_unique<T>(std::forward<Args>(args)...);
  if (!node->init()) return nullptr;
  return node;
}

class Node {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Build routine, run once by make<T>(); answering false discards the node.
  virtual bool init() { return true; }

  // Runs each time the node enters the running scene; overrides must call the base (it marks the node
  // running, resumes its timers and actions and enters the children).
  virtual void onEnter();
  // Runs each time the node leaves the running scene; overrides must call the base.
  virtual void onExit();
  // Per-frame callback, active after scheduleUpdate().
  virtual void update(float dt);
  // Draws this node only (children are drawn by visit). `world` maps node space to design space.
  virtual void draw(Renderer& renderer, const Affine& world, float opacity);
  // Draws the subtree in z-order: children with z < 0, this node, then the rest.
  virtual void visit(Renderer& renderer, const Affine& parentWorld, float parentOpacity);

  // --- tree ---------------------------------------------------------------------------------------
  // Adds `child` (no-op for null) and answers it; if this node runs, the child's enter routine runs.
  Node* addChild(NodePtr child, int z = 0, int tag = kNoTag);
  template <class T>
  T* add(std::unique_ptr<T> child, int z = 0, int tag = kNoTag) {
    return static_cast<T*>(addChild(NodePtr(std::move(child)), z, tag));
  }
  // Detaches the node from its parent and destroys it at the end of the frame. Its timers and actions
  // stop at once (cleanup). Safe from inside the node's own callbacks.
  void removeFromParent();
  void removeChild(Node* child);
  void removeChildByTag(int tag);
  void removeChildByName(std::string_view name);
  void removeAllChildren();
  // Detaches without destroying: the exit routine runs and ownership goes to the caller.
  NodePtr detachFromParent();
  // Leaves the parent as removeFromParent does (the exit routine runs; the timers, actions and listeners of
  // the subtree stop) but goes back to the caller instead of being destroyed: a pool keeps it for its next
  // use. Safe from inside the node's own actions.
  NodePtr retireFromParent();
  // Room for `n` children, so that adding that many during play takes no memory.
  void reserveChildren(std::size_t n);

  Node* getParent() const { return parent_; }
  // Children in draw order (z-order, ties in order of insertion). Adding or removing children while the
  // list is walked is safe (see ChildList); keep the list only as long as the walk.
  ChildList getChildren() const;
  std::size_t getChildrenCount() const { return children_.size(); }
  Node* getChildByTag(int tag) const;
  Node* getChildByName(std::string_view name) const;
  // Depth-first search of the whole subtree (excluding this node), in draw order.
  Node* findByTag(int tag) const;
  Node* findByName(std::string_view name) const;
  template <class T>
  T* childAs(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
  template <class T>
  T* findAs(std::string_view name) const { return dynamic_cast<T*>(findByName(name)); }

  // --- properties ---------------------------------------------------------------------------------
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& getName() const { return name_; }
  void setName(std::string name);
  int getLocalZOrder() const { return z_; }
  void setLocalZOrder(int z);

  Vec2 getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPosition(Vec2 p) { position_ = p; }
  void setPosition(float x, float y) { position_ = {x, y}; }
  Vec2 getAnchorPoint() const { return anchor_; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; }
  Size getContentSize() const { return size_; }
  virtual void setContentSize(Size s) { size_ = s; }
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
  void setScaleX(float s) { scaleX_ = s; }
  void setScaleY(float s) { scaleY_ = s; }
  // Degrees, clockwise.
  float getRotation() const { return rotation_; }
  void setRotation(float deg) { rotation_ = deg; }
  // 0..255; cascades: a node is drawn with its own opacity times its ancestors'.
  std::uint8_t getOpacity() const { return opacity_; }
  virtual void setOpacity(std::uint8_t o) { opacity_ = o; }
  bool isVisible() const { return visible_; }
  virtual void setVisible(bool v) { visible_ = v; }
  Color3B getColor() const { return color_; }
  void setColor(Color3B c) { color_ = c; }

  // --- space --------------------------------------------------------------------------------------
  Affine nodeToParentTransform() const;
  Affine nodeToWorldTransform() const;
  Vec2 convertToNodeSpace(Vec2 world) const;
  Vec2 convertToWorldSpace(Vec2 local) const;
  // Content rectangle in the parent's coordinates (axis-aligned hull of the transformed box).
  Rect getBoundingBox() const;
  // Visible itself and through every ancestor.
  bool isVisibleInTree() const;

  // --- lifecycle ----------------------------------------------------------------------------------
  bool isRunning() const { return running_; }
  // Pauses / resumes this node's timers and actions (not its children's).
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool isPaused() const { return paused_; }
  // True once removeFromParent() has run: the node waits for destruction at the end of the frame.
  bool isDoomed() const { return doomed_; }

  // --- timers (see Scheduler for the cadence rules) -----------------------------------------------
  // Fires every `interval` seconds after an initial `delay`, `repeat` + 1 times in all (kRepeatForever:
  // until unscheduled). Scheduling a key that already runs only changes its interval.
  void schedule(std::string_view key, TimerFn fn, double interval, unsigned repeat = kRepeatForever,
                double delay = 0.0);
  // Fires once after `delay` seconds, then is gone.
  void scheduleOnce(std::string_view key, TimerFn fn, double delay);
  void unschedule(std::string_view key);
  bool isScheduled(std::string_view key) const;
  // Calls update(dt) every frame.
  void scheduleUpdate();
  void unscheduleUpdate();
  void unscheduleAllTimers();

  // --- actions ------------------------------------------------------------------------------------
  // Runs `action` on this node (it starts advancing on the next frame); answers it, or null for null.
  Action* runAction(ActionPtr action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  std::size_t getNumberOfRunningActions() const;

  // Order of insertion, used to break z-order ties.
  std::uint64_t arrivalOrder() const { return arrival_; }
  // Changes whenever what a search by name from this node could find changes: a node added, removed,
  // renamed or put in another draw order anywhere in the subtree, or this node renamed. No two nodes and no
  // two moments share a number, so a lookup kept with its root and this number stays right while both match.
  std::uint64_t treeRevision() const { return treeRevision_; }

 private:
  friend class Director;  // cleans up a replaced scene
  friend class ChildList;
  // The registries that hold a node's timers, actions and listeners mark it when it first gets one.
  friend class Scheduler;
  friend class ActionManager;
  friend class InputDispatcher;
  enum Registered : std::uint8_t { kInScheduler = 1, kInActions = 2, kInInput = 4 };
  void markRegistered(Registered r) const { registered_ |= r; }
  // Marks the node as walked for its lifetime; the last one to end settles the children list.
  class WalkGuard {
   public:
    explicit WalkGuard(const Node& n) : n_(n) { ++n_.walkers_; }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;
    ~WalkGuard() {
      if (--n_.walkers_ == 0 && n_.holes_ != 0) n_.settleChildren();
    }

   private:
    const Node& n_;
  };
  static bool drawsBefore(const Node* a, const Node* b);
  void sortChildren() const;
  void reorderChild(Node* child) const;  // after the child's z-order changed
  template <class Match>
  Node* firstInDrawOrder(Match match) const;
  void settleChildren() const;
  void touchTree() const;  // a new tree revision for this node and every ancestor
  void cleanup();  // timers, actions and listeners of the whole subtree
  NodePtr takeChild(Node* child);

  Node* parent_ = nullptr;
  std::vector<NodePtr> children_;
  mutable std::vector<Node*> ordered_;  // draw-order view of children_; null slots while walked
  mutable bool orderDirty_ = false;
  mutable std::size_t sortedPrefix_ = 0;  // leading slots of ordered_ known to be in draw order
  mutable unsigned walkers_ = 0;     // walks of the children under way
  mutable std::size_t holes_ = 0;    // null slots in ordered_ left by removals during a walk
  // Registries that ever held something of this node: only those are searched when it leaves (a star that
  // bursts has actions, but never a timer or a listener).
  mutable std::uint8_t registered_ = 0;

  int tag_ = kNoTag;
  std::string name_;
  int z_ = 0;
  std::uint64_t arrival_ = 0;
  mutable std::uint64_t treeRevision_;
  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  float scaleX_ = 1.f, scaleY_ = 1.f;
  float rotation_ = 0.f;
  std::uint8_t opacity_ = 255;
  bool visible_ = true;
  Color3B color_;
  bool running_ = false;
  bool paused_ = false;
  bool doomed_ = false;
};

class ChildList::iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Node*;
  using difference_type = std::ptrdiff_t;
  using pointer = Node* const*;
  using reference = Node* const&;

  iterator() = default;
  iterator(const std::vector<Node*>* slots, std::size_t i, std::size_t end) : slots_(slots), i_(i), end_(end) {
    skipHoles();
  }
  reference operator*() const { return (*slots_)[i_]; }
  iterator& operator++() {
    ++i_;
    skipHoles();
    return *this;
  }
  iterator operator++(int) {
    iterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const iterator& o) const { return i_ == o.i_; }

 private:
  // By index into the owner's list, so that children added during the walk (which may grow the list)
  // leave it valid; the end is fixed when the walk begins.
  void skipHoles() {
    while (i_ < end_ && (*slots_)[i_] == nullptr) ++i_;
  }
  const std::vector<Node*>* slots_ = nullptr;
  std::size_t i_ = 0;
  std::size_t end_ = 0;
};

inline ChildList::iterator ChildList::begin() const {
  return iterator(&owner_->ordered_, 0, owner_->ordered_.size());
}
inline ChildList::iterator ChildList::end() const {
  const std::size_t n = owner_->ordered_.size();
  return iterator(&owner_->ordered_, n, n);
}

// A full-screen container: anchor (0, 0), content size of the visible area.
class Layer : public Node {
 public:
  Layer();
};

// The root of the running tree.
class Scene : public Node {
 public:
  Scene();
};

}  // namespace eng
