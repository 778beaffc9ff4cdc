// The board's state machine: a state replaced from inside its own step stays alive until that step has
// returned, however many times the step changes state.
#include <gtest/gtest.h>

#include <memory>

#include "tests/board/board_fixture.h"

namespace {

// A state whose step hands over twice in a row and then goes on using itself.
class HandsOverTwice : public LumoState {
 public:
  HandsOverTwice(Lumo* b, bool* destroyed, bool* aliveAfter)
      : LumoState(b, GameRunningState::kStatus), destroyed(destroyed), aliveAfter(aliveAfter) {}
  ~HandsOverTwice() override { *destroyed = true; }
  void execute(float) override {
    Lumo* b = board;
    b->changeState(std::make_unique<GameRunningState>(b));
    b->changeState(std::make_unique<GameRunningState>(b));
    *aliveAfter = !*destroyed;
  }
  bool* destroyed;
  bool* aliveAfter;
};

TEST_F(BoardTest, AStateThatChangesStateTwiceInItsStepIsFreedOnlyAtTheNextFrame) {
  boardWith(checkerText());
  bool destroyed = false, aliveAfter = false;
  board->setState(std::make_unique<HandsOverTwice>(board, &destroyed, &aliveAfter));
  frames(1);
  EXPECT_TRUE(aliveAfter) << "the state was freed while its own step still ran";
  frames(1);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(status(), GameRunningState::kStatus);
}

}  // namespace
