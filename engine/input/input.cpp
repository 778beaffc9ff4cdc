#include "engine/input/input.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/core/node.h"

namespace eng {

namespace {

int depthOf(const Node* n) {
  int d = 0;
  for (; n->getParent(); n = n->getParent()) ++d;
  return d;
}

bool inTree(const Node* n, const Node* root) {
  while (n->getParent()) n = n->getParent();
  return n == root;
}

// Whether visit() draws `a` after `b` (two nodes of one tree): children with z < 0 before their parent,
// the rest after it, siblings by z-order and then order of insertion. Found from the two nodes' ancestors,
// without walking the tree.
bool drawnAfter(const Node* a, const Node* b) {
  if (a == b) return false;
  int da = depthOf(a), db = depthOf(b);
  const Node* ca = a;  // a's ancestor (or a) one level below the meeting point
  const Node* cb = b;
  while (da > db) {
    ca = a;
    a = a->getParent();
    --da;
  }
  while (db > da) {
    cb = b;
    b = b->getParent();
    --db;
  }
  if (a == b) {
    // One is an ancestor of the other: the descendant is drawn after it unless its branch has z < 0.
    return ca != a ? ca->getLocalZOrder() >= 0 : cb->getLocalZOrder() < 0;
  }
  while (a->getParent() != b->getParent()) {
    a = a->getParent();
    b = b->getParent();
  }
  if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() > b->getLocalZOrder();
  return a->arrivalOrder() > b->arrivalOrder();
}

}  // namespace

ListenerId InputDispatcher::addTouchListener(Node* owner, TouchListener listener) {
  if (!owner) return 0;
  owner->markRegistered(Node::kInInput);
  const ListenerId id = nextId_++;
  entries_.push_back(Entry{id, owner, 0, false, std::move(listener), {}, false});
  return id;
}

ListenerId InputDispatcher::addFixedTouchListener(int priority, TouchListener listener, Node* owner) {
  if (priority == 0) priority = 1;  // 0 means "by draw order"; a fixed listener hears after the nodes
  if (owner) owner->markRegistered(Node::kInInput);
  const ListenerId id = nextId_++;
  entries_.push_back(Entry{id, owner, priority, false, std::move(listener), {}, false});
  return id;
}

ListenerId InputDispatcher::addKeyListener(Node* owner, KeyListener listener) {
  if (owner) owner->markRegistered(Node::kInInput);
  const ListenerId id = nextId_++;
  entries_.push_back(Entry{id, owner, 0, true, {}, std::move(listener), false});
  return id;
}

void InputDispatcher::removeListener(ListenerId id) {
  if (Entry* e = findEntry(id)) e->dead = true;
  compact();
}

void InputDispatcher::removeListenersFor(const Node* owner) {
  if (!owner) return;
  bool any = false;
  for (Entry& e : entries_)
    if (e.owner == owner && !e.dead) e.dead = any = true;
  if (any) compact();
}

InputDispatcher::Entry* InputDispatcher::findEntry(ListenerId id) {
  for (Entry& e : entries_)
    if (e.id == id && !e.dead) return &e;
  return nullptr;
}

void InputDispatcher::compact() {
  if (dispatching_ > 0) return;
  std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

void InputDispatcher::queueTouch(TouchPhase phase, Vec2 p) {
  queue_.push_back(Event{false, phase, p, KeyCode::Other, false});
}

void InputDispatcher::queueKey(KeyCode key, bool pressed) {
  queue_.push_back(Event{true, TouchPhase::Began, {}, key, pressed});
}

void InputDispatcher::queueKeyPress(KeyCode key) {
  queueKey(key, true);
  queueKey(key, false);
}

void InputDispatcher::queueTap(Vec2 p) {
  queueTouch(TouchPhase::Began, p);
  queueTouch(TouchPhase::Ended, p);
}

void InputDispatcher::dispatchQueued() {
  if (queue_.empty()) return;
  // Listeners may queue further events; those wait for the next frame. Both lists keep their room.
  std::vector<Event> nested;
  std::vector<Event>& events = dispatching_ == 0 ? dispatched_ : nested;
  events.clear();
  events.swap(queue_);
  ++dispatching_;
  for (const Event& e : events) {
    if (e.isKey)
      dispatchKey(e);
    else
      dispatchTouch(e);
  }
  --dispatching_;
  events.clear();
  compact();
}

bool InputDispatcher::ownerHears(const Node* owner, bool needVisible) {
  if (!owner) return true;
  if (!owner->isRunning() || owner->isPaused() || owner->isDoomed()) return false;
  return !needVisible || owner->isVisibleInTree();
}

// Room for the listeners of a full screen and the walks over them, so that a
// touch or a key during play takes no memory.
InputDispatcher::InputDispatcher() {
  candidates_.reserve(128);
  claimers_.reserve(32);
  for (int i = 0; i < 2; ++i) scratch_.emplace_back().reserve(128);
}

std::vector<ListenerId>& InputDispatcher::scratchIds() {
  if (scratchDepth_ == scratch_.size()) scratch_.emplace_back();
  std::vector<ListenerId>& ids = scratch_[scratchDepth_++];
  ids.clear();
  return ids;
}

void InputDispatcher::orderedListeners(bool keys, std::vector<ListenerId>& out) const {
  out.clear();
  const Scene* scene = Director::instance().getRunningScene();
  candidates_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.dead || e.isKey != keys) continue;
    if (!ownerHears(e.owner, !keys)) continue;
    if (e.fixedPriority != 0) {
      candidates_.push_back(Candidate{e.id, e.fixedPriority < 0 ? 0 : 2, e.fixedPriority, i, nullptr});
      continue;
    }
    if (!e.owner) {
      candidates_.push_back(Candidate{e.id, 1, 1, i, nullptr});  // an ownerless key listener hears after every node
      continue;
    }
    if (!scene || !inTree(e.owner, scene)) continue;  // not in the running scene
    candidates_.push_back(Candidate{e.id, 1, 0, i, e.owner});
  }
  // Nodes drawn on top hear first; equal priorities keep the order of registration (std::sort with the
  // index as the last key: no buffer).
  std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.key != b.key) return a.key < b.key;
    if (a.owner != b.owner && a.owner && b.owner) return drawnAfter(a.owner, b.owner);
    return a.index < b.index;
  });
  for (const Candidate& c : candidates_) out.push_back(c.id);
}

void InputDispatcher::dispatchTouch(const Event& e) {
  switch (e.phase) {
    case TouchPhase::Began: {
      claimers_.clear();
      claimer_ = 0;
      current_.id = 0;
      current_.location = current_.startLocation = current_.previousLocation = e.point;
      std::vector<ListenerId>& ids = scratchIds();
      orderedListeners(false, ids);
      for (ListenerId id : ids) {
        Entry* entry = findEntry(id);
        // A listener earlier in the walk may have hidden, removed or paused this one's owner.
        if (!entry || !ownerHears(entry->owner, true) || !entry->touch.onBegan) continue;
        const bool swallow = entry->touch.swallow;
        // A copy: the callback may add listeners (entries_ may move) or remove this one.
        auto began = entry->touch.onBegan;
        if (!began(current_)) continue;
        if (claimer_ == 0) claimer_ = id;
        claimers_.push_back(id);
        if (swallow) break;
      }
      releaseScratchIds();
      break;
    }
    case TouchPhase::Moved:
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
      current_.previousLocation = current_.location;
      current_.location = e.point;
      std::vector<ListenerId>& ids = scratchIds();
      ids.assign(claimers_.begin(), claimers_.end());
      if (e.phase != TouchPhase::Moved) {
        claimers_.clear();
        claimer_ = 0;
      }
      for (ListenerId id : ids) {
        Entry* entry = findEntry(id);
        if (!entry) continue;
        std::function<void(const Touch&)> fn = e.phase == TouchPhase::Moved   ? entry->touch.onMoved
                                               : e.phase == TouchPhase::Ended ? entry->touch.onEnded
                                                                              : entry->touch.onCancelled;
        if (fn) fn(current_);
      }
      releaseScratchIds();
      break;
    }
  }
}

void InputDispatcher::dispatchKey(const Event& e) {
  std::vector<ListenerId>& ids = scratchIds();
  orderedListeners(true, ids);
  for (ListenerId id : ids) {
    Entry* entry = findEntry(id);
    if (!entry || !ownerHears(entry->owner, false)) continue;
    auto fn = e.pressed ? entry->key.onPressed : entry->key.onReleased;
    if (fn) fn(e.key);
  }
  releaseScratchIds();
}

void InputDispatcher::clear() {
  queue_.clear();
  claimers_.clear();
  claimer_ = 0;
  if (dispatching_ > 0) {
    for (Entry& e : entries_) e.dead = true;
    return;
  }
  entries_.clear();
}

}  // namespace eng
