// The main menu: building, entering, the bear intro, the settings fan, sound, starting and continuing
// games and the daily sequence.
#include "Classes/Menus/CenterLayer.h"

#include <string>
#include <vector>

#include "Classes/Common/GameScreenRole.h"
#include "Classes/Common/HudText.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/Common/Motion.h"
#include "Classes/Menus/HelpLayer.h"
#include "Classes/Menus/StatsLayer.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/Common/Twinkles.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

#include "Classes/Menus/IfContinue.h"
#include "Classes/Menus/DailyAwardLayer.h"
#include "Classes/Menus/AwardLayer.h"
#include "Classes/Menus/RouletteLayer.h"

namespace {

const char* const kPopGiftKey = "CenterLayer.PopGiftHandle";
const char* const kSignLayerKey = "CenterLayer.showSignLayer";
const char* const kClick = "sounds/click.mp3";
const char* const kClickPop = "sounds/e_clickpop.mp3";
const char* const kMenuMusic = "sounds/enter_game.mp3";
constexpr int kUserIdTextId = 170;

// Tags of the menu's repeating actions, so that a second entry replaces them instead of stacking.
constexpr int kWobbleTag = 7101;
constexpr int kPulseTag = 7102;
constexpr int kBobTag = 7103;

// One wobble step: scale factors of the rest scale and the step's time.
struct WobbleStep {
  float t, fx, fy;
};
constexpr WobbleStep kWobble[5] = {
    {0.5f, 1.06f, 0.94f}, {0.3f, 0.97f, 1.03f}, {0.1f, 1.f, 1.f}, {0.2f, 1.04f, 0.97f}, {0.2f, 0.98f, 1.015f},
};

eng::Scene* runningScene() { return eng::Director::instance().getRunningScene(); }

// Opens a dialog over the menu, whose buttons stay off until the dialog gives them back.
template <class Dialog>
void openOver(CenterLayer& menu, eng::Scene& scene, int z, int tag) {
  auto dialog = eng::make<Dialog>();
  if (!dialog) return;
  scene.add(std::move(dialog), z, tag)->SetOutLayer(&menu);
  menu.SwitchControl(false);
}

void setVolumes(float v) {
  eng::audio().setMusicVolume(v);
  eng::audio().setEffectsVolume(v);
}

bool platformIsYLF() {
  if (GB_SDK_Interface* sdk = GB_SDK_Interface::Instance()) return sdk->isYLF();
  return eng::bridge().isYLF().value_or(false);
}

bool savedBoardPresent() {
  std::string stars;
  getLumoDataMgr()->getCurStars(stars);
  return !stars.empty();
}

void showAndFadeIn(eng::Node* n) {
  if (!n) return;
  n->setVisible(true);
  n->runAction(eng::act::fadeIn(0.3f));
}

// The motion switch shows the wave while motion is full and the flat line while it is reduced.
void showMotionState(eng::Button* b) {
  if (b) b->loadTextures(ReducedMotion() ? "ui_cat/btn_motion_off.png" : "ui_cat/btn_motion_on.png");
}

void hideAndFadeOut(eng::Node* n) {
  if (!n) return;
  n->setVisible(false);
  n->runAction(eng::act::fadeOut(0.3f));
}

}  // namespace

CenterLayer::CenterLayer() = default;

CenterLayer::CenterLayer(bool buildMenu) : buildMenu_(buildMenu) {}

CenterLayer::~CenterLayer() = default;

bool CenterLayer::init() {
  if (!LumoBaseLayer::init()) return false;
  if (buildMenu_) InitUI();
  return true;
}

void CenterLayer::InitUI() {
  eng::KeyListener keys;
  keys.onReleased = [this](eng::KeyCode k) { onKeyReleased(k); };
  eng::Director::instance().input().addKeyListener(this, std::move(keys));

  root = addCentredLayout("res/ttxzm.csb", 0.f, 1);
  if (root) {
    classicButton = bindButton(root, "jingdianmoshi", &CenterLayer::OnStartGame);
    timeButton = bindButton(root, "shijianmoshi", &CenterLayer::OnTimeGame);
    awardButton = bindButton(root, "tool_item_4", &CenterLayer::select_award);
    rotateButton = bindButton(root, "tool_item_3", &CenterLayer::select_rotate);
    setButton = bindButton(root, "set", &CenterLayer::OnSet);
    helpButton = bindButton(root, "btn_help1", &CenterLayer::OnHelp);
    soundOnButton = bindButton(root, "btn_help2", &CenterLayer::OnMusic);
    soundOffButton = bindButton(root, "btn_help3", &CenterLayer::OnMusic);
    moreButton = bindButton(root, "more", &CenterLayer::MoreCallback);
    aboutButton = root->findAs<eng::Button>("about");  // kept hidden; its tap does nothing
    statsButton = bindButton(root, "stats", &CenterLayer::OnStats);
    motionButton = bindButton(root, "motion", &CenterLayer::OnMotion);
    showMotionState(motionButton);
    bear = bindButton(root, "center_bear", &CenterLayer::removeBear);
    bearStar = bear ? bear->findByName("star") : nullptr;
    startTitle = root->findByName("start_title");
    coinText = root->findAs<eng::TextBMFont>("shuzhi");
    bestText = root->findAs<eng::TextBMFont>("zuigaofen");
    bestCaption = root->findAs<eng::Text>("best_caption");
    moreCaption = root->findByName("more_caption");
    balloons[0] = root->findByName("qiqiu_1");
    balloons[1] = root->findByName("qiqiu_2");
    bubbles[0] = root->findByName("paopao_1");
    bubbles[1] = root->findByName("paopao_2");
    vine = root->findByName("tengwan");
    smallBears[0] = root->findByName("xiaoxiong1");
    smallBears[1] = root->findByName("xiaoxiong2");
    glows[0] = root->findByName("xingguang_1");
    glows[1] = root->findByName("xingguang_2");
    userIdText = root->findAs<eng::Text>("UserId");
    servers[0] = root->findByName("Server1");
    servers[1] = root->findByName("Server2");

    using namespace eng::act;
    // With reduced motion the menu's decorations stay still.
    const bool still = ReducedMotion();
    if (balloons[0] && !still) {
      balloons[0]->runAction(repeatForever(sequence(rotateBy(1.f, 5.f), rotateBy(2.f, -10.f), rotateBy(1.f, 5.f))));
    }
    if (balloons[1] && !still) {
      balloons[1]->runAction(repeatForever(sequence(rotateBy(1.f, -5.f), rotateBy(2.f, 10.f), rotateBy(1.f, -5.f))));
    }
    for (eng::Node* b : bubbles) {
      if (!b || still) continue;
      b->runAction(repeatForever(sequence(scaleTo(1.5f, 1.05f, 0.95f), scaleTo(0.3f, 0.9f, 1.1f), scaleTo(0.3f, 1.f, 1.f),
                                          scaleTo(0.3f, 0.95f, 1.05f))));
    }
    for (int i = 0; i < 2; ++i) {
      if (!smallBears[i] || still) continue;
      const float dx = i == 0 ? 150.f : -150.f;
      smallBears[i]->runAction(repeatForever(
          sequence(delay(2.f), moveBy(0.1f, {dx, 0.f}), delay(2.f), moveBy(0.1f, {-dx, 0.f}), delay(3.f))));
    }
    for (eng::Node* g : glows) {
      if (g && !still) g->runAction(repeatForever(sequence(scaleTo(1.5f, 1.5f), scaleTo(1.5f, 1.f))));
    }
  }
  loadUI();
}

void CenterLayer::loadUI() {
  AddTwinkles(this, {{{660, 1230}, {640, 1225}, {655, 1210}}}, 100);
}

void CenterLayer::onEnter() {
  LumoBaseLayer::onEnter();
  if (!buildMenu_) return;
  // A pause dialog opened in the last moments of a game (a pause request while the fail dialog slides
  // out) has no game to pause once the menu is up.
  if (eng::Scene* scene = runningScene()) scene->removeChildByTag(kPauseTag);
  LumoDataMgr* data = getLumoDataMgr();

  ClearUserInfo();
  SetUserId(getGameStringData()->GetData(kUserIdTextId) + data->getUserId());
  hideButton();
  scheduleOnce(kPopGiftKey, [this](float dt) { PopGiftHandle(dt); }, 1.0);

  eng::audio().stopMusic(true);
  eng::audio().playMusic(kMenuMusic, true);

  SetLabelNumber(bestText, data->getHistoryScore());
  SetLabelNumber(coinText, data->getCurMoney());

  if (!ReducedMotion()) startWobbles();
  Update();

  setVolumes(data->getBackgroundMusic() != 0 ? 1.f : 0.f);
}

bool CenterLayer::onlyOverTheMenu(int tag) {
  return tag == kHelpTag || tag == kStatsTag || tag == kContinueTag || tag == kDailyTag || tag == kExitTag;
}

void CenterLayer::onExit() {
  LumoBaseLayer::onExit();
  eng::Scene* scene = runningScene();
  if (!scene) return;
  // The dialogs that only exist over the menu go with it, as if closed: left over a game screen they would
  // ask about a menu that no longer exists (the exit dialog forgets the menu once "exit" is pressed, and
  // the app may take a moment to end). Not while the whole scene is being taken down. The calendar and the
  // wheel stay: a spin under way still pays.
  if (scene->isRunning()) {
    const std::vector<eng::Node*> children = scene->getChildren();  // copy: removing changes the list
    for (eng::Node* child : children) {
      if (onlyOverTheMenu(child->getTag())) child->removeFromParent();
    }
  }
  // Dialogs and screens that were given this menu as their outer layer must not reach it once it is gone.
  for (eng::Node* child : scene->getChildren()) {
    auto* layer = dynamic_cast<LumoBaseLayer*>(child);
    if (layer && layer->GetOutLayer() == this) layer->SetOutLayer(nullptr);
  }
}

bool CenterLayer::HasOpenDialog(const eng::Node* except) const {
  eng::Scene* scene = runningScene();
  if (!scene) return false;
  for (const eng::Node* child : scene->getChildren()) {
    if (child == except || child->isDoomed()) continue;
    if (onlyOverTheMenu(child->getTag()) || child->getTag() == kAwardTag) return true;
  }
  return false;
}

void CenterLayer::ReleaseControl(const eng::Node* closing) {
  if (!HasOpenDialog(closing)) SwitchControl(true);
}

void CenterLayer::startWobbles() {
  if (!root) return;
  struct Wobbler {
    const char* name;
    float rest;
  };
  static const Wobbler kWobblers[] = {
      {"set", 1.1f}, {"btn_help1", 0.9f}, {"btn_help2", 1.f}, {"btn_help3", 1.f}, {"more", 0.8f}, {"about", 0.8f},
  };
  using namespace eng::act;
  for (const Wobbler& w : kWobblers) {
    eng::Node* n = root->findByName(w.name);
    if (!n) continue;
    std::vector<eng::ActionPtr> seq;
    for (const WobbleStep& s : kWobble) seq.push_back(scaleTo(s.t, w.rest * s.fx, w.rest * s.fy));
    seq.push_back(scaleTo(0.2f, w.rest));
    seq.push_back(delay(1.f));
    n->stopActionByTag(kWobbleTag);
    if (eng::Action* a = n->runAction(repeatForever(sequence(std::move(seq))))) a->setTag(kWobbleTag);
  }
  for (eng::Button* b : {awardButton, rotateButton}) {
    if (!b) continue;
    // Scaling to fixed ends rather than by a factor and back keeps the loop free of drift.
    const float sx = b->getScaleX(), sy = b->getScaleY();
    b->stopActionByTag(kPulseTag);
    eng::Action* a =
        b->runAction(repeatForever(sequence(scaleTo(0.7f, sx * 1.05f, sy * 1.05f), scaleTo(0.7f, sx, sy))));
    if (a) a->setTag(kPulseTag);
  }
}

void CenterLayer::SwitchControl(bool on) {
  enableButtons({setButton, classicButton, timeButton, awardButton, rotateButton, soundOnButton, helpButton,
                 aboutButton, moreButton, statsButton, motionButton},
                on);
  if (soundOffButton && soundOffButton->isVisible()) soundOffButton->setEnabled(on);
}

// --- bear intro -------------------------------------------------------------------------------------

void CenterLayer::hideButton() {
  LumoDataMgr* data = getLumoDataMgr();
  const bool soundOn = data->getBackgroundMusic() == 1;
  if (data->getIsShowBear()) {
    if (bear) bear->setVisible(false);
    if (startTitle) startTitle->setVisible(false);
    if (aboutButton) aboutButton->setVisible(false);
    // The fan shows the icon of the stored sound state, whatever the layout's default.
    if (soundOnButton) soundOnButton->setVisible(soundOn);
    if (soundOffButton) soundOffButton->setVisible(!soundOn);
    return;
  }
  for (eng::Button* b : {classicButton, timeButton}) {
    if (!b) continue;
    b->setScale(0.01f);
    b->setVisible(false);
  }
  for (eng::Node* n : {balloons[0], balloons[1], bubbles[0], bubbles[1], vine}) hideAndFadeOut(n);
  for (eng::Button* b : {rotateButton, awardButton, helpButton, setButton, aboutButton, moreButton, statsButton,
                         motionButton}) {
    hideAndFadeOut(b);
  }
  if (soundOnButton) soundOnButton->setVisible(false);
  if (soundOffButton) soundOffButton->setVisible(false);
  if (eng::Button* shown = soundOn ? soundOnButton : soundOffButton) shown->runAction(eng::act::fadeOut(0.3f));

  using namespace eng::act;
  if (ReducedMotion()) return;  // the intro bear stands still
  if (bear) {
    bear->stopActionByTag(kBobTag);
    if (eng::Action* a = bear->runAction(repeatForever(sequence(moveBy(1.2f, {0.f, 10.f}), moveBy(1.2f, {0.f, -10.f})))))
      a->setTag(kBobTag);
  }
  if (bearStar) {
    bearStar->stopActionByTag(kBobTag);
    if (eng::Action* a = bearStar->runAction(repeatForever(sequence(scaleTo(1.2f, 0.5f), scaleTo(1.2f, 1.f)))))
      a->setTag(kBobTag);
  }
}

void CenterLayer::removeBear(eng::Node*) {
  if (!bear || !bear->isEnabled()) return;
  // One tap is enough: a second one during the shrink must not reveal the menu twice.
  bear->setEnabled(false);
  bear->stopAllActions();
  bear->runAction(eng::act::sequence(eng::act::scaleTo(0.2f, 0.f), eng::act::callFunc([this] {
    LumoDataMgr* data = getLumoDataMgr();
    data->setIsShowBear(true);
    using namespace eng::act;
    for (eng::Button* b : {classicButton, timeButton}) {
      if (!b) continue;
      b->setVisible(true);
      b->runAction(sequence(scaleTo(0.2f, 1.2f), scaleTo(0.1f, 0.9f), scaleTo(0.1f, 1.f)));
    }
    for (eng::Node* n : {balloons[0], balloons[1], vine, bubbles[0], bubbles[1]}) showAndFadeIn(n);
    for (eng::Button* b : {rotateButton, awardButton, helpButton, setButton, moreButton, statsButton, motionButton}) {
      showAndFadeIn(b);
    }
    showAndFadeIn(data->getBackgroundMusic() == 1 ? soundOnButton : soundOffButton);
    if (startTitle) startTitle->runAction(fadeOut(0.3f));
    eng::Button* gone = bear;
    bear = nullptr;
    bearStar = nullptr;
    gone->removeFromParent();
  })));
}

// --- settings fan and other buttons -----------------------------------------------------------------

void CenterLayer::OnSet(eng::Node*) {
  if (!setButton) return;
  using namespace eng::act;
  struct Fan {
    eng::Button* button;
    eng::Vec2 offset;
    float closeTime;
  };
  const Fan fan[] = {
      {soundOnButton, {0.f, 110.f}, 0.2f}, {soundOffButton, {0.f, 110.f}, 0.2f}, {helpButton, {0.f, 220.f}, 0.3f},
      {moreButton, {-110.f, 0.f}, 0.2f},   {aboutButton, {-220.f, 0.f}, 0.3f},
      {motionButton, {-110.f, 110.f}, 0.25f},
  };
  const eng::Vec2 home = setButton->getPosition();
  for (const Fan& f : fan) {
    if (!f.button) continue;
    if (!settingsOpen) {
      f.button->runAction(easeBackOut(moveBy(0.2f, f.offset)));
    } else {
      // Closing goes to the position of "set" itself, so a tap during the opening cannot leave a drift.
      f.button->runAction(easeBackOut(moveTo(f.closeTime, home)));
    }
  }
  // The "more" caption would peek out from under "set" while the fan is closed.
  if (moreCaption) moreCaption->setVisible(!settingsOpen);
  settingsOpen = !settingsOpen;
}

void CenterLayer::OnMusic(eng::Node*) {
  eng::audio().playEffect(kClickPop);
  LumoDataMgr* data = getLumoDataMgr();
  const bool turnOff = data->getBackgroundMusic() != 0;
  data->setBackgroundMusic(turnOff ? 0 : 1);
  if (soundOffButton) soundOffButton->setVisible(turnOff);
  if (soundOnButton) soundOnButton->setVisible(!turnOff);
  setVolumes(turnOff ? 0.f : 1.f);
}

void CenterLayer::OnHelp(eng::Node*) {
  eng::audio().playEffect(kClickPop);
  if (eng::Scene* scene = runningScene()) openOver<HelpLayer>(*this, *scene, kHelpZ, kHelpTag);
}

void CenterLayer::OnStats(eng::Node*) {
  eng::audio().playEffect(kClickPop);
  eng::Scene* scene = runningScene();
  if (scene && !scene->getChildByTag(StatsLayer::kTag)) {
    openOver<StatsLayer>(*this, *scene, StatsLayer::kZOrder, StatsLayer::kTag);
  }
}

void CenterLayer::OnMotion(eng::Node*) {
  eng::audio().playEffect(kClickPop);
  SetReducedMotion(!ReducedMotion());
  showMotionState(motionButton);
}

void CenterLayer::MoreCallback(eng::Node*) {
  if (GB_SDK_Interface* sdk = GB_SDK_Interface::Instance()) {
    sdk->More();
  } else {
    eng::bridge().More();
  }
}

namespace {

// One calendar at a time: a second one would offer the same day's chest again.
bool calendarOpen(eng::Scene* scene) {
  for (const eng::Node* child : scene->getChildren()) {
    if (!child->isDoomed() && dynamic_cast<const AwardLayer*>(child)) return true;
  }
  return false;
}

}  // namespace

void CenterLayer::select_award(eng::Node*) {
  eng::Scene* scene = runningScene();
  if (!scene) return;
  if (!calendarOpen(scene)) {
    if (auto layer = eng::make<AwardLayer>()) scene->add(std::move(layer), kAwardZ, kAwardTag);
  }
  GB_ReportUsage(26);
}

void CenterLayer::select_rotate(eng::Node*) {
  eng::Scene* scene = runningScene();
  if (!scene) return;
  if (auto layer = eng::make<RouletteLayer>()) scene->add(std::move(layer), kAwardZ, kAwardTag);
  GB_ReportUsage(27);
}

void CenterLayer::onKeyReleased(eng::KeyCode key) {
  if (key != eng::KeyCode::Back) return;
  eng::Scene* scene = runningScene();
  if (!scene) return;
  if (auto* timer = dynamic_cast<LumoPauseDispatcher*>(scene->getChildByTag(kTimerLayerTag))) timer->StartPauseBtn();
}

// --- starting and continuing games ------------------------------------------------------------------

void CenterLayer::OnStartGame(eng::Node*) {
  LumoDataMgr::setNowMode(LumoDataMgr::kModeClassic);
  if (!CheckCanResume()) {
    sureStartGame();
    return;
  }
  if (eng::Scene* scene = runningScene()) openOver<IfContinue>(*this, *scene, kContinueZ, kContinueTag);
}

void CenterLayer::OnTimeGame(eng::Node*) {
  LumoDataMgr::setNowMode(LumoDataMgr::kModeTime);
  eng::audio().playEffect(kClick);
  getLumoDataMgr()->setCurEnergyTime(static_cast<int>(eng::wallClock().epochSeconds()));
  sureStartGame();
}

bool CenterLayer::CheckCanResume() {
  LumoDataMgr* data = getLumoDataMgr();
  if (data->getSuccessLv() > 0) return true;
  if (savedBoardPresent()) return true;
  return data->getFailLv() > 0;
}

void CenterLayer::startGameScreenNow(int mode) {
  eng::Scene* scene = runningScene();
  if (!scene) return;
  scene->removeChildByTag(kTag);
  auto screen = lumo_screens::makeGameScreen();
  if (!screen) return;
  LumoGameScreen* game = scene->add(std::move(screen), kGameScreenZ, kGameScreenTag);
  if (mode == LumoDataMgr::kModeClassic) {
    game->StartGame();
  } else if (mode == LumoDataMgr::kModeTime) {
    game->StartTimeGame();
  }
}

void CenterLayer::sureStartGame() {
  eng::audio().playEffect(kClick);
  LumoDataMgr* data = getLumoDataMgr();
  {
    const eng::SettingsGroup keep(eng::settings());  // the records go whole: a continue offers none by half
    data->setCurEnergyTime(static_cast<int>(eng::wallClock().epochSeconds()));
    data->clearData();
    data->setFailScore(0);
    data->setFailLv(0);
    data->setSuccessLv(0);
    data->setSuccessScore(0);
  }
  eng::Scene* scene = runningScene();
  if (!scene) return;
  const int mode = LumoDataMgr::nowMode();
  if (data->getIsLoading()) {
    startGameScreenNow(mode);
    return;
  }
  auto loading = lumo_screens::makeLoadingScreen();
  if (!loading) return;
  scene->add(std::move(loading), kLoadingZ, kLoadingTag);
  data->setIsLoading(true);
  if (mode == LumoDataMgr::kModeTime) SwitchControl(false);
}

void CenterLayer::OnContinue() {
  LumoDataMgr::setNowMode(LumoDataMgr::kModeClassic);
  eng::audio().playEffect(kClick);
  LumoDataMgr* data = getLumoDataMgr();
  if (data->getSuccessLv() > 0) {
    ShowSuccessWnd();
    return;
  }
  if (savedBoardPresent()) {
    eng::Scene* scene = runningScene();
    if (!scene) return;
    if (auto* game = dynamic_cast<LumoGameScreen*>(scene->getChildByTag(kGameScreenTag))) {
      game->setVisible(true);
      game->SwitchControl(true);
      SwitchControl(false);
    } else if (data->getIsLoading()) {
      auto screen = lumo_screens::makeGameScreen();
      if (!screen) return;
      LumoGameScreen* made = scene->add(std::move(screen), kGameScreenZ, kGameScreenTag);
      made->SetOutLayer(this);
      made->OnResume();
      scene->removeChildByTag(kTag);
    } else {
      auto loading = lumo_screens::makeLoadingScreen();
      if (!loading) return;
      scene->add(std::move(loading), kLoadingZ, kLoadingTag);
      data->setIsLoading(true);
      data->setIsContinue(true);
    }
    return;
  }
  if (data->getFailLv() > 0) ShowFailedWnd();
}

namespace {

// The pending result of the classic mode brought back on a game screen (the present one, or a new one
// that replaces the menu).
void showPendingResult(CenterLayer* menu, void (LumoGameScreen::*resume)()) {
  eng::Scene* scene = runningScene();
  if (!scene) return;
  if (auto* game = dynamic_cast<LumoGameScreen*>(scene->getChildByTag(CenterLayer::kGameScreenTag))) {
    game->setVisible(true);
    game->SwitchControl(true);
    menu->SwitchControl(false);
    return;
  }
  auto screen = lumo_screens::makeGameScreen();
  if (!screen) return;
  LumoGameScreen* game = scene->add(std::move(screen), CenterLayer::kGameScreenZ, CenterLayer::kGameScreenTag);
  game->SetOutLayer(menu);
  menu->SwitchControl(false);
  (game->*resume)();
  scene->removeChildByTag(CenterLayer::kTag);
}

}  // namespace

void CenterLayer::ShowSuccessWnd() {
  if (getLumoDataMgr()->getSuccessLv() <= 0) return;
  showPendingResult(this, &LumoGameScreen::OnResumeSuccess);
}

void CenterLayer::ShowFailedWnd() {
  if (getLumoDataMgr()->getFailLv() <= 0) return;
  showPendingResult(this, &LumoGameScreen::OnResumeFailed);
}

// --- coins, best total, user id ---------------------------------------------------------------------

void CenterLayer::Update() {
  SetMoney(getLumoDataMgr()->getCurMoney());
  RefreshHighScore();
}

void CenterLayer::ShowCoin() { SetMoney(getLumoDataMgr()->getCurMoney()); }

void CenterLayer::SetMoney(int coins) { SetLabelNumber(coinText, coins); }

void CenterLayer::RefreshHighScore() {
  SetLabelNumber(bestText, getLumoDataMgr()->getHistoryScore());
  // The best total is the current mode's, so its caption names the mode.
  if (bestCaption) bestCaption->setString(LumoDataMgr::nowMode() == LumoDataMgr::kModeTime ? "Best (Time)" : "Best (Classic)");
}

void CenterLayer::SetUserId(std::string text) {
  if (!platformIsYLF()) {
    if (userIdText) userIdText->setVisible(false);
    for (eng::Node* s : servers) {
      if (s) s->setVisible(false);
    }
    return;
  }
  if (!text.empty() && userIdText) userIdText->setString(text);
}

void CenterLayer::ClearUserInfo() {
  getLumoDataMgr()->setIsContinue(false);
  if (userIdText) userIdText->setString("");
}

// --- daily sequence ---------------------------------------------------------------------------------

bool CenterLayer::signedInToday() const {
  return eng::wallClock().localTime().yday == getLumoDataMgr()->GetDayAwawd();
}

void CenterLayer::scheduleSignIn() {
  scheduleOnce(kSignLayerKey, [this](float dt) { showSignLayer(dt); }, 0.1);
}

void CenterLayer::PopGiftHandle(float) {
  eng::Scene* scene = runningScene();
  if (!scene) return;
  // A game is being loaded: the menu is on its way out, and what opened now would be left over the game.
  // The next menu offers it.
  if (scene->getChildByTag(kLoadingTag)) return;
  if (!getLumoDataMgr()->IsShowDaily()) {
    openOver<DailyAwardLayer>(*this, *scene, kDailyZ, kDailyTag);
    return;
  }
  if (!signedInToday()) scheduleSignIn();
}

void CenterLayer::showSignLayer(float) {
  eng::Scene* scene = runningScene();
  if (!scene || scene->getChildByTag(kLoadingTag)) return;
  if (calendarOpen(scene)) return;
  if (auto layer = eng::make<AwardLayer>()) scene->add(std::move(layer), kSignInZ, kAwardTag);
}

void CenterLayer::GrantFreeCoins() {
  LumoDataMgr* data = getLumoDataMgr();
  data->setCurMoney(data->getCurMoney() + 10);
  ShowCoin();
}

void CenterLayer::AddFreeCoinCallback(eng::Node* coin) {
  // The coins were granted when the gift was taken; the flight is only its picture.
  if (coin) coin->removeFromParent();
  ShowCoin();
  if (!signedInToday()) scheduleSignIn();
}

CenterLayer* ShowMainMenu() {
  eng::Scene* scene = runningScene();
  if (!scene) return nullptr;
  auto menu = eng::make<CenterLayer>();
  if (!menu) return nullptr;
  return scene->add(std::move(menu), 0, CenterLayer::kTag);
}
