/*
 * Drives a countdown bar by counting fixed ticks rather than measuring time. init stacks the
 * pictures and starts two repeating timers: one advances the brown fill, the other waits for the
 * time-over flag in the data manager. Ticks have no effect until setIsInGame(true) is called and
 * while the game is paused. The fill's percentage is the only record of elapsed time, and the
 * bar's colour, the tip, the warning and the end of the level all follow from it.
 */
#include "Classes/GameScreen/TimeMeter.h"

#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Menus/PauseLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/sprite.h"

namespace {
constexpr double kTick = 0.1;
const char* const kTickKey = "gameTimer";
const char* const kColourKey = "setTimeBarColor";
const char* const kTimeUpKey = "setTimeIsUp";
}  // namespace

TimeMeter::TimeMeter() : paused(eng::settings().getBool(kPauseKey, false)) {}

TimeMeter::~TimeMeter() = default;

bool TimeMeter::init() {
  if (!eng::Layer::init()) return false;
  eng::Director& d = eng::Director::instance();
  const eng::Size vis = d.getVisibleSize();
  const eng::Vec2 p{vis.width / 2.f, vis.height - 363.f};

  // Ownership passes to the layer through add, and the returned pointer only observes. It is null
  // when the picture could not be created, hence the null checks wherever a bar is used.
  auto place = [&](std::unique_ptr<eng::Sprite> s, std::uint8_t opacity) -> eng::Sprite* {
    if (!s) return nullptr;
    s->setPosition(p);
    s->setOpacity(opacity);
    return add(std::move(s));
  };
  basePicture = place(eng::Sprite::create("ui_cat/TimeBase.png"), 255);
  // The three coloured bars lie on the same spot, so opacity alone decides which one is seen;
  // green starts visible.
  greenBar = place(eng::Sprite::create("ui_cat/TimeGreen.png"), 255);
  yellowBar = place(eng::Sprite::create("ui_cat/TimeYellow.png"), 0);
  redBar = place(eng::Sprite::create("ui_cat/TimeRed.png"), 0);
  // The brown fill grows from the right end towards the left, covering the coloured bar as time passes.
  if (auto bar = eng::ProgressTimer::create(eng::Sprite::create("ui_cat/TimeBrown.png"))) {
    bar->setMidpoint({1.f, 0.f});
    bar->setBarChangeRate({1.f, 0.f});
    bar->setPosition(p);
    bar->setPercentage(0.f);
    elapsedBar = add(std::move(bar), 0, kElapsedBarTag);
  }

  ResumeTime();
  schedule(kTimeUpKey, [this](float dt) { setTimeIsUp(dt); }, kTick);
  inGame = false;
  return true;
}

// Both copies are written because gameTimer checks the stored flag, so changing `paused` alone
// would not stop the bar.
void TimeMeter::setPause(bool p) {
  paused = p;
  lumo_clock::SetPaused(p);
}

void TimeMeter::ResumeTime() { schedule(kTickKey, [this](float dt) { gameTimer(dt); }, kTick); }

float TimeMeter::getPercentage() const { return elapsedBar ? elapsedBar->getPercentage() : 0.f; }

void TimeMeter::gameTimer(float) {
  if (!inGame) return;
  // The flag, not `paused`: the pause dialog resumes by writing it.
  if (eng::settings().getBool(kPauseKey, false)) return;
  // Whichever way the pause dialog was opened (back key, platform request, pause button), the level's
  // time stands still under it.
  if (IsGamePaused()) return;
  if (!elapsedBar) return;
  // dt is ignored: 100 counted ticks of 0.1 s fill the bar.
  elapsedBar->setPercentage(elapsedBar->getPercentage() + 1.f);
  const float pct = elapsedBar->getPercentage();
  schedule(kColourKey, [this](float dt) { setTimeBarColor(dt); }, kTick);

  auto* screen = dynamic_cast<LumoLayer*>(getParent());
  // The first tick to reach 20 sets tipDone, so ticks 21 to 69 do not schedule the tip again.
  if (pct >= 20.f && pct < 70.f && !tipDone) {
    tipDone = true;
    scheduleOnce("tipPng", [screen](float) { if (screen) screen->TipPng(); }, kTick);
  }
  if (pct >= 70.f && pct <= 100.f && !warningDone) {
    warningDone = true;
    scheduleOnce("warningPng", [screen](float) { if (screen) screen->WarnningPng(); }, kTick);
  }
  // Raising the flag here is also what lets setTimeIsUp end its own polling.
  if (pct >= 100.f) {
    unschedule(kTickKey);
    getLumoDataMgr()->setTimeIsOver(true);
  }
}

// Uses the same limits as the tip and the warning: 19 is green, 20 and 69 are yellow, 70 is red.
void TimeMeter::setTimeBarColor(float) {
  const float pct = getPercentage();
  std::uint8_t g = 0, y = 0, r = 0;
  if (pct < 20.f) {
    g = 255;
  } else if (pct < 70.f) {
    y = 255;
  } else {
    r = 255;
  }
  if (greenBar) greenBar->setOpacity(g);
  if (yellowBar) yellowBar->setOpacity(y);
  if (redBar) redBar->setOpacity(r);
}

void TimeMeter::setTimeIsUp(float) {
  if (getLumoDataMgr()->getTimeIsOver()) unschedule(kTimeUpKey);
}
