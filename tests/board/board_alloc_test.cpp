// The board's per-frame driver allocates nothing in steady state: 100 stars, a fifth of them moving.
#include <gtest/gtest.h>

#include "tests/board/board_fixture.h"
#include "tests/support/counting_allocator.h"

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

  alloc_count::allocations = 0;
  alloc_count::counting = true;
  for (int i = 0; i < 300; ++i) board->onUpdate(1.f / 60.f);
  alloc_count::counting = false;
  EXPECT_EQ(alloc_count::allocations.load(), 0);
  EXPECT_EQ(board->movingCount(), 20);
  EXPECT_FALSE(board->isSettled());
}

}  // namespace
