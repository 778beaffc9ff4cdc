// The widget side of the runner's `press` and `inspect` commands.
#include "hosts/sim/ext/widget_commands.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace simext {

namespace {

// A named button answers to its name alone; its picture counts only when the name is empty.
bool buttonAnswersTo(const eng::Button& b, std::string_view name) {
  return b.getName().empty() ? b.getNormalImage() == name : b.getName() == name;
}

// Walks in draw order (children with z < 0, the node, the rest), keeping the last match: the topmost.
void walk(eng::Node* node, std::string_view name, eng::Button*& best) {
  const auto& kids = node->getChildren();
  std::size_t i = 0;
  // Stops at the first child with z of 0 or more and relies on children being sorted by z; the
  // second loop carries on from the same i.
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) walk(kids[i], name, best);
  if (auto* b = dynamic_cast<eng::Button*>(node)) {
    // Tested per button, so an unusable one on top does not hide a usable match beneath it.
    if (buttonAnswersTo(*b, name) && b->isEnabled() && b->isRunning() && b->isVisibleInTree() &&
        !b->isDoomed())
      best = b;
  }
  for (; i < kids.size(); ++i) walk(kids[i], name, best);
}

}  // namespace

eng::Button* findPressTarget(eng::Node* root, std::string_view name) {
  eng::Button* best = nullptr;
  if (root) walk(root, name, best);
  return best;
}

// The centre is taken in the button's own space, so a 200 x 80 box gives (100, 40) before
// conversion to world space.
eng::Vec2 pressPoint(const eng::Button& button) {
  eng::Size s = button.getContentSize();
  return button.convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
}

bool matchesInspectName(const eng::Node& node, std::string_view name) {
  if (!node.getName().empty()) return node.getName() == name;
  if (auto* b = dynamic_cast<const eng::Button*>(&node)) return b->getNormalImage() == name;
  if (auto* s = dynamic_cast<const eng::Sprite*>(&node)) return s->getResourceName() == name;
  return false;
}

std::string typeName(const eng::Node& node) {
  const char* mangled = typeid(node).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // If demangling fails, the mangled name is used. The text is copied here because the malloc'd
  // buffer is freed next; free accepts null.
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  // Cuts after the last "::": in "eng::Button" it is found at 3, so 5 characters go and "Button"
  // stays.
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

WidgetFacts describeWidget(const eng::Node& node) {
  WidgetFacts f;
  f.type = typeName(node);
  if (auto* b = dynamic_cast<const eng::Button*>(&node)) {
    f.hasEnabled = true;
    f.enabled = b->isEnabled();
  }
  if (auto* l = dynamic_cast<const eng::Label*>(&node)) {
    f.hasText = true;
    f.text = l->getString();
  }
  const eng::Node* parent = node.getParent();
  // A node's position is relative to its parent, so the parent converts it; a root's position is
  // used as it is.
  f.position = parent ? parent->convertToWorldSpace(node.getPosition()) : node.getPosition();
  return f;
}

}  // namespace simext
