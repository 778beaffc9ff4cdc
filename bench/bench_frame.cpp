// One frame step with 1,000 running nodes, each with a repeating action and an interval timer.
#include <benchmark/benchmark.h>

#include "engine/actions/actions.h"
#include "engine/core/director.h"
#include "engine/core/node.h"

namespace {

void BM_FrameStep(benchmark::State& state) {
  eng::Director& d = eng::Director::instance();
  d.reset();
  d.runWithScene(eng::make<eng::Scene>());
  eng::Scene* scene = d.getRunningScene();
  long ticks = 0;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    eng::Node* n = scene->add(eng::make<eng::Node>(), i % 7);
    namespace act = eng::act;
    // One round lasts 0.3 + 0.2 + 0.3 = 0.8 s and its two moves cancel, so a node stays near its
    // place however long the run.
    n->runAction(act::repeatForever(
        act::sequence(act::moveBy(0.3f, {5.f, 0.f}), act::rotateBy(0.2f, 30.f), act::moveBy(0.3f, {-5.f, 0.f}))));
    n->schedule("tick", [&ticks](float) { ++ticks; }, 0.05);
  }
  // One untimed step, so that work done only in the first stays out of the figures.
  d.step(1.0 / 60.0);
  for (auto _ : state) d.step(1.0 / 60.0);
  benchmark::DoNotOptimize(ticks);
  state.SetItemsProcessed(state.iterations() * count);
  // The timers hold a reference to `ticks`, so they must go before it does.
  d.reset();
}
BENCHMARK(BM_FrameStep)->Arg(1000);

}  // namespace
