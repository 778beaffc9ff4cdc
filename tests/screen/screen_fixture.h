#pragma once
// The shared game set-up and the game screen built without being started.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "engine/ui/sprite.h"
#include "tests/support/board_text.h"
#include "tests/support/game_fixture.h"

class ScreenTest : public GameFixture {
 protected:
  // A screen built in `mode` for `level`, added at tag 17 but not started (no entry point called).
  LumoLayer* buildScreen(int mode, int level = 1) {
    eng::settings().setInt("nowMode", mode);
    data()->setLevel(level);
    auto screen = eng::make<LumoLayer>();
    return scene()->add(std::move(screen), LumoLayer::kZOrder, LumoLayer::kTag);
  }
  // The direct children of `parent` drawn from the picture `file`: pictures made in code carry no name.
  static std::vector<eng::Sprite*> picturesIn(const eng::Node* parent, const std::string& file) {
    std::vector<eng::Sprite*> out;
    if (!parent) return out;
    for (eng::Node* child : parent->getChildren()) {
      auto* s = dynamic_cast<eng::Sprite*>(child);
      if (s && s->getResourceName() == file) out.push_back(s);
    }
    return out;
  }
  static eng::Sprite* pictureIn(const eng::Node* parent, const std::string& file) {
    std::vector<eng::Sprite*> found = picturesIn(parent, file);
    return found.empty() ? nullptr : found.front();
  }
};
