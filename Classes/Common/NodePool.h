#pragma once
// Display nodes made before play and used again (stars, score labels, praise pictures), so that showing and
// dropping them during play takes no memory. Nodes come out in the order they went in: one given back is
// the last to be handed out again, so a pointer kept for a while does not soon name another use.
#include <cstddef>
#include <memory>

#include "Classes/Common/ReusableQueue.h"
#include "engine/core/node.h"

template <class T>
class NodePool {
 public:
  // Room for `n` nodes, so that giving back that many takes no memory.
  explicit NodePool(std::size_t n = 0) : nodes_(n) {}
  void reserve(std::size_t n) { nodes_.reserve(n); }
  std::size_t idleCount() const { return nodes_.size(); }

  // The node idle longest, or null when none waits.
  std::unique_ptr<T> take() {
    if (nodes_.empty()) return nullptr;
    std::unique_ptr<T> n = std::move(nodes_.front());
    nodes_.pop_front();
    return n;
  }
  void give(std::unique_ptr<T> node) {
    if (node) nodes_.push_back(std::move(node));
  }
  // Takes `node` out of the tree (see Node::retireFromParent) and keeps it; `node` must be a T.
  void retire(eng::Node* node) {
    if (!node) return;
    eng::NodePtr p = node->retireFromParent();
    if (p) give(std::unique_ptr<T>(static_cast<T*>(p.release())));
  }

 private:
  ReusableQueue<std::unique_ptr<T>> nodes_;
};
