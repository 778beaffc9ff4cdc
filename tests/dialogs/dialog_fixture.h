#pragma once
// The shared game set-up and the timer layer (tag 10), so that the back key and the pause button reach
// the pause dispatcher as they do in the app.
#include <gtest/gtest.h>

#include <string>

#include "Classes/App/TimerLayer.h"
#include "Classes/Board/Lumo.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/IfContinue.h"
#include "Classes/Menus/PauseLayer.h"
#include "tests/support/board_text.h"
#include "tests/support/game_fixture.h"

class DialogTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    timer = scene()->add(eng::make<TimerLayer>(), 0, TimerLayer::kTag);
  }

  std::string text(int id) { return getGameStringData()->GetData(id); }

  // A live (not removed) child of the running scene with `tag`, as T.
  template <class T = eng::Node>
  T* child(int tag) {
    if (!scene()) return nullptr;
    for (eng::Node* n : scene()->getChildren()) {
      if (n->getTag() == tag && !n->isDoomed()) return dynamic_cast<T*>(n);
    }
    return nullptr;
  }
  int countChildren(int tag) {
    int n = 0;
    for (eng::Node* c : scene()->getChildren()) n += (c->getTag() == tag && !c->isDoomed()) ? 1 : 0;
    return n;
  }
  PauseLayer* pauseDialog() { return child<PauseLayer>(PauseLayer::kTag); }
  LumoLayer* gameScreen() { return child<LumoLayer>(LumoLayer::kTag); }
  CenterLayer* menu() { return child<CenterLayer>(CenterLayer::kTag); }

  // A level started the way the menu starts one, run until play is possible (the pause button is on).
  LumoLayer* playUntilPausable(int mode) {
    LumoLayer* screen = ShowGameScreen(mode);
    if (!screen) return nullptr;
    EXPECT_TRUE(runUntil([&] { return screen->CheckPauseBtn(); }, 60 * 20)) << "play never became possible";
    return screen;
  }

  std::string savedBoard() {
    std::string s;
    data()->getCurStars(s);
    return s;
  }
  TimerLayer* timer = nullptr;
};

inline std::string textOf(const eng::Node* root, const char* name) {
  auto* label = root ? root->findAs<eng::Label>(name) : nullptr;
  return label ? label->getString() : "<none>";
}
