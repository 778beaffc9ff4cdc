// The board's per-frame driver allocates nothing in steady state: 100 stars, a fifth of them moving.
#include <gtest/gtest.h>

#include "tests/board/board_fixture.h"
#include "tests/support/counting_allocator.h"

namespace {

class BoardAllocTest : public BoardTest {};

TEST_F(BoardAllocTest, PerFrameDriverAllocatesNothing) {
  boardWith(lumo_test::sameRows("1122334455"));
  // Every fifth star heads far off, so it keeps moving through the measurement.
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; c += 5) found(board->starAt(r, c))->setDestPos({5000.f, 90000.f});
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

// Each removal step bursts a spark over the star it takes: once the sparks of a first removal have
// finished, the next removal's steps reuse them and allocate nothing (the last step, which praises and
// lets the stars fall, is left out).
TEST_F(BoardAllocTest, RemovalStepsReuseFinishedSparks) {
  std::string text(100, '0');
  for (int i = 0; i < 100; ++i) text[static_cast<std::size_t>(i)] = (i / 10) % 2 == 0 ? '1' : '2';
  boardWith(text);
  eng::NullAudio quiet;  // the recording audio keeps what it hears
  eng::installAudio(&quiet);
  for (int round = 0; round < 2; ++round) {
    tap(round, 0);  // the bottom row's group, then the row that fell into its place
    ASSERT_GE(board->pendingCount(), 10u);
    long counted = 0;
    while (board->pendingCount() > 1) {
      alloc_count::allocations = 0;
      alloc_count::counting = true;
      board->_ShowSparkPlist();
      alloc_count::counting = false;
      counted += alloc_count::allocations.load();
      for (int i = 0; i < 3; ++i) board->onUpdate(1.f / 60.f);
    }
    board->_ShowSparkPlist();
    if (round == 1) {
      EXPECT_EQ(counted, 0);
    }
    ASSERT_TRUE(settle());
    frames(90);  // the last sparks die out
  }
  eng::installAudio(&audio);
}

}  // namespace
