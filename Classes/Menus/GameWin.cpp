// The level-won dialog: slides in once the passed level's leftovers are cleared; OK moves on.
#include "Classes/Menus/GameWin.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "Classes/Board/LumoState.h"
#include "Classes/Common/GameScreenRole.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/Menus/ResultCommon.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

namespace {

// The configuration text with its first "%d" replaced by the number, cut to `limit` characters. Only
// that one conversion is honoured: the text comes from a resource file, not from the code. Written into
// `out` (room for `limit` characters): the dialog fills it on the frame it slides in.
std::string_view formatNumber(std::string_view pattern, int value, std::size_t limit, std::span<char> out) {
  const std::size_t room = std::min(limit, out.size());
  std::size_t n = 0;
  auto put = [&](std::string_view part) {
    const std::size_t k = std::min(part.size(), room - n);
    std::copy_n(part.begin(), k, out.begin() + static_cast<std::ptrdiff_t>(n));
    n += k;
  };
  const std::size_t at = pattern.find("%d");
  if (at == std::string_view::npos) {
    put(pattern);
  } else {
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%d", value);
    put(pattern.substr(0, at));
    put(std::string_view(number, digits > 0 ? static_cast<std::size_t>(digits) : 0));
    put(pattern.substr(at + 2));
  }
  return std::string_view(out.data(), n);
}

}  // namespace

bool GameWin::init() {
  if (!LumoBaseLayer::init()) return false;
  root = addCentredLayout("res/GameWin.csb", 100.f);
  if (!root) return true;
  okButton = bindButton(root, "btn_ok", &GameWin::OnNext);
  missionText = root->findAs<eng::Text>("MissionText");
  scoreText = root->findAs<eng::Text>("ScoreText");
  // Their texts are set on the frame the dialog slides in.
  if (missionText) missionText->reserveText(kMissionMax);
  if (scoreText) scoreText->reserveText(16);
  return true;
}

void GameWin::SwitchControl(bool on) {
  enableButtons({okButton}, on);
}

void GameWin::SetMission(int level) {
  if (!missionText) return;
  char text[kMissionMax];
  missionText->setString(formatNumber(getGameStringData()->GetData(kMissionTextId), level, kMissionMax, text));
}

void GameWin::SetScore(int score) {
  if (scoreText) scoreText->setString(std::to_string(score));
}

void GameWin::OnNext(eng::Node*) {
  LumoDataMgr* data = getLumoDataMgr();
  data->setSuccessLv(0);
  data->setSuccessScore(0);
  winPending = false;
  OnNextCallback();
}

void GameWin::OnNextCallback() {
  eng::audio().playEffect("sounds/e_click.mp3");
  lumo_results::hideAwardPanel();
  // One OK per dialog: a second tap during the slide would skip a level.
  SwitchControl(false);
  const float w = lumo_results::visibleSize().width;
  runAction(eng::act::sequence(eng::act::moveBy(0.3f, {-1.3f * w, 0.f}),
                               eng::act::callFuncN([this](eng::Node* n) { MoveOut(n); })));
}

void GameWin::MoveOut(eng::Node*) {
  // Leave the scene before the next screen builds its own dialog under the same tag, so that only
  // this dialog goes and the new one stays.
  const eng::Size vis = lumo_results::visibleSize();
  setPosition(0.f, vis.height);
  setVisible(false);
  removeFromParent();
  LumoGameScreen* screen = lumo_results::gameScreen();
  if (!screen) return;
  if (screen->boardInState(GamePassLevelState::kStatus)) {
    screen->SwitchControl(true);
    screen->gotoNextLevel();
  }
}

void GameWin::SuccessRecord() {
  LumoDataMgr* data = getLumoDataMgr();
  data->setSuccessLv(data->getSuccessLv());
  data->setSuccessScore(data->getSuccessScore());
  data->setFailLv(0);
  data->setFailScore(0);
}
