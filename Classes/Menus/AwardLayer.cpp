// The seven-day sign-in calendar: a ladder of rewards for consecutive days, one chest a day.
#include "Classes/Menus/AwardLayer.h"

#include <string>

#include "Classes/Common/CommonFunc.h"
#include "Classes/Common/GameScreenRole.h"
#include "Classes/Menus/ResultCommon.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/User/LumoDataMgr.h"
#include "Classes/User/LumoStats.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/sprite.h"

#include "Classes/Menus/CenterLayer.h"

namespace {

constexpr int kGameScreenTag = lumo_scene::kGameScreenTag;
constexpr int kUsageSignIn = 3;
constexpr int kDays = 7;
const char* const kStamp = "ui_cat/lingfquguo.png";
constexpr float kStampScale = 0.6f;
const char* const kCloseKey = "AwardLayer.close";

// Where day c of the week stands on the panel: four days on the upper row, three on the lower.
eng::Vec2 dayPosition(int c) {
  if (c < 4) return {static_cast<float>((c + 1) * 700 / 5 - 65), 440.f};
  return {static_cast<float>((c - 3) * 700 / 4 - 65), 240.f};
}

void addStamp(eng::Node* panel, eng::Vec2 at) {
  auto stamp = eng::Sprite::create(kStamp);
  if (!stamp) return;
  stamp->setScale(kStampScale);
  stamp->setPosition(at);
  panel->addChild(std::move(stamp), 1);
}

}  // namespace

bool AwardLayer::init() {
  if (!eng::Layer::init()) return false;
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  const eng::Vec2 centre{vis.width / 2.f, vis.height / 2.f};

  inner = addChild(std::make_unique<eng::Layer>());
  if (auto back = eng::Sprite::create("bank.png")) {
    back->setPosition(centre);
    inner->addChild(std::move(back), 0);
  }
  if (auto p = eng::Sprite::create("ui_cat/ui_gamebdddg.png")) {
    p->setPosition(centre);
    panel = inner->addChild(std::move(p), 1);
  } else {
    // Without the panel picture the calendar still works: its parts stand on a bare node.
    auto p2 = std::make_unique<eng::Node>();
    p2->setContentSize({620.f, 700.f});
    p2->setAnchorPoint({0.5f, 0.5f});
    p2->setPosition(centre);
    panel = inner->addChild(std::move(p2), 1);
  }

  if (auto title = eng::Sprite::create("ui_cat/qiandao.png")) {
    title->setPosition(300.f, 600.f);
    panel->addChild(std::move(title), 1);
  }
  if (auto leaf = eng::Sprite::create("ui_cat/leaf.png")) {
    leaf->setPosition(55.f, 600.f);
    panel->addChild(std::move(leaf));
  }
  if (auto close = eng::MenuItemImage::create("ui_cat/btn_close.png", "ui_cat/btn_close.png",
                                              [this](eng::Button* b) { CloseUI(b); })) {
    close->setPosition(560.f, 600.f);
    auto menu = eng::Menu::create();
    menu->setPosition(0.f, 0.f);
    menu->addChild(std::move(close));
    panel->addChild(std::move(menu));
  }

  LumoDataMgr* data = getLumoDataMgr();
  eng::CalendarTime now;
  GenCurTimer(now);
  const int today = now.yday;
  const int last = data->GetDayAwawd();
  streakIndex = 0;
  canSign = true;
  if (today == last + 1) {
    streakIndex = data->GetDayAwawd1() + 1;
  } else if (today == last) {
    streakIndex = data->GetDayAwawd1();
    canSign = false;
  } else {
    streakIndex = 0;  // a missed day starts the ladder again
  }
  if (streakIndex > 6) streakIndex = 0;  // the week after the seventh reward
  signDay = today;

  for (int c = 0; c < kDays; ++c) {
    const eng::Vec2 at = dayPosition(c);
    const std::string picture = "ui_cat/b" + std::to_string(c + 1) + ".png";
    if (auto day = eng::Sprite::create(picture)) {
      day->setPosition(at);
      panel->addChild(std::move(day), 1);
    }
    if (c == streakIndex && canSign) {
      if (auto box = eng::MenuItemImage::create("ui_cat/sd.png", "ui_cat/sd.png",
                                                [this](eng::Button* b) { onChestClicked(b); })) {
        // Once opened the chest stays, disabled, over the stamp put on its day: its disabled picture is
        // only a rim, so the stamp shows.
        box->loadTextures("ui_cat/sd.png", "ui_cat/sd.png", "ui_cat/sd_open.png");
        box->setPosition(at.x - 3.f, at.y + 10.f);
        auto menu = eng::Menu::create();
        menu->setPosition(0.f, 0.f);
        chest = menu->add(std::move(box));
        panel->addChild(std::move(menu), 2);
      }
    } else if (c < streakIndex || (c == streakIndex && !canSign)) {
      addStamp(panel, at);
    }
  }

  if (CenterLayer* menu = lumo_results::liveMainMenu()) menu->SwitchControl(false);
  return true;
}

void AwardLayer::onChestClicked(eng::Node* item) {
  auto* box = dynamic_cast<eng::Button*>(item);
  if (box) {
    if (!box->isEnabled()) return;
    box->setEnabled(false);
  }
  LumoDataMgr* data = getLumoDataMgr();
  // The day is checked again: another calendar may have collected this day's reward since this one was
  // built, and a day pays once.
  if (data->GetDayAwawd() == signDay) {
    CloseUI(nullptr);
    return;
  }
  // The day, its step of the ladder and its coins are kept together: a kill between them would lose
  // the day's reward.
  const eng::SettingsGroup keep(eng::settings());
  data->SetDayAwawd(signDay);
  data->SetDayAwawd1(streakIndex);
  const eng::CalendarTime today = eng::wallClock().localTime();
  lumo_stats::signedIn(today.year, today.yday);
  if (item && panel) {
    // The chest stands in a menu at the panel's origin, so its position is a panel position.
    addStamp(panel, item->getPosition());
  }
  data->setCurMoney(data->getCurMoney() + kLadder[streakIndex]);
  freshLayer();
  scheduleOnce(kCloseKey, [this](float) { CloseUI(nullptr); }, kCloseDelay);
  GB_ReportUsage(kUsageSignIn);
}

void AwardLayer::freshLayer() {
  if (CenterLayer* menu = lumo_results::liveMainMenu()) menu->Update();
  if (auto* screen = dynamic_cast<LumoGameScreen*>(lumo_results::liveSceneChild(kGameScreenTag))) {
    screen->ShowCoin(getLumoDataMgr()->getCurMoney());
    screen->ShowPropCounts();
  }
}

void AwardLayer::CloseUI(eng::Node*) {
  unschedule(kCloseKey);
  if (CenterLayer* menu = lumo_results::liveMainMenu()) {
    menu->ReleaseControl(this);
    menu->ShowCoin();
  }
  removeFromParent();
}
