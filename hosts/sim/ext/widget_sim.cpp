// The runner's widget commands: `press NAME`, and what `inspect` tells about buttons, texts and pictures.
#include "engine/core/director.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "hosts/sim/ext/widget_commands.h"
#include "hosts/sim/sim.h"

namespace {

// Hooks three stateless callbacks into the simulator through the initializers of namespace
// constants, so nothing here is called by name. Each works on the live scene or the node it is
// handed.
const bool kPress = sim::registerCommand("press", [](sim::Context& c) {
  if (c.argCount() != 1) {
    c.malformed("press takes one button name");
    return;
  }
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  // A null scene skips the lookup and ends in the same error as an unmatched name.
  eng::Button* button = scene ? simext::findPressTarget(scene, c.arg(0)) : nullptr;
  if (!button) {
    c.error("no visible, enabled button named " + c.arg(0));
    return;
  }
  // Only queues the tap; the button reacts once a later script line runs frames.
  sim::queueTap(simext::pressPoint(*button));
});

const bool kDescribe = sim::registerNodeDescriber([](const eng::Node& node, sim::Json& entry) {
  const simext::WidgetFacts facts = simext::describeWidget(node);
  // An absent key means the fact does not apply, which differs from false.
  if (facts.hasEnabled) entry["enabled"] = facts.enabled;
  if (facts.hasText) entry["text"] = facts.text;
});

const bool kNamer = sim::registerPictureNamer([](const eng::Node& node) -> std::string {
  if (auto* button = dynamic_cast<const eng::Button*>(&node)) return button->getNormalImage();
  if (auto* sprite = dynamic_cast<const eng::Sprite*>(&node)) return sprite->getResourceName();
  return {};
});

}  // namespace
