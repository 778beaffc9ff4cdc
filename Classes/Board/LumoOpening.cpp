// The nine opening patterns: the order in which the cells fill, where each star starts and how it comes
// to its cell. The stepped patterns are driven by the screen's timers; each step stops its own timer when
// it has nothing left to place.
#include <cstdlib>

#include "Classes/Board/BoardHost.h"
#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/Star.h"
#include "Classes/Common/Motion.h"
#include "Classes/Config/GameStringData.h"
#include "engine/actions/actions.h"
#include "engine/core/director.h"

namespace {

eng::Size visible() { return eng::Director::instance().getVisibleSize(); }

// The stepped patterns' timers: the screen runs each under its name at its interval.
using OpeningTimer = Lumo::OpeningTimer;
constexpr OpeningTimer kOneByOne{"InitStarOneByOne", &Lumo::_InitStarsOneByOneCallback, 0.001};
constexpr OpeningTimer kFromTopRight{"InitStarsFromTopRight", &Lumo::_StartInitStarsFromTopRightHandle, 0.001};
constexpr OpeningTimer kFromTopLeft{"InitStarsFromTopLeft", &Lumo::_StartInitStarsFromTopLeftHandle, 0.001};
constexpr OpeningTimer kBoundOneByOne{"InitStarsBoundOneByOne", &Lumo::_StartInitStarsBoundOneByOneCallback, 0.05};
// Runs until the screen goes: its step stops doing anything once the pattern is done.
constexpr OpeningTimer kInterRotation{"InterRotation", &Lumo::_InterRotationCallback, 0.001};
constexpr OpeningTimer kReverseInterRotation{"ReverseInterRotation", &Lumo::_ReverseInterRotationCallback, 0.04};
constexpr OpeningTimer kColBound{"InitColBound", &Lumo::_InitColBoundCallback, 0.01};
constexpr OpeningTimer kRowBound{"InitRowBound", &Lumo::_InitRowBoundCallback, 0.01};

void stop(BoardHost* screen, const OpeningTimer& t) {
  if (screen) screen->StopStep(t.key);
}

// Start of a star that drops from above the screen.
eng::Vec2 above(int row, int col, float dx) {
  return Lumo::centre(row, col) + eng::Vec2{dx, visible().height + 300.f};
}

}  // namespace

void Lumo::startOpeningTimer(const OpeningTimer& timer) {
  if (!screen) return;
  openingTimer = &timer;
  screen->RepeatStep(timer.key, timer.step, timer.interval);
}

void Lumo::runOpeningAtOnce() {
  if (!screen || !openingTimer) return;
  for (int i = 0; i < 1000 && screen->IsStepRunning(openingTimer->key) && getLeftStarNum() < 100; ++i) {
    (this->*openingTimer->step)();
  }
  screen->StopStep(openingTimer->key);
}

bool Lumo::startOpening(int pattern) {
  switch (pattern) {
    case 0: _InitStarsBound(); break;
    case 1: _InitStarsOneByOne(); break;
    case 2: _StartInitStarsFromTopRight(); break;
    case 3: _StartInitStarsFromTopLeft(); break;
    case 4: _StartInitStarsBoundOneByOne(); break;
    case 5: _InterRotation(); break;
    case 6: _ReverseInterRotation(); break;
    case 7: _InitColBound(); break;
    case 8: _InitRowBound(); break;
    default: return false;
  }
  openingPattern = pattern;
  return true;
}

Star* Lumo::placeOpeningStar(int row, int col, eng::Vec2 start, eng::ActionPtr motion) {
  const int colour = static_cast<int>(lrand48() % 5) + 1;
  if (!screen || !rules::inBoard(row, col)) return nullptr;
  auto made = makeStar(colour, row, col);
  if (!made) return nullptr;
  // With reduced motion the star appears in its cell; it draws its colour all the same.
  const bool still = ReducedMotion();
  made->setPosition(still ? centre(row, col) : start);
  made->setDestPos(centre(row, col));
  Star* star = screen->StarLayer().add(std::move(made));
  if (motion && !still) star->runAction(std::move(motion));
  grid[row][col] = star;
  return star;
}

void Lumo::stopOpeningTimers() {
  for (const OpeningTimer* t :
       {&kOneByOne, &kFromTopRight, &kFromTopLeft, &kBoundOneByOne, &kReverseInterRotation, &kColBound, &kRowBound}) {
    stop(screen, *t);
  }
  // Pattern 5's timer has no stop: its step finds nothing left to place.
  openingQueue.clear();
  rotationQueue.clear();
  firstCounter = 9;
  secondCounter = 10;
  thirdCounter = 9;
  lineCounter = 10;
}

// --- 0: everything at once --------------------------------------------------------------------------

void Lumo::_InitStarsBound() {
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      const float t = 2.f + 0.1f * static_cast<float>(r) + 0.1f * static_cast<float>(c);
      placeOpeningStar(r, c, above(r, c, 0.f), eng::act::easeElasticOut(eng::act::moveTo(t, centre(r, c))));
    }
  }
}

// --- 1: one star per tick in row order --------------------------------------------------------------

void Lumo::_InitStarsOneByOne() {
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) openingQueue.push_back({r, c, 0});
  }
  startOpeningTimer(kOneByOne);
}

void Lumo::_InitStarsOneByOneCallback() {
  if (openingQueue.empty()) {
    stop(screen, kOneByOne);
    return;
  }
  const _tagStarPos p = openingQueue.front();
  openingQueue.pop_front();
  placeOpeningStar(p.row, p.col, above(p.row, p.col, 0.f), eng::act::moveTo(0.7f, centre(p.row, p.col)));
}

// --- 2 and 3: L-shapes from a lower corner ----------------------------------------------------------

void Lumo::_StartInitStarsFromTopRight() {
  startOpeningTimer(kFromTopRight);
}

void Lumo::_StartInitStarsFromTopRightHandle() {
  rules::Cell cells[2];
  const int n = rules::topRightStep(firstCounter, secondCounter, cells);
  if (n < 0) {
    stop(screen, kFromTopRight);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const rules::Cell c = cells[i];
    placeOpeningStar(c.row, c.col, above(c.row, c.col, 500.f), eng::act::moveTo(0.7f, centre(c.row, c.col)));
  }
}

void Lumo::_StartInitStarsFromTopLeft() {
  startOpeningTimer(kFromTopLeft);
}

void Lumo::_StartInitStarsFromTopLeftHandle() {
  rules::Cell cells[2];
  const int n = rules::topLeftStep(firstCounter, thirdCounter, cells);
  if (n < 0) {
    stop(screen, kFromTopLeft);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const rules::Cell c = cells[i];
    placeOpeningStar(c.row, c.col, above(c.row, c.col, -500.f), eng::act::moveTo(0.7f, centre(c.row, c.col)));
  }
}

// --- 4: pairs jumping in from both sides ------------------------------------------------------------

void Lumo::_StartInitStarsBoundOneByOne() {
  startOpeningTimer(kBoundOneByOne);
}

void Lumo::_StartInitStarsBoundOneByOneCallback() {
  rules::Cell cells[2];
  const int n = rules::boundPairStep(firstCounter, secondCounter, cells);
  if (n < 0) {
    stop(screen, kBoundOneByOne);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const rules::Cell c = cells[i];
    const float dx = (i == 0) ? -500.f : 500.f;  // the left star of the pair comes from the left
    placeOpeningStar(c.row, c.col, centre(c.row, c.col) + eng::Vec2{dx, 0.f},
                     eng::act::jumpTo(2.f, centre(c.row, c.col), 144.f, 6));
  }
}

// --- 5 and 6: the configured cell sequence ----------------------------------------------------------

void Lumo::_InterRotation() {
  rotationQueue.assign(*getGameStringData()->GetStarPos1());
  startOpeningTimer(kInterRotation);
}

void Lumo::_InterRotationCallback() {
  if (rotationQueue.empty()) return;
  const _tagStarPos p = rotationQueue.front();
  rotationQueue.pop_front();
  placeOpeningStar(p.row, p.col, {396.f, 576.f},
                   eng::act::easeElasticOut(eng::act::moveTo(1.f, centre(p.row, p.col))));
}

void Lumo::_ReverseInterRotation() {
  rotationQueue.assign(*getGameStringData()->GetStarPos1());
  startOpeningTimer(kReverseInterRotation);
}

void Lumo::_ReverseInterRotationCallback() {
  if (rotationQueue.empty()) {
    stop(screen, kReverseInterRotation);
    return;
  }
  const _tagStarPos back = rotationQueue.back();
  rotationQueue.pop_back();
  placeOpeningStar(back.row, back.col, centre(back.row, back.col), nullptr);
  if (rotationQueue.empty()) {
    stop(screen, kReverseInterRotation);
    return;
  }
  const _tagStarPos front = rotationQueue.front();
  rotationQueue.pop_front();
  placeOpeningStar(front.row, front.col, centre(front.row, front.col), nullptr);
}

// --- 7 and 8: whole columns and rows ----------------------------------------------------------------

void Lumo::_InitColBound() {
  startOpeningTimer(kColBound);
}

void Lumo::_InitColBoundCallback() {
  if (lineCounter > 9) {
    stop(screen, kColBound);
    return;
  }
  const int c = lineCounter;
  for (int r = 0; r < rules::kRows; ++r) {
    const float t = 2.f + 0.1f * static_cast<float>(c);
    placeOpeningStar(r, c, above(r, c, 0.f), eng::act::easeElasticOut(eng::act::moveTo(t, centre(r, c))));
  }
  ++lineCounter;
}

void Lumo::_InitRowBound() {
  startOpeningTimer(kRowBound);
}

void Lumo::_InitRowBoundCallback() {
  if (lineCounter > 9) {
    stop(screen, kRowBound);
    return;
  }
  const int r = lineCounter;
  const float w = visible().width;
  for (int i = 0; i < rules::kCols; ++i) {
    // Even rows come in from the left, odd rows from the right.
    const bool even = r % 2 == 0;
    const int c = even ? i : 9 - i;
    const eng::Vec2 start = centre(r, c) + eng::Vec2{even ? -1.5f * w : 1.5f * w, 0.f};
    placeOpeningStar(r, c, start, eng::act::easeElasticOut(eng::act::moveTo(3.f, centre(r, c))));
  }
  ++lineCounter;
}
