#include "Classes/GameScreen/LumoHint.h"

#include <array>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/Star.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Solver/Solver.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/core/background.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"

namespace {

constexpr int kPulseTag = 0x4849;  // the pulse action on a hinted star
constexpr const char* kCheckTimer = "HintCheck";
// Without a configured size the search stops here: about a tenth of a second on a phone.
constexpr int kDefaultSearchNodes = 30000;

}  // namespace

// What a search was asked about: the colours and, to recognise the same board later, the stars themselves.
struct LumoHint::Ask {
  rules::Grid grid{};
  std::array<const Star*, rules::kCells> stars{};
};

LumoHint::LumoHint(LumoLayer& screen, eng::Button* button)
    : screen_(screen), button_(button), self_(std::make_shared<LumoHint*>(this)) {
  if (button_) button_->addClickEventListener([this](eng::Button*) { request(); });
}

LumoHint::~LumoHint() {
  *self_ = nullptr;
  // The stars go with the screen; only the pointers are dropped here.
}

int LumoHint::price() {
  const int configured = getGameStringData()->GetConfData("hint_price");
  return configured > 0 ? configured : 0;
}

int LumoHint::points() const { return state_ == State::Shown ? solver::groupPoints(groupSize()) : 0; }

void LumoHint::request() {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  Lumo* board = screen_.getBoard();
  if (state_ != State::Idle || !board || !board->CheckCanUseProp() || !board->isSettled()) return;
  LumoDataMgr* data = getLumoDataMgr();
  if (data->getHintCount() < 1 && data->getCurMoney() < price()) return;

  auto ask = std::make_shared<Ask>();
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      const Star* s = board->starAt(r, c);
      ask->stars[static_cast<std::size_t>(r * rules::kCols + c)] = s;
      ask->grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = s ? s->getIndex() : 0;
    }
  }
  if (rules::noGroupLeft(ask->grid)) return;
  int nodes = getGameStringData()->GetConfData("hint_search_nodes");
  if (nodes <= 0) nodes = kDefaultSearchNodes;

  state_ = State::Searching;
  std::weak_ptr<LumoHint*> self = self_;
  eng::BackgroundWork::instance().run([ask, nodes, self]() -> std::function<void()> {
    // A node budget, not a time budget: the same board always gets the same hint.
    const solver::Result best = solver::Solver(1).solve(ask->grid, {nodes, 0.0});
    const rules::Cell tap = best.taps.empty() ? rules::Cell{-1, -1} : best.taps.front();
    return [ask, tap, self] {
      if (auto owner = self.lock(); owner && *owner) (*owner)->answered(ask, tap, 0);
    };
  });
}

void LumoHint::answered(const std::shared_ptr<const Ask>& ask, rules::Cell tap, int waits) {
  // Answers are taken before the frame's input, but input queued for this frame was given before the hint
  // could be seen: it goes first, and the answer is taken at the start of the next frame. A key can become a
  // tap a frame later (Enter over the board), so the answer lets a few frames' input go, never more.
  constexpr int kMaxWaits = 3;
  if (waits < kMaxWaits && eng::Director::instance().input().hasPending()) {
    std::weak_ptr<LumoHint*> self = self_;
    eng::Director::instance().postToMainThread([ask, tap, self, waits] {
      if (auto owner = self.lock(); owner && *owner) (*owner)->answered(ask, tap, waits + 1);
    });
    return;
  }
  deliver(*ask, tap);
}

bool LumoHint::boardUnchanged(const Ask& ask) const {
  Lumo* board = screen_.getBoard();
  if (!board || !board->CheckCanUseProp() || !board->isSettled()) return false;
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      if (board->starAt(r, c) != ask.stars[static_cast<std::size_t>(r * rules::kCols + c)]) return false;
    }
  }
  return true;
}

void LumoHint::deliver(const Ask& ask, rules::Cell tap) {
  if (state_ != State::Searching) return;
  state_ = State::Idle;
  // The player moved on while the search ran (a tap, a prop, a dialog): the answer is stale and free.
  if (!rules::inBoard(tap.row, tap.col) || !boardUnchanged(ask)) return;
  const std::vector<rules::Cell> group = rules::findGroup(ask.grid, tap.row, tap.col);
  if (group.size() < 2) return;

  LumoDataMgr* data = getLumoDataMgr();
  if (data->getHintCount() >= 1) {
    data->setHintCount(data->getHintCount() - 1);
  } else if (data->getCurMoney() >= price()) {
    data->setCurMoney(data->getCurMoney() - price());
    screen_.ShowCoin(data->getCurMoney());
  } else {
    return;
  }

  Lumo* board = screen_.getBoard();
  cell_ = tap;
  stars_.clear();
  cells_.clear();
  restScale_.clear();
  for (const rules::Cell& c : group) {
    Star* s = board->starAt(c.row, c.col);
    if (!s) continue;
    stars_.push_back(s);
    cells_.push_back(c);
    restScale_.push_back(s->getScale());
    using namespace eng::act;
    const float rest = s->getScale();
    eng::ActionPtr pulse = repeat(sequence(scaleTo(0.2f, rest * 1.18f), scaleTo(0.2f, rest)), 3);
    pulse->setTag(kPulseTag);
    s->runAction(std::move(pulse));
  }
  state_ = State::Shown;
  screen_.schedule(kCheckTimer, [this](float) { check(); }, 0.1);
}

bool LumoHint::inPlace() const {
  Lumo* board = screen_.getBoard();
  if (!board || !board->CheckCanUseProp()) return false;
  for (std::size_t i = 0; i < stars_.size(); ++i) {
    if (board->starAt(cells_[i].row, cells_[i].col) != stars_[i]) return false;
  }
  return true;
}

void LumoHint::check() {
  if (state_ != State::Shown) return;
  if (!inPlace()) clear();
}

void LumoHint::clear() {
  if (state_ == State::Searching) {
    // The answer will find the board changed and be dropped; nothing is paid.
    return;
  }
  if (state_ != State::Shown) return;
  // Only stars still in their cells are touched: one that left its cell may already be gone, and one
  // that moved (a reshuffle) ends its few pulses at its resting size by itself.
  Lumo* board = screen_.getBoard();
  for (std::size_t i = 0; board && i < stars_.size(); ++i) {
    if (board->starAt(cells_[i].row, cells_[i].col) != stars_[i]) continue;
    stars_[i]->stopActionByTag(kPulseTag);
    stars_[i]->setScale(restScale_[i]);
  }
  stars_.clear();
  cells_.clear();
  restScale_.clear();
  state_ = State::Idle;
  screen_.unschedule(kCheckTimer);
}
