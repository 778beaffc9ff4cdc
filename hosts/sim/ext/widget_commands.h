#pragma once
// What the runner's `press` and `inspect` commands need to know about widgets, kept apart from the command
// registry so that it can be tested and reused.
#include <string>
#include <string_view>

#include "engine/core/geometry.h"

namespace eng {
class Node;
class Button;
}  // namespace eng

namespace simext {

// The button `press NAME` taps: among the visible (through every ancestor), enabled, running buttons and
// menu items of the tree whose name is NAME (or, for a nameless one, whose normal picture is NAME), the one
// drawn last, i.e. topmost. Null when there is none.
eng::Button* findPressTarget(eng::Node* root, std::string_view name);
// The design point a press taps: the centre of the button's box.
eng::Vec2 pressPoint(const eng::Button& button);

// Whether `inspect NAME` lists the node: its name, or for a nameless sprite or button, its picture name.
bool matchesInspectName(const eng::Node& node, std::string_view name);

struct WidgetFacts {
  std::string type;      // class name without namespace ("Button", "TextBMFont", "LumoLayer")
  bool hasEnabled = false;  // buttons and menu items only
  bool enabled = false;
  bool hasText = false;  // labels and texts only
  std::string text;
  eng::Vec2 position;    // the node's position in design (world) coordinates
};
WidgetFacts describeWidget(const eng::Node& node);

// The class name of a node without its namespace.
std::string typeName(const eng::Node& node);

}  // namespace simext
