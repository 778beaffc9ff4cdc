// The lucky wheel: one free spin a calendar day, a weighted draw of eight sectors, the prize when the disk
// stops.
#include "Classes/Menus/RouletteLayer.h"

#include <cstdlib>

#include "Classes/Common/CommonFunc.h"
#include "Classes/Common/LumoBaseLayer.h"
#include "Classes/Common/SceneRoles.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/Menus/ResultCommon.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

#include "Classes/Menus/CenterLayer.h"

namespace {

constexpr int kTimerLayerTag = lumo_scene::kTimerLayerTag;
constexpr int kUsageSpin = 4;
constexpr int kUsageFirstSpin = 28;
const char* const kFirstRunKey = "FirstRunRouletter";

// Columns are coins, hammers, resets, brushes and message text, so row 1 grants 100 coins and 10
// of each prop. The row index is also the sector that doRouletter multiplies by 45 degrees:
// reordering rows changes which prize goes with which stop of the disk.
const _tagRoulettePrize kPrizes[RouletteLayer::kSectors] = {
    {10, 0, 0, 0, 184},   {100, 10, 10, 10, 185}, {200, 0, 0, 0, 186}, {50, 5, 5, 5, 187},
    {50, 0, 0, 0, 188},   {0, 0, 20, 0, 189},     {0, 0, 0, 20, 190},  {0, 20, 0, 0, 191},
};

// The day within the year, without the year. It falls back at New Year, which is why
// runRouletteLayer also handles a stored day later than today.
int today() {
  eng::CalendarTime now;
  GenCurTimer(now);
  return now.yday;
}

std::string text(int id) { return getGameStringData()->GetData(id); }

// A looping animation at `at` under `parent`. Its frames come from an atlas that the loading screen may not
// have brought in yet, so the callers make sure of the atlas first.
void addLoopingLayout(eng::Node* parent, const char* file, eng::Vec2 at, int z) {
  eng::NodePtr node = lumo_results::loopingLayout(file);
  if (!node) return;
  node->setPosition(at);
  parent->addChild(std::move(node), z);
}

}  // namespace

RouletteLayer::RouletteLayer(bool /*option*/) {}

// An index outside 0 to 7 falls back to sector 0, the 10 coins, so the table is never read out of
// bounds.
const _tagRoulettePrize& RouletteLayer::Prize(int sector) {
  if (sector < 0 || sector >= kSectors) sector = 0;
  return kPrizes[sector];
}

// Starts from an even 1 in 8 per sector. Sectors 1 to 3 keep about 3.75% each and pass the rest to
// sector 0, which ends near 38.75%; sectors 4 to 7 stay at 12.5%. The jitter number is drawn even
// when the pointer is null, so the generator advances alike either way.
int RouletteLayer::DrawSector(int* jitter) {
  const long a = lrand48();
  const long b = lrand48();
  int s = static_cast<int>(a % kSectors);
  if (jitter) *jitter = static_cast<int>(b % 45);
  // The three big prizes survive a second draw only three times in ten.
  if (s >= 1 && s <= 3) {
    // lrand48 yields 0 to 2^31 - 1, so the division scales it to about 0 to 1. A value of 0.8
    // gives 80 and keeps the sector; 0.5 gives 50 and drops it to 0.
    const float u = static_cast<float>(lrand48()) / 2147483648.0f;
    if (!(u * 100.f > 70.f)) s = 0;
  }
  return s;
}

bool RouletteLayer::init() {
  if (!eng::Layer::init()) return false;
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  const float w = vis.width, h = vis.height;

  auto layer = std::make_unique<eng::Layer>();
  // The layer owns this node and the node owns the pictures and buttons; the members are plain
  // pointers into that tree.
  inner = addChild(std::move(layer), 1, kInnerTag);

  // Returns null when the picture cannot be created, so disk may stay null; doRouletter handles
  // that case.
  auto sprite = [this](const char* file, eng::Vec2 at, int z) -> eng::Sprite* {
    auto s = eng::Sprite::create(file);
    if (!s) return nullptr;
    s->setPosition(at);
    return inner->add(std::move(s), z);
  };
  sprite("ui_cat/back_1.png", {w / 2.f, h / 2.f}, 0);
  disk = sprite("ui_cat/luopan.png", {w / 2.f, h / 2.f + 50.f}, 2);
  if (eng::Sprite* chain = sprite("ui_cat/lian.png", {w / 2.f, 1280.f}, 5)) chain->setAnchorPoint({0.5f, 1.f});
  if (eng::Sprite* ornament = sprite("ui_cat/xzhaodd.png", {450.f, 270.f}, 3)) ornament->setScale(1.1f);
  lumo_results::ensureAtlas("diaopai.plist");
  addLoopingLayout(inner, "res/diaopai.csb", {w / 2.f + 130.f, 1170.f}, 0);
  sprite("ui_cat/zhizheng.png", {w / 2.f, 1000.f}, 3);

  auto menu = eng::Menu::create();
  menu->setPosition(0.f, 0.f);
  if (auto spin = eng::MenuItemImage::create("ui_cat/anniu.png", "ui_cat/anniu.png",
                                             [this](eng::Button* b) { runRouletteLayer(b); })) {
    spin->setPosition(w / 2.f - 5.f, h / 2.f + 50.f);
    spinButton = menu->add(std::move(spin));
  }
  if (auto close = eng::MenuItemImage::create("ui_cat/btn_close.png", "ui_cat/btn_close.png",
                                              [this](eng::Button* b) { closeRouletteUI(b); })) {
    close->setPosition(690.f, 1170.f);
    closeButton = menu->add(std::move(close));
  }
  inner->addChild(std::move(menu), 3);

  lumo_results::ensureAtlas("happy111.plist");
  addLoopingLayout(inner, "res/bearhappy.csb", {95.f, 260.f}, 10);

  auto label = eng::Label::createWithSystemFont(text(kTextReady), "Arial", 25);
  label->setAlignment(eng::TextAlign::Center);
  label->setAnchorPoint({1.f, 0.f});
  label->setPosition(720.f, 0.f);
  statusLabel = inner->add(std::move(label), 10);

  // The menu beneath is switched off while the wheel is open; closeRouletteUI calls its
  // ReleaseControl on the way out.
  if (CenterLayer* m = lumo_results::liveMainMenu()) m->SwitchControl(false);
  // Must follow the creation of the label and the spin button, since it changes both.
  initButton();
  return true;
}

// Acts only when the stored day equals today. A stored day later than today leaves the button
// usable, so that a press can reach the branch that resets the date.
void RouletteLayer::initButton() {
  if (today() != getLumoDataMgr()->getLastRouletterDay()) return;
  if (statusLabel) statusLabel->setString(text(kTextUsed));
  if (spinButton) {
    spinButton->setVisible(false);
    spinButton->setEnabled(false);
  }
}

void RouletteLayer::buttonSwtich(bool on) {
  if (spinButton) spinButton->setEnabled(on);
  if (closeButton) closeButton->setEnabled(on);
}

// The press is reported before the day is compared, so it counts even when no spin follows. If
// today equals the stored day, nothing else happens.
void RouletteLayer::runRouletteLayer(eng::Node*) {
  GB_ReportUsage(kUsageSpin);
  LumoDataMgr* data = getLumoDataMgr();
  const int t = today();
  const int last = data->getLastRouletterDay();
  if (t > last) {
    doRouletter();
    // The day is used up as the spin starts, while the prize is granted only when the disk stops.
    data->setLastRouletterDay(t);
    eng::SettingsStore& store = eng::settings();
    // The flag is kept in the settings, so this second report is sent for the first spin only, not
    // once per run.
    if (!store.getBool(kFirstRunKey, false)) {
      GB_ReportUsage(kUsageFirstSpin);
      store.setBool(kFirstRunKey, true);
    }
  } else if (t < last) {
    // The date went back (New Year): no spin, but tomorrow is a new day again.
    data->setLastRouletterDay(t);
  }
}

void RouletteLayer::doRouletter() {
  // Both buttons stay off for the whole turn: a second press cannot start another draw, and the
  // wheel cannot be closed before endRollLottery has paid out.
  buttonSwtich(false);
  getLumoDataMgr()->SetFirstDayAwawd(1);
  // Seeding has to come before DrawSector, which reads the same generator. That generator is
  // shared by the process, so other lrand48 callers continue from this seed too.
  srand48(static_cast<long>(eng::wallClock().epochSeconds()));
  int jitter = 0;
  const int sector = DrawSector(&jitter);
  // With no disk there is nothing to run the action on, so the prize is given at once and the
  // buttons come back.
  if (!disk) {
    endRollLottery(nullptr, sector);
    return;
  }
  // The result is fixed before the disk moves. Sector 3 with jitter 10 gives 135 + 1800 + 10 =
  // 1945 degrees, five full turns and 145 more. Jitter stays at 44 or less, so the stop remains
  // within the sector's 45 degrees.
  const float turn = static_cast<float>(sector) * kSectorDegrees + kFullTurns + static_cast<float>(jitter);
  // The disk first returns to angle 0 because rotateBy is relative: any rotation left over would
  // shift the stop away from the drawn sector. With the settling delay, the callback comes after
  // about 8.6 seconds.
  disk->runAction(eng::act::sequence(
      eng::act::rotateTo(static_cast<float>(kResetTime), 0.f),
      eng::act::easeExponentialInOut(eng::act::rotateBy(static_cast<float>(kSpinTime), turn)),
      eng::act::delay(static_cast<float>(kSettleTime)),
      eng::act::callFuncN([this, sector](eng::Node* n) { endRollLottery(n, sector); })));
}

void RouletteLayer::endRollLottery(eng::Node*, int sector) {
  // Switches both buttons on, so it must run before the spin button is disabled below; only the
  // close button stays usable.
  buttonSwtich(true);
  if (statusLabel) statusLabel->setString(text(kTextUsed));
  if (spinButton) {
    spinButton->setVisible(false);
    spinButton->setEnabled(false);
  }

  const _tagRoulettePrize& prize = Prize(sector);
  LumoDataMgr* data = getLumoDataMgr();
  {
    const eng::SettingsGroup keep(eng::settings());  // a prize of several kinds is kept whole
    // Zero amounts are skipped, so sector 7 writes nothing but 20 more hammers.
    if (prize.coins) data->setCurMoney(data->getCurMoney() + prize.coins);
    if (prize.hammers) data->setHammerCount(data->getHammerCount() + prize.hammers);
    if (prize.resets) data->setResetCount(data->getResetCount() + prize.resets);
    if (prize.brushes) data->setChangeColorCount(data->getChangeColorCount() + prize.brushes);
  }

  // The prize is already stored here; without a scene or a timer layer only the message is
  // missing.
  if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
    while (eng::Node* old = scene->getChildByTag(kTipTag)) old->removeFromParent();
    if (dynamic_cast<LumoTipOwner*>(lumo_results::liveSceneChild(kTimerLayerTag))) {
      if (auto tip = eng::Sprite::create("ui_cat/icon_popmsg.png")) {
        tip->setPosition(360.f, 640.f);
        tip->setOpacity(0);
        auto words = eng::Label::createWithSystemFont(text(prize.textId), "Arial", 30);
        words->setColor({255, 0, 0});
        words->setAlignment(eng::TextAlign::Left);
        words->setContentSize({350.f, 120.f});
        words->setPosition(400.f, 80.f);
        // The same timing as the tip's own fades, 0.7 + 1 + 0.7 seconds, so words and picture go
        // together.
        words->runAction(eng::act::sequence(eng::act::fadeIn(0.7f), eng::act::delay(1.f), eng::act::fadeOut(0.7f)));
        tip->addChild(std::move(words));
        // The timer layer outlives every dialog, so it owns the message's last step.
        tip->runAction(eng::act::sequence(eng::act::fadeIn(0.7f), eng::act::delay(1.f), eng::act::fadeOut(0.7f),
                                          eng::act::callFuncN([](eng::Node* n) {
                                            // Looked up again when the fades end, as the layer may
                                            // have gone in those 2.4 seconds. The callback
                                            // captures nothing, so it also works after the wheel
                                            // has closed.
                                            eng::Node* owner = lumo_results::liveSceneChild(kTimerLayerTag);
                                            if (auto* timer = dynamic_cast<LumoTipOwner*>(owner))
                                              timer->CloseTipMsg(n);
                                            else
                                              n->removeFromParent();
                                          })));
        // Added to the scene rather than to the wheel, so closing the wheel does not take the
        // message away.
        scene->addChild(std::move(tip), kTipZ, kTipTag);
      }
    }
  }
  // Comes after the counts are stored, so the menu's update follows the grant.
  FreshLayers();
}

void RouletteLayer::FreshLayers() {
  if (CenterLayer* m = lumo_results::liveMainMenu()) m->Update();
}

// The menu is dealt with first and the removal comes last, since the layer may be destroyed by it.
// Without a live menu the wheel just goes.
void RouletteLayer::closeRouletteUI(eng::Node*) {
  if (CenterLayer* m = lumo_results::liveMainMenu()) {
    m->ReleaseControl(this);
    m->ShowCoin();
  }
  removeFromParent();
}
