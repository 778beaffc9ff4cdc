// The free-coin gift: one "get" button grants the coins; a coin then flies to the menu's balance.
#include "Classes/Menus/DailyAwardLayer.h"

#include <vector>

#include "Classes/Common/Twinkles.h"
#include "Classes/Menus/ResultCommon.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/sprite.h"

#include "Classes/Menus/CenterLayer.h"

namespace {

constexpr int kTwinkleTag = 6001;  // the dialog's own decoration, replaced on every entry
constexpr int kTwinkleZ = 100;
constexpr int kCoinZ = 10;
const eng::Vec2 kCoinStart{360.f, 810.f};
const eng::Vec2 kCoinEnd{640.f, 1194.f};  // the menu's coin balance
constexpr float kCoinFlight = 0.5f;
constexpr float kCoinEndScale = 0.5f;

}  // namespace

bool DailyAwardLayer::init() {
  if (!LumoBaseLayer::init()) return false;
  root = addCentredLayout("res/DailyAward.csb");
  if (root) getButton = bindButton(root, "get", &DailyAwardLayer::OnGetAward);
  return true;
}

void DailyAwardLayer::onEnter() {
  LumoBaseLayer::onEnter();
  // The same trio and loops as the menu's corner, gathered on the dialog's coin.
  // A second entry must not pile a second trio on the first.
  while (eng::Node* old = getChildByTag(kTwinkleTag)) old->removeFromParent();
  AddTwinkles(this, {{{440, 670}, {420, 665}, {435, 650}}}, kTwinkleZ, kTwinkleTag);
}

void DailyAwardLayer::SwitchControl(bool on) {
  enableButtons({getButton}, on);
}

void DailyAwardLayer::OnGetAward(eng::Node*) {
  LumoDataMgr* data = getLumoDataMgr();
  // The day's marker and the coins are kept together: a kill between them would lose the day's gift.
  const eng::SettingsGroup keep(eng::settings());
  // One gift a day, however many got on screen.
  const bool alreadyTaken = data->IsShowDaily();
  data->SetShowDaily(true);
  if (outLayer_) outLayer_->ReleaseControl(this);

  // The coins are granted now, with the day's marker: a game started or the app ended before the coin
  // lands must not lose them.
  CenterLayer* menu = lumo_results::liveMainMenu();
  if (menu && !alreadyTaken) {
    menu->GrantFreeCoins();
  } else if (!alreadyTaken) {
    data->setCurMoney(data->getCurMoney() + kCoinGift);
  }
  // The coin belongs to the menu and keeps flying after this dialog has gone.
  if (menu) {
    if (auto coin = eng::Sprite::create("ui_cat/icon_coin_1.png")) {
      coin->setPosition(kCoinStart);
      coin->runAction(eng::act::sequence(
          eng::act::spawn(eng::act::moveTo(kCoinFlight, kCoinEnd), eng::act::scaleTo(kCoinFlight, kCoinEndScale)),
          eng::act::callFuncN([menu](eng::Node* n) { menu->AddFreeCoinCallback(n); })));
      menu->addChild(std::move(coin), kCoinZ);
    }
  }
  outLayer_ = nullptr;
  removeFromParent();
}
