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
};
