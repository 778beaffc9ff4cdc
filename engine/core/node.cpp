#include "engine/core/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/scheduler.h"
#include "engine/input/input.h"

namespace eng {

namespace {
// Global arrival counter: z-order ties keep the order in which children were added, across parents too.
std::uint64_t g_arrival = 0;
// The last tree revision handed out, to any node.
std::uint64_t g_treeRevision = 0;
}  // namespace

Node::Node() : treeRevision_(++g_treeRevision) {}

void Node::touchTree() const {
  const std::uint64_t r = ++g_treeRevision;
  for (const Node* n = this; n; n = n->parent_) n->treeRevision_ = r;
}

void Node::setName(std::string name) {
  name_ = std::move(name);
  touchTree();
}

Node::~Node() {
  // Anything still registered for this node must go before its address can be reused. Children purge
  // themselves when children_ is destroyed after this body.
  Director& d = Director::instance();
  if (registered_ & kInScheduler) d.scheduler().unscheduleAll(this);
  if (registered_ & kInActions) d.actions().purge(this);
  if (registered_ & kInInput) d.input().removeListenersFor(this);
}

namespace {
// Calls `fn` for a snapshot of `children` (a callback may add or remove siblings); a few children, the
// common case, are copied to the stack rather than the heap.
template <class F>
void forSnapshot(const ChildList& children, F fn) {
  constexpr std::size_t kOnStack = 32;
  const std::size_t n = children.size();
  if (n <= kOnStack) {
    Node* copy[kOnStack];
    std::copy(children.begin(), children.end(), copy);
    for (std::size_t i = 0; i < n; ++i) fn(copy[i]);
    return;
  }
  const std::vector<Node*> copy(children.begin(), children.end());
  for (Node* c : copy) fn(c);
}
}  // namespace

void Node::onEnter() {
  running_ = true;
  paused_ = false;
  if (children_.empty()) return;
  // A child's enter routine may add or remove siblings: walk a snapshot and skip what left meanwhile.
  forSnapshot(getChildren(), [this](Node* c) {
    if (c->parent_ == this && !c->running_ && running_) c->onEnter();
  });
}

void Node::onExit() {
  running_ = false;
  if (children_.empty()) return;
  forSnapshot(getChildren(), [this](Node* c) {
    if (c->parent_ == this && c->running_) c->onExit();
  });
}

void Node::update(float) {}

void Node::draw(Renderer&, const Affine&, float) {}

void Node::visit(Renderer& renderer, const Affine& parentWorld, float parentOpacity) {
  if (!visible_) return;
  sortChildren();
  const Affine world = parentWorld * nodeToParentTransform();
  const float opacity = parentOpacity * (static_cast<float>(opacity_) / 255.f);
  // A draw routine that changes its siblings must not break this walk (see ChildList).
  const WalkGuard walk(*this);
  std::size_t i = 0;
  const std::size_t n = ordered_.size();
  for (; i < n && (!ordered_[i] || ordered_[i]->z_ < 0); ++i) {
    if (ordered_[i]) ordered_[i]->visit(renderer, world, opacity);
  }
  draw(renderer, world, opacity);
  for (; i < n; ++i) {
    if (ordered_[i]) ordered_[i]->visit(renderer, world, opacity);
  }
}

// --- tree -------------------------------------------------------------------------------------------

Node* Node::addChild(NodePtr child, int z, int tag) {
  if (!child) return nullptr;
  Node* raw = child.get();
  raw->parent_ = this;
  raw->z_ = z;
  if (tag != kNoTag) raw->tag_ = tag;
  raw->arrival_ = ++g_arrival;
  raw->doomed_ = false;
  children_.push_back(std::move(child));
  ordered_.push_back(raw);  // a walk under way does not see it (see ChildList)
  orderDirty_ = true;
  touchTree();
  if (running_ && !raw->running_) raw->onEnter();
  return raw;
}

NodePtr Node::takeChild(Node* child) {
  if (!child || child->parent_ != this) return nullptr;
  // From the back: the children that go soonest are mostly the latest (sparks, stars of the last refill),
  // and erasing near the end moves little.
  auto it = std::find_if(children_.rbegin(), children_.rend(),
                         [child](const NodePtr& p) { return p.get() == child; });
  if (it == children_.rend()) return nullptr;
  NodePtr out = std::move(*it);
  children_.erase(std::next(it).base());
  auto ot = std::find(ordered_.rbegin(), ordered_.rend(), child);
  if (ot != ordered_.rend()) {
    if (walkers_ == 0) {
      const auto at = std::next(ot).base();
      if (static_cast<std::size_t>(at - ordered_.begin()) < sortedPrefix_) --sortedPrefix_;
      ordered_.erase(at);
    } else {
      *ot = nullptr;  // a walk is under way: erasing would shift the children it has yet to visit
      ++holes_;
    }
  }
  child->parent_ = nullptr;
  touchTree();
  return out;
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
  NodePtr p = takeChild(child);
  if (!p) return;
  p->doomed_ = true;
  if (p->running_) p->onExit();
  // After the exit routine, so that nothing it scheduled survives.
  p->cleanup();
  Director::instance().queueDestroy(std::move(p));
}

void Node::removeChildByTag(int tag) { removeChild(getChildByTag(tag)); }

void Node::removeChildByName(std::string_view name) { removeChild(getChildByName(name)); }

void Node::removeAllChildren() {
  while (!children_.empty()) removeChild(children_.back().get());
}

NodePtr Node::detachFromParent() {
  if (!parent_) return nullptr;
  NodePtr p = parent_->takeChild(this);
  if (p && p->running_) p->onExit();
  return p;
}

NodePtr Node::retireFromParent() {
  if (!parent_) return nullptr;
  NodePtr p = parent_->takeChild(this);
  if (!p) return nullptr;
  if (p->running_) p->onExit();
  p->cleanup();
  return p;
}

void Node::reserveChildren(std::size_t n) {
  children_.reserve(n);
  ordered_.reserve(n);
}

// Draw order: z first, then arrival. Arrival numbers are unique, so the order is total.
bool Node::drawsBefore(const Node* a, const Node* b) {
  if (a->z_ != b->z_) return a->z_ < b->z_;
  return a->arrival_ < b->arrival_;
}

void Node::sortChildren() const {
  // While walked, the order stays as the walk found it; the next walk after it sees the new order.
  if (!orderDirty_ || walkers_ != 0) return;
  // Nothing here allocates.
  const auto before = drawsBefore;
  const std::size_t n = ordered_.size();
  const std::size_t kept = std::min(sortedPrefix_, n);
  constexpr std::size_t kMergeAtMost = 128;
  if (kept > 0 && n - kept <= kMergeAtMost) {
    // Only children added since the last sort are out of place (a whole board of stars at most): put them
    // in order on their own, then merge them in from the back.
    Node* added[kMergeAtMost];
    const std::size_t m = n - kept;
    std::copy(ordered_.begin() + static_cast<std::ptrdiff_t>(kept), ordered_.end(), added);
    if (!std::is_sorted(added, added + m, before)) std::sort(added, added + m, before);
    std::size_t i = kept, j = m, w = n;
    while (j > 0) {
      if (i > 0 && before(added[j - 1], ordered_[i - 1]))
        ordered_[--w] = ordered_[--i];
      else
        ordered_[--w] = added[--j];
    }
  } else {
    std::sort(ordered_.begin(), ordered_.end(), before);
  }
  sortedPrefix_ = n;
  orderDirty_ = false;
  touchTree();  // a search walks children in this order
}

void Node::settleChildren() const {
  // The slots emptied during the walk leave the part known to be in order shorter by as many.
  const auto kept = ordered_.begin() + static_cast<std::ptrdiff_t>(std::min(sortedPrefix_, ordered_.size()));
  sortedPrefix_ = static_cast<std::size_t>(kept - ordered_.begin() - std::count(ordered_.begin(), kept, nullptr));
  std::erase(ordered_, nullptr);
  holes_ = 0;
}

ChildList Node::getChildren() const {
  sortChildren();
  return ChildList(*this);
}

// --- children as walked -----------------------------------------------------------------------------

ChildList::ChildList(const Node& owner) : owner_(&owner) { ++owner.walkers_; }

ChildList::ChildList(const ChildList& other) : owner_(other.owner_) { ++owner_->walkers_; }

ChildList::~ChildList() {
  if (--owner_->walkers_ == 0 && owner_->holes_ != 0) owner_->settleChildren();
}

std::size_t ChildList::size() const { return owner_->ordered_.size() - owner_->holes_; }

Node* ChildList::operator[](std::size_t i) const {
  if (owner_->holes_ == 0) return owner_->ordered_[i];
  for (Node* c : owner_->ordered_) {
    if (c && i-- == 0) return c;
  }
  return nullptr;
}

ChildList::operator std::vector<Node*>() const { return std::vector<Node*>(begin(), end()); }

template <class Match>
Node* Node::firstInDrawOrder(Match match) const {
  if (orderDirty_ && walkers_ == 0) {
    // Not put in order yet: the earliest in draw order of those that match is what the first match after
    // a sort would be, found without sorting (a frame that adds a spark and then looks a child up would
    // otherwise sort them all).
    Node* first = nullptr;
    for (Node* c : ordered_)
      if (match(*c) && (!first || drawsBefore(c, first))) first = c;
    return first;
  }
  for (Node* c : getChildren())
    if (match(*c)) return c;
  return nullptr;
}

Node* Node::getChildByTag(int tag) const {
  return firstInDrawOrder([tag](const Node& c) { return c.tag_ == tag; });
}

Node* Node::getChildByName(std::string_view name) const {
  return firstInDrawOrder([name](const Node& c) { return c.name_ == name; });
}

Node* Node::findByTag(int tag) const {
  for (Node* c : getChildren()) {
    if (c->tag_ == tag) return c;
    if (Node* found = c->findByTag(tag)) return found;
  }
  return nullptr;
}

Node* Node::findByName(std::string_view name) const {
  for (Node* c : getChildren()) {
    if (c->name_ == name) return c;
    if (Node* found = c->findByName(name)) return found;
  }
  return nullptr;
}

void Node::setLocalZOrder(int z) {
  if (z_ == z) return;
  z_ = z;
  if (parent_) {
    parent_->reorderChild(this);
    parent_->orderDirty_ = true;
    parent_->touchTree();
  }
}

void Node::reorderChild(Node* child) const {
  const auto first = ordered_.begin();
  const auto kept = first + static_cast<std::ptrdiff_t>(std::min(sortedPrefix_, ordered_.size()));
  const auto at = walkers_ == 0 ? std::find(first, kept, child) : kept;
  if (at == kept) {
    if (walkers_ != 0) sortedPrefix_ = 0;  // the walk's list stays as it is; sorted afresh after it
    return;  // otherwise it is among the children still to be put in order
  }
  // Out of the part in order, then back in at its new place: the rest of that part stays in order.
  std::rotate(at, at + 1, kept);
  const auto place = std::upper_bound(first, kept - 1, child, drawsBefore);
  std::rotate(place, kept - 1, kept);
}

// --- space ------------------------------------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
  float cosr = 1.f, sinr = 0.f;
  if (rotation_ != 0.f) {
    // Clockwise in a y-up space.
    const double rad = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    cosr = static_cast<float>(std::cos(rad));
    sinr = static_cast<float>(std::sin(rad));
  }
  Affine t;
  t.a = cosr * scaleX_;
  t.b = -sinr * scaleX_;
  t.c = sinr * scaleY_;
  t.d = cosr * scaleY_;
  const float ax = anchor_.x * size_.width;
  const float ay = anchor_.y * size_.height;
  t.tx = position_.x - (t.a * ax + t.c * ay);
  t.ty = position_.y - (t.b * ax + t.d * ay);
  return t;
}

Affine Node::nodeToWorldTransform() const {
  Affine t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
  return t;
}

Vec2 Node::convertToNodeSpace(Vec2 world) const { return nodeToWorldTransform().inverse().apply(world); }

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Rect Node::getBoundingBox() const {
  const Affine t = nodeToParentTransform();
  const Vec2 corners[4] = {t.apply({0.f, 0.f}), t.apply({size_.width, 0.f}), t.apply({0.f, size_.height}),
                           t.apply({size_.width, size_.height})};
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vec2& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

// --- lifecycle --------------------------------------------------------------------------------------

void Node::cleanup() {
  Director& d = Director::instance();
  if (registered_ & kInScheduler) d.scheduler().unscheduleAll(this);
  if (registered_ & kInActions) d.actions().removeAll(this);
  if (registered_ & kInInput) d.input().removeListenersFor(this);
  for (const NodePtr& c : children_) c->cleanup();
}

// --- timers -----------------------------------------------------------------------------------------

void Node::schedule(std::string_view key, TimerFn fn, double interval, unsigned repeat, double delay) {
  Director::instance().scheduler().schedule(this, key, std::move(fn), interval, repeat, delay);
}

void Node::scheduleOnce(std::string_view key, TimerFn fn, double delay) {
  Director::instance().scheduler().schedule(this, key, std::move(fn), 0.0, 0, delay);
}

void Node::unschedule(std::string_view key) { Director::instance().scheduler().unschedule(this, key); }

bool Node::isScheduled(std::string_view key) const {
  return Director::instance().scheduler().isScheduled(this, key);
}

void Node::scheduleUpdate() { Director::instance().scheduler().scheduleUpdate(this); }

void Node::unscheduleUpdate() { Director::instance().scheduler().unscheduleUpdate(this); }

void Node::unscheduleAllTimers() { Director::instance().scheduler().unscheduleAll(this); }

// --- actions ----------------------------------------------------------------------------------------

Action* Node::runAction(ActionPtr action) {
  if (!action) return nullptr;
  Director& d = Director::instance();
  return d.actions().add(this, std::move(action), d.currentFrame());
}

void Node::stopAllActions() { Director::instance().actions().removeAll(this); }

void Node::stopAction(Action* action) { Director::instance().actions().remove(action); }

void Node::stopActionByTag(int tag) { Director::instance().actions().removeByTag(this, tag); }

Action* Node::getActionByTag(int tag) const { return Director::instance().actions().getByTag(this, tag); }

std::size_t Node::getNumberOfRunningActions() const { return Director::instance().actions().count(this); }

// --- Layer, Scene -----------------------------------------------------------------------------------

Layer::Layer() {
  setAnchorPoint({0.f, 0.f});
  setContentSize(Director::instance().getVisibleSize());
}

Scene::Scene() {
  setAnchorPoint({0.f, 0.f});
  setContentSize(Director::instance().getVisibleSize());
}

}  // namespace eng
