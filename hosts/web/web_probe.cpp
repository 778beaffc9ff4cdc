// What the page's browser test reads (window.lumo in index.html): the game's state and where named nodes are
// in the window, as JSON. Read-only: nothing here changes the game.
#include <emscripten.h>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <variant>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/sprite.h"

namespace {

void appendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void appendNumber(std::string& out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  out += buf;
}

std::string typeName(const eng::Node& node) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(node).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : typeid(node).name();
  std::free(demangled);
  std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// A design point as window (CSS pixel) coordinates: "x": .., "y": ..
void appendWindowPoint(std::string& out, eng::Vec2 design) {
  eng::Vec2 w = eng::Director::instance().designToWindow(design);
  out += "\"x\": ";
  appendNumber(out, w.x);
  out += ", \"y\": ";
  appendNumber(out, w.y);
}

Lumo* board() {
  LumoLayer* screen = LumoLayer::inRunningScene();
  return screen != nullptr && !screen->isDoomed() ? screen->getBoard() : nullptr;
}

void appendBoard(std::string& out) {
  Lumo* b = board();
  if (b == nullptr) {
    out += "null";
    return;
  }
  std::string grid = b->gridText();
  out += "{\"grid\": ";
  appendQuoted(out, grid);
  out += ", \"ready\": ";
  out += b->isReady() && b->CheckCanClick() ? "true" : "false";
  // Where a tap removes something: the first cell, in board order, of a group of two or more.
  out += ", \"group\": ";
  const rules::Grid cells = rules::decodeGrid(grid);
  bool found = false;
  for (int r = 0; r < rules::kRows && !found; ++r) {
    for (int c = 0; c < rules::kCols && !found; ++c) {
      std::size_t n = rules::findGroup(cells, r, c).size();
      if (n < 2) continue;
      found = true;
      rules::Point p = rules::cellCentre(r, c);
      out += "{\"row\": " + std::to_string(r) + ", \"col\": " + std::to_string(c) +
             ", \"size\": " + std::to_string(n) + ", ";
      appendWindowPoint(out, {p.x, p.y});
      out += "}";
    }
  }
  if (!found) out += "null";
  out += "}";
}

void visit(const eng::Node& n, const std::function<void(const eng::Node&)>& fn) {
  fn(n);
  for (const eng::Node* child : n.getChildren()) visit(*child, fn);
}

// A nameless button's or sprite's picture, by which such nodes are found.
std::string pictureOf(const eng::Node& n) {
  if (const auto* button = dynamic_cast<const eng::Button*>(&n)) return button->getNormalImage();
  if (const auto* sprite = dynamic_cast<const eng::Sprite*>(&n)) return sprite->getResourceName();
  return {};
}

std::string g_reply;  // the last answer, alive until the next call

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* lumo_web_state() {
  std::string& out = g_reply;
  out = "{\"frames\": ";
  out += std::to_string(eng::Director::instance().getFrameCount());
  out += ", \"layers\": [";
  if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
    bool first = true;
    for (const eng::Node* child : scene->getChildren()) {
      if (!child->isVisible()) continue;
      if (!first) out += ", ";
      first = false;
      appendQuoted(out, typeName(*child));
    }
  }
  out += "], \"board\": ";
  appendBoard(out);
  out += ", \"coins\": " + std::to_string(getLumoDataMgr()->getCurMoney());
  out += ", \"score\": " + std::to_string(getLumoDataMgr()->getCurScore());
  out += ", \"store\": {";
  bool first = true;
  for (const eng::SettingEntry& e : eng::settings().entries()) {
    if (!first) out += ", ";
    first = false;
    appendQuoted(out, e.key);
    out += ": ";
    if (const int* i = std::get_if<int>(&e.value)) {
      out += std::to_string(*i);
    } else if (const bool* b = std::get_if<bool>(&e.value)) {
      out += *b ? "true" : "false";
    } else {
      appendQuoted(out, std::get<std::string>(e.value));
    }
  }
  out += "}}";
  return out.c_str();
}

// Nodes named `name` in the running scene (or nameless with a picture of that name), in draw order: their
// anchor point in the window, whether they are shown (with every ancestor) and, for buttons, enabled.
EMSCRIPTEN_KEEPALIVE const char* lumo_web_find(const char* name) {
  std::string& out = g_reply;
  out = "[";
  bool first = true;
  if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
    visit(*scene, [&](const eng::Node& n) {
      if (n.getName() != name && !(n.getName().empty() && pictureOf(n) == name)) return;
      if (!first) out += ", ";
      first = false;
      const eng::Node* parent = n.getParent();
      eng::Vec2 at = parent ? parent->convertToWorldSpace(n.getPosition()) : n.getPosition();
      out += "{";
      appendWindowPoint(out, at);
      out += ", \"visible\": ";
      out += n.isVisibleInTree() ? "true" : "false";
      if (const auto* button = dynamic_cast<const eng::Button*>(&n)) {
        out += ", \"enabled\": ";
        out += button->isEnabled() ? "true" : "false";
      }
      out += "}";
    });
  }
  out += "]";
  return out.c_str();
}

}  // extern "C"
