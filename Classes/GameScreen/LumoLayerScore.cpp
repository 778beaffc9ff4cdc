// The game screen's score flight: one small label per removed star flies to the head-up display while the
// score text counts up to the new total; a passed level's bonus flies in a larger animation.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Common/HudText.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/bitmap_font.h"
#include "engine/core/director.h"
#include "engine/render/text_rasterizer.h"
#include "engine/ui/label.h"

namespace {

const char* const kFlightKey = "scoreFlight";
const char* const kCountUpKey = "scoreCountUp";
constexpr double kFlightInterval = 0.12;
constexpr double kCountUpInterval = 0.0005;  // in effect once per frame

constexpr const char* kFlightFont = "fonts/lumo_w.fnt";
constexpr const char* kBonusFont = "fonts/dorvimissionfont.fnt";
constexpr const char* kFlightContainerFont = "DPCarved";
constexpr std::size_t kFlightLabelsMade = 24;  // far more than fly at once (one every 0.12 s for 1 s)

std::unique_ptr<eng::Label> numberLabel(const char* fnt, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  auto label = eng::Label::createWithBMFont(fnt, buf);
  // A missing font still shows the number.
  if (!label) label = eng::Label::createWithSystemFont(buf, "", 24);
  return label;
}

// A flying label: a container in the font "DPCarved" holding the number as its child.
std::unique_ptr<eng::Label> flightLabel(int score) {
  auto container = eng::Label::createWithSystemFont("", kFlightContainerFont, 24);
  container->setAlignment(eng::TextAlign::Center);
  container->add(numberLabel(kFlightFont, score), 1);
  return container;
}

}  // namespace

void LumoLayer::ReadScoreAhead() {
  for (const char* font : {kFlightFont, kBonusFont}) eng::loadBitmapFontInBackground(font);
  eng::prepareFontInBackground(kFlightContainerFont, 24, "");
}

namespace {

float widthFactor() { return eng::Director::instance().getVisibleSize().width / 320.f; }

}  // namespace

void LumoLayer::makeFlightLabels() {
  for (std::size_t i = 0; i < kFlightLabelsMade; ++i) flightLabels.give(flightLabel(0));
  bonusLabel = numberLabel(kBonusFont, 0);
}

std::unique_ptr<eng::Label> LumoLayer::takeFlightLabel(int score) {
  std::unique_ptr<eng::Label> container = flightLabels.take();
  if (!container) return flightLabel(score);
  // As flightLabel(score) makes one: the last flight faded it out.
  container->setOpacity(255);
  for (eng::Node* n : container->getChildren()) SetLabelNumber(dynamic_cast<eng::Label*>(n), score);
  return container;
}

void LumoLayer::MoveScore(std::span<const _tagStarPos> positions, std::span<const int> scores) {
  if (scores.empty()) return;
  const std::size_t n = std::min(positions.size(), scores.size());
  for (std::size_t i = 0; i < n; ++i) scoreFlights.push_back({positions[i].row, positions[i].col, scores[i]});
  _StartMoveScoreSchedule();
  schedule(kCountUpKey, [this](float dt) { RefreshScore(dt); }, kCountUpInterval);
}

void LumoLayer::StartPassBonusFlight() {
  if (scoreFlights.empty()) _StartMoveScoreSchedule();
}

void LumoLayer::_StartMoveScoreSchedule() {
  schedule(kFlightKey, [this](float dt) { _MoveScore(dt); }, kFlightInterval);
}

void LumoLayer::_MoveScore(float) {
  if (scoreFlights.empty()) {
    unschedule(kFlightKey);
    auto* passed = board ? dynamic_cast<GamePassLevelState*>(board->GetCurState()) : nullptr;
    if (passed && passed->scoreAnimationDue) MoveScoreAnimationWhenPassGameLv();
    return;
  }
  const _tagScoreMoveInfo info = scoreFlights.front();
  scoreFlights.pop_front();

  // The label starts 180 units below the star's cell centre (the board begins at y = 180).
  std::unique_ptr<eng::Label> container = takeFlightLabel(info.score);
  const rules::Point cell = rules::cellCentre(info.row, info.col);
  container->setPosition(cell.x, cell.y - static_cast<float>(rules::kBoardBottom));

  const float f = widthFactor();
  constexpr float kCell = static_cast<float>(rules::kCellSize);
  const eng::Vec2 by{f + 172.f - info.col * kCell, 330.f * f + 156.f - info.row * kCell};
  container->runAction(eng::act::spawn(
      eng::act::moveBy(0.5f, by),
      eng::act::sequence(eng::act::fadeOut(1.f),
                         eng::act::callFuncN([this](eng::Node* n) { callbackN(n); }))));
  add(std::move(container), 0);
}

void LumoLayer::callbackN(eng::Node* node) {
  // A flying label has arrived: it waits for the next flight.
  flightLabels.retire(node);
}

void LumoLayer::settleScoreFlight() {
  scoreFlights.clear();
  unschedule(kFlightKey);
  unschedule(kCountUpKey);
  shownScore = getLumoDataMgr()->getCurScore();
  SetLabelNumber(scoreText, shownScore);
}

void LumoLayer::RefreshScore(float) {
  const int target = getLumoDataMgr()->getCurScore();
  int s = shownScore;
  if (s < target) {
    // Big gaps close fast, the last points one by one; no step passes the total.
    if (s < target - 500) {
      s += 30;
    } else if (s < target - 300) {
      s += 10;
    } else if (s < target - 50) {
      s += 2;
    } else {
      s += 1;
    }
    shownScore = s;
  } else {
    unschedule(kCountUpKey);
  }
  SetLabelNumber(scoreText, s);
}

void LumoLayer::MoveScoreAnimationWhenPassGameLv() {
  schedule(kCountUpKey, [this](float dt) { RefreshScore(dt); }, kCountUpInterval);

  std::unique_ptr<eng::Label> label = std::move(bonusLabel);
  if (label) {
    SetLabelNumber(label.get(), passBonus);
  } else {
    label = numberLabel(kBonusFont, passBonus);
  }
  label->setPosition(360.f, 540.f);
  label->setVisible(passBonus >= 1);
  eng::Node* shown = add(std::move(label), 100, 0);

  auto done = eng::act::callFuncN([this](eng::Node* n) { MoveScoreAnimationWhenPassGameLvCallback(n); });
  if (passBonus < 1) {
    shown->runAction(std::move(done));
    return;
  }
  eng::Director& d = eng::Director::instance();
  const float f = widthFactor();
  const float rise = 437.f * f + 36.f - d.getVisibleOrigin().y - d.getVisibleSize().height / 3.f - 70.f;
  shown->runAction(eng::act::sequence(
      eng::act::scaleTo(0.2f, 2.f), eng::act::blink(1.f, 5), eng::act::scaleTo(0.2f, 2.f),
      eng::act::spawn(eng::act::moveBy(0.5f, {-100.f, rise}), eng::act::scaleBy(0.5f, 0.5f)),
      eng::act::fadeOut(1.f), std::move(done)));
}

void LumoLayer::MoveScoreAnimationWhenPassGameLvCallback(eng::Node* label) {
  if (label) label->removeFromParent();
  StartWaitPassLv();
}
