// The hint on the runner: `hint` prints the cell the hint shows once its search has finished, and the dump
// field `hint` shows the hint while one is asked for or shown (absent otherwise, so other dumps keep their
// shape). The runner's searches run deterministically: the answer arrives in the frame after the press.
#include "Classes/GameScreen/LumoHint.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "engine/core/background.h"
#include "engine/core/director.h"
#include "hosts/sim/sim.h"

namespace {

LumoHint* currentHint() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* screen = scene ? dynamic_cast<LumoLayer*>(scene->getChildByTag(LumoLayer::kTag)) : nullptr;
  return screen && !screen->isDoomed() ? screen->getHint() : nullptr;
}

const char* stateName(LumoHint::State s) {
  switch (s) {
    case LumoHint::State::Searching: return "searching";
    case LumoHint::State::Shown: return "shown";
    case LumoHint::State::Idle: break;
  }
  return "idle";
}

sim::Json describe(const LumoHint& h) {
  sim::Json j;
  j["state"] = stateName(h.state());
  if (h.state() == LumoHint::State::Shown) {
    j["cell"] = sim::Json::array({h.cell().row, h.cell().col});
    j["size"] = h.groupSize();
    j["points"] = h.points();
  } else {
    j["cell"] = sim::Json();
  }
  return j;
}

void hintCommand(sim::Context& c) {
  if (c.argCount() != 0) return c.malformed("hint takes no arguments");
  LumoHint* h = currentHint();
  if (!h) return c.error("hint: there is no game screen");
  // A search in flight finishes first; its answer is taken in the next frame step, or a few later when
  // input queued for that frame goes first.
  for (int frame = 0; frame < 5 && h->state() == LumoHint::State::Searching; ++frame) {
    eng::BackgroundWork::instance().waitIdle();
    sim::runFrames(1);
    h = currentHint();
    if (!h) return c.error("hint: the game screen went away");
  }
  c.print(sim::Json{{"hint", describe(*h)}});
}

sim::Json hintField() {
  const LumoHint* h = currentHint();
  if (!h || h->state() == LumoHint::State::Idle) return sim::Json(sim::Json::value_t::discarded);
  return describe(*h);
}

const bool kHint = sim::registerCommand("hint", hintCommand);
const bool kHintField = sim::registerDumpField("hint", sim::kOrderBoard + 1, hintField);
const bool kDeterministic = sim::registerStartupHook(
    [] { eng::BackgroundWork::instance().setMode(eng::BackgroundWork::Mode::Deterministic); });

}  // namespace
