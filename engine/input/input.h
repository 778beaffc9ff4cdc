#pragma once
// Single-touch and key input. The host (or the runner) queues events; the Director dispatches them at
// the start of the next frame.
//
// Touch listeners bound to a node hear touches in draw order, what is drawn on top first; a node that is not
// running, is paused or is hidden (itself or through an ancestor) does not hear. Fixed-priority listeners
// with a negative priority hear before every node listener, those with a positive one after; lower numbers
// first. A listener claims a touch by answering true on began; only the claimer hears the moved, ended and
// cancelled phases. A claiming listener that swallows stops the began phase from reaching the listeners after it.
#include <cstdint>
#include <functional>
#include <deque>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
  int id = 0;
  Vec2 location;       // design coordinates
  Vec2 startLocation;  // where the touch began
  Vec2 previousLocation;
  Vec2 getLocation() const { return location; }
};

struct TouchListener {
  bool swallow = false;
  std::function<bool(const Touch&)> onBegan;
  std::function<void(const Touch&)> onMoved;
  std::function<void(const Touch&)> onEnded;
  std::function<void(const Touch&)> onCancelled;
};

// Back and Menu are the phone's keys; the rest come from a keyboard (the desktop, the web page).
enum class KeyCode { Back, Menu, Other, Left, Right, Up, Down, Enter, Space, Tab, H, U, M, P, W, A, S, D };

struct KeyListener {
  std::function<void(KeyCode)> onPressed;
  std::function<void(KeyCode)> onReleased;
};

using ListenerId = std::uint32_t;

class InputDispatcher {
 public:
  InputDispatcher();
  // Scene-graph priority: bound to `owner`, ordered by draw order; removed when the owner is destroyed.
  ListenerId addTouchListener(Node* owner, TouchListener listener);
  // Fixed priority (not 0); `owner` may be null (then the listener always hears).
  ListenerId addFixedTouchListener(int priority, TouchListener listener, Node* owner = nullptr);
  // Key listeners hear in draw order of their owners as well; every one hears (keys are not swallowed).
  ListenerId addKeyListener(Node* owner, KeyListener listener);
  void removeListener(ListenerId id);
  void removeListenersFor(const Node* owner);

  // Queue an event for the next frame. Points are design coordinates.
  void queueTouch(TouchPhase phase, Vec2 designPoint);
  void queueKey(KeyCode key, bool pressed);
  // A press and its release, as a host queues a key that comes without the two (the phone's back button).
  void queueKeyPress(KeyCode key);
  // A touch that begins and ends at one point, dispatched in the same frame: a tap.
  void queueTap(Vec2 designPoint);
  // Phase 1 of a frame: dispatches everything queued, in order, against the running scene.
  void dispatchQueued();
  void clear();
  bool hasPending() const { return !queue_.empty(); }

 private:
  struct Entry {
    ListenerId id;
    Node* owner;
    int fixedPriority;  // 0 = scene-graph priority
    bool isKey;
    TouchListener touch;
    KeyListener key;
    bool dead;
  };
  struct Event {
    bool isKey;
    TouchPhase phase;
    Vec2 point;
    KeyCode key;
    bool pressed;
  };
  void dispatchTouch(const Event& e);
  void dispatchKey(const Event& e);
  // Whether an entry's owner may hear now (running, not paused, not doomed; touches: visible in the tree).
  static bool ownerHears(const Node* owner, bool needVisible);
  // Live entries in the order they hear: fixed negative, node listeners topmost first, fixed positive.
  void orderedListeners(bool keys, std::vector<ListenerId>& out) const;
  Entry* findEntry(ListenerId id);
  void compact();

  // A list of listener ids for one walk; walks may nest (a listener's callback dispatching again), so
  // each depth has its own. Kept between frames so that dispatching allocates nothing once warmed up.
  std::vector<ListenerId>& scratchIds();
  void releaseScratchIds() { --scratchDepth_; }

  struct Candidate {
    ListenerId id;
    int group;         // 0 fixed negative, 1 node, 2 fixed positive
    int key;           // priority; for nodes 0, and 1 for an ownerless key listener (after every node)
    std::size_t index;  // order of registration, for ties
    const Node* owner;  // a node's listener: ordered by draw order, top first
  };

  std::vector<Entry> entries_;
  std::vector<Event> queue_;
  std::vector<Event> dispatched_;  // the events being dispatched now
  mutable std::vector<Candidate> candidates_;
  std::deque<std::vector<ListenerId>> scratch_;
  std::size_t scratchDepth_ = 0;
  ListenerId nextId_ = 1;
  ListenerId claimer_ = 0;  // listener that claimed the current touch
  Touch current_;
  std::vector<ListenerId> claimers_;  // every listener that claimed it (non-swallowing claims add up)
  int dispatching_ = 0;               // entries are only erased when no dispatch is under way
};

}  // namespace eng
