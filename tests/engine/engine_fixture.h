/*
 * Gives each engine test the single director in a known state and lets the test move time by hand.
 * SetUp resets the director and starts an empty scene, frames() steps it by a fixed kDt, and
 * TearDown resets it again. Nodes made with addNode() go into the running scene unless a parent is
 * given. ProbeNode and NullRenderer make visible what would otherwise need a screen: they record
 * destruction, draws and drawn frames.
 */
#pragma once
// Shared set-up of the engine tests: a fresh Director with a running bare scene, stepped at 60 fps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/render/renderer.h"

namespace engtest {

inline constexpr double kDt = 1.0 / 60.0;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::instance().reset();
    eng::Director::instance().runWithScene(eng::make<eng::Scene>());
  }
  void TearDown() override { eng::Director::instance().reset(); }

  eng::Director& director() { return eng::Director::instance(); }
  eng::Scene& scene() { return *director().getRunningScene(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) director().step(kDt);
  }
  template <class T = eng::Node>
  T* addNode(eng::Node* parent = nullptr, int z = 0, int tag = eng::kNoTag) {
    // The scene is looked up at the time of the call, so after a scene change new nodes go into
    // the new one.
    if (!parent) parent = &scene();
    return parent->add(eng::make<T>(), z, tag);
  }
};

// A node that reports its destruction and its draws.
class ProbeNode : public eng::Node {
 public:
  ~ProbeNode() override {
    if (destroyed) *destroyed = true;
  }
  void draw(eng::Renderer&, const eng::Affine&, float opacity) override {
    if (drawLog) drawLog->push_back(getName() + ":" + std::to_string(opacity));
  }
  // Points to a variable of the test that must outlive the node, because the destructor writes
  // through it. Null means no report.
  bool* destroyed = nullptr;
  std::vector<std::string>* drawLog = nullptr;
};

class NullRenderer : public eng::Renderer {
 public:
  void beginFrame(eng::Color3B) override { ++frames; }
  void endFrame() override {}
  void drawImage(const eng::Texture&, const eng::Rect&, const eng::Affine&, eng::Size, eng::Color3B,
                 float) override {}
  void fillRect(const eng::Affine&, eng::Size, eng::Color3B, float) override {}
  void drawText(std::string_view, std::string_view, float, const eng::Affine&, eng::Color3B, float) override {}
  // Any text measures 0 by 0 here, so a test that uses this renderer cannot rely on text sizes.
  eng::Size measureText(std::string_view, std::string_view, float) override { return {}; }
  int frames = 0;
};

}  // namespace engtest
