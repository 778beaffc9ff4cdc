#pragma once
// The hint button of the game screen: asks the solver which group to take next and makes that group's
// stars pulse until the next tap. The search runs on the engine's background worker over a copy of the
// board, so a frame never waits for it; its answer is taken on the main thread only if the board is still
// the one it was asked about. A hint is paid when it is shown (one hint held, or coins), and refused in
// every state where a prop is refused.
#include <memory>
#include <vector>

#include "Classes/Board/BoardRules.h"

namespace eng {
class Button;
}
class LumoLayer;
class Star;

class LumoHint {
 public:
  enum class State { Idle, Searching, Shown };

  // `button` may be null (a layout without it): the hint can then still be asked for by code.
  LumoHint(LumoLayer& screen, eng::Button* button);
  ~LumoHint();
  LumoHint(const LumoHint&) = delete;
  LumoHint& operator=(const LumoHint&) = delete;

  // The button's press: starts a search unless one runs or a hint is shown, or the board refuses props.
  void request();
  // Takes the pulse off the shown group (the next tap, or a board that changed under it).
  void clear();
  // Called by the screen's check timer while a hint is shown: clears it once its stars have moved.
  void check();

  State state() const { return state_; }
  // The cell to tap (the group's lowest cell in its leftmost column) and the group's size and points;
  // meaningful while Shown.
  rules::Cell cell() const { return cell_; }
  int groupSize() const { return static_cast<int>(stars_.size()); }
  int points() const;
  // Coins a hint costs when no hint is held (a configuration value).
  static int price();

 private:
  struct Ask;
  // The search's answer on the main thread; `waits` counts the frames whose input it has let go first.
  void answered(const std::shared_ptr<const Ask>& ask, rules::Cell tap, int waits);
  void deliver(const Ask& ask, rules::Cell tap);
  bool boardUnchanged(const Ask& ask) const;
  // Every star of the shown group is still in its cell and the board still takes props.
  bool inPlace() const;

  LumoLayer& screen_;
  eng::Button* button_ = nullptr;
  State state_ = State::Idle;
  rules::Cell cell_;
  std::vector<Star*> stars_;  // the shown group's stars (owned by the screen; compared, not followed)
  std::vector<rules::Cell> cells_;
  std::vector<float> restScale_;
  // Shared with a search in flight; cleared when this object goes, so a late answer finds nobody.
  std::shared_ptr<LumoHint*> self_;
};
