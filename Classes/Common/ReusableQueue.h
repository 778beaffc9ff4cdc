#pragma once
// A first-in first-out queue that takes no memory once it has room for what it holds: the items in one
// array from the first waiting one on (so the waiting items can be handed on as one span), and the room of
// the items already taken reused once the queue runs empty or full. For the queues play fills and empties
// on every tap and every step (cells of a removal or an opening, score labels to fly).
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

template <class T>
class ReusableQueue {
 public:
  explicit ReusableQueue(std::size_t room = 0) { items_.reserve(room); }
  void reserve(std::size_t room) { items_.reserve(room); }
  template <class Range>
  void assign(const Range& items) {
    clear();
    for (const T& t : items) push_back(t);
  }

  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }
  T& front() { return items_[head_]; }
  const T& front() const { return items_[head_]; }
  const T& back() const { return items_.back(); }
  void push_back(T item) {
    if (head_ > 0 && items_.size() == items_.capacity()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    items_.push_back(std::move(item));
  }
  void pop_front() {
    if (++head_ == items_.size()) clear();
  }
  void pop_back() {
    items_.pop_back();
    if (head_ == items_.size()) clear();
  }
  void clear() {
    items_.clear();
    head_ = 0;
  }
  // The waiting items, first to last.
  std::span<const T> items() const { return std::span<const T>(items_).subspan(head_); }

 private:
  std::vector<T> items_;
  std::size_t head_ = 0;
};
