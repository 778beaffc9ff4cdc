// The board's per-frame driver allocates nothing in steady state: 100 stars, a fifth of them moving.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/board/board_fixture.h"

namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class BoardAllocTest : public BoardTest {};

TEST_F(BoardAllocTest, PerFrameDriverAllocatesNothing) {
  std::string text(100, '0');
  for (int i = 0; i < 100; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>('1' + (i % 10) / 2);
  boardWith(text);
  // Every fifth star heads far off, so it keeps moving through the measurement.
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; c += 5) board->starAt(r, c)->setDestPos({5000.f, 90000.f});
  }
  for (int i = 0; i < 5; ++i) board->onUpdate(1.f / 60.f);  // warm up
  ASSERT_EQ(board->movingCount(), 20);

  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 300; ++i) board->onUpdate(1.f / 60.f);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_EQ(board->movingCount(), 20);
  EXPECT_FALSE(board->isSettled());
}

}  // namespace
