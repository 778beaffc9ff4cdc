// The game screen: building, entering, input routing, the board's timers, display events and the HUD.
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/Common/HudText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/Common/KeyNav.h"
#include "Classes/Common/LevelClock.h"
#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Common/Motion.h"
#include "Classes/GameScreen/LumoHint.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "Classes/Menus/AwardScoreLayer.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/Common/Twinkles.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/bitmap_font.h"
#include "engine/assets/layout.h"
#include "engine/assets/plist.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace {

const char* const kRemovalStepKey = "removalStep";
const char* const kControlKey = "controlReenable";
const char* const kTimeOverKey = "timeOver";
constexpr std::size_t kChildrenRoom = 512;
constexpr std::size_t kActionsRoom = 200;  // of each kind: a board of stars moving in, or blinking out

void setNumber(eng::Label* label, int value) { SetLabelNumber(label, value); }

// A loaded animation node with its looping or paused timeline.
eng::Node* addAnimation(eng::Node* parent, const char* file, eng::Vec2 pos, int z, bool visible) {
  eng::NodePtr node = eng::loadLayout(file);
  if (!node) return nullptr;
  node->setPosition(pos);
  node->setVisible(visible);
  return parent->addChild(std::move(node), z);
}

// The atlas of the screen's effects, added when the screen enters.
constexpr const char* kEffectsAtlas = "Action2.plist";
// The fonts of the level's passed texts.
constexpr const char* kPassFonts[2] = {"fonts/lumo_w.fnt", "fonts/dorvifont_18.fnt"};

}  // namespace

void LumoLayer::ReadAhead() {
  if (!eng::SpriteFrameCache::instance().isPlistLoaded(kEffectsAtlas)) eng::plist::parseFileInBackground(kEffectsAtlas);
  for (const char* font : kPassFonts) eng::loadBitmapFontInBackground(font);
  ReadScoreAhead();
  Lumo::ReadAhead();
}

void LumoLayer::ReserveAhead() {
  eng::act::reserveMemory(kActionsRoom);
  Lumo::ReserveAhead();
}

bool LumoLayer::boardInState(int status) const {
  if (!board) return false;
  const LumoState* s = board->GetCurState();
  return s && s->GetStatus() == status;
}

LumoLayer::LumoLayer() = default;

LumoLayer::~LumoLayer() {
  // The board detaches its stars from this screen, so it goes while the screen's children still exist.
  board.reset();
}

bool LumoLayer::init() {
  if (!LumoBaseLayer::init()) return false;
  schedule(kRemovalStepKey, [this](float) { if (board) board->_ShowSparkPlist(); }, 0.05);
  touchOn = true;

  addTwinkles();

  // Members start cleared (in-class defaults); the brush has no colour yet.
  chosenColour = -1;
  shownScore = 0;
  passBonus = 0;
  scoreFlights.clear();

  // Every colour the board draws comes from this seed.
  srand48(static_cast<long>(eng::wallClock().epochSeconds()));

  loadLayout();

  board = std::make_unique<Lumo>(this);
  // What the level's frames show and drop is made now, with the board's stars, sparks and praise pictures,
  // so that play takes no memory: the score labels, room among the children for a board of stars and its
  // bursts, and the memory of the actions that move, blink and fade them.
  makeFlightLabels();
  reserveChildren(kChildrenRoom);
  eng::act::reserveMemory(kActionsRoom);

  if (LumoDataMgr::nowMode() == LumoDataMgr::kModeTime) {
    if (auto meter = eng::make<TimeMeter>()) {
      timeMeter = add(std::move(meter), 1);
      // A fresh meter is not in play until the board starts the countdown.
      timeMeter->setPause(true);
    }
  }
  return true;
}

void LumoLayer::addTwinkles() {
  AddTwinkles(this, {{{76, 1237}, {56, 1232}, {71, 1217}}}, 100);
}

void LumoLayer::loadLayout() {
  eng::InputDispatcher& input = eng::Director::instance().input();
  eng::KeyListener keys;
  keys.onReleased = [this](eng::KeyCode k) { onKeyReleased(k); };
  input.addKeyListener(this, std::move(keys));
  eng::TouchListener touch;
  touch.swallow = true;
  touch.onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  touch.onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
  touch.onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
  touch.onCancelled = [this](const eng::Touch& t) { onTouchCancelled(t); };
  input.addTouchListener(this, std::move(touch));

  const eng::Size vis = eng::Director::instance().getVisibleSize();
  if (eng::NodePtr root = eng::loadLayout("res/GameLayer.csb")) {
    root->setPosition(vis.width / 2.f, vis.height / 2.f);
    hudRoot = addChild(std::move(root), 0);
  }
  if (!hudRoot) return;

  hammerButton = bindButton(hudRoot, "icon_pbig1", &LumoLayer::OnUsebreak);
  brushButton = bindButton(hudRoot, "icon_pbig2", &LumoLayer::OnUsechange);
  resetButton = bindButton(hudRoot, "icon_pbig3", &LumoLayer::OnUsenell);
  pauseButton = bindButton(hudRoot, "btn_paused", &LumoLayer::OnPause);
  undoButton = bindButton(hudRoot, "undo", &LumoLayer::OnUndo);
  hintButton = hudRoot->findAs<eng::Button>("hint");
  hint = std::make_unique<LumoHint>(*this, hintButton);
  static const char* const kMarkers[5] = {"red_1", "yellow_2", "purple_3", "green_4", "blue_5"};
  for (int c = 1; c <= 5; ++c) {
    const std::string name = "Button_" + std::to_string(c);
    eng::Button* b = bindButton(hudRoot, name.c_str(), &LumoLayer::starButtonCallback);
    colourButtons[c - 1] = b;
    if (b) {
      b->setTag(kColourButtonTag + c);
      b->setVisible(false);
    }
    eng::Node* m = hudRoot->findByName(kMarkers[c - 1]);
    colourMarkers[c - 1] = m;
    if (m) {
      m->setTag(kColourMarkerTag + c);
      m->setVisible(false);
    }
  }
  levelText = hudRoot->findAs<eng::TextBMFont>("StageNum");
  targetText = hudRoot->findAs<eng::TextBMFont>("ObjectScore");
  scoreText = hudRoot->findAs<eng::TextBMFont>("curScore");
  coinText = hudRoot->findAs<eng::TextBMFont>("CoinNum");
  tipText = hudRoot->findAs<eng::Text>("Tips");
  stageClear = hudRoot->findByName("stage_clear_1");
  if (stageClear) {
    // The banner is announced over the board and over the bonus panel's shade, so it is drawn in a holder
    // above both (the stars are the screen's own children, drawn above the head-up display); its place and
    // its z-order within the holder carry over unchanged.
    auto holder = std::make_unique<eng::Node>();
    holder->setName("stage_clear_holder");
    const eng::Vec2 at = convertToNodeSpace(stageClear->getParent()->convertToWorldSpace(stageClear->getPosition()));
    const int z = stageClear->getLocalZOrder();
    eng::NodePtr banner = stageClear->detachFromParent();
    banner->setPosition(at);
    stageClear = holder->addChild(std::move(banner), z);
    addChild(std::move(holder), kStageClearHolderZ);
  }

  static const float kPulse[3][2] = {{0.55f, 0.35f}, {0.45f, 0.25f}, {0.65f, 0.45f}};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "starlight_" + std::to_string(i + 1);
    starlights[i] = hudRoot->findByName(name);
    if (!starlights[i] || ReducedMotion()) continue;
    starlights[i]->runAction(eng::act::repeatForever(eng::act::sequence(
        eng::act::scaleTo(2.f, kPulse[i][0]), eng::act::scaleTo(2.f, kPulse[i][1]))));
  }

  if (eng::Node* back = hudRoot->findByName("back_1_1")) {
    if (eng::NodePtr moon = eng::loadLayout("res/moon.csb")) {
      moon->setPosition(600.f, 1050.f);
      if (auto tl = eng::loadTimeline("res/moon.csb")) {
        tl->gotoFrameAndPlay(0, true);
        moon->runAction(std::move(tl));
      }
      moonAnim = back->addChild(std::move(moon));
    }
  }

  idleAnim = addAnimation(this, "res/huxi.csb", {350.f, 952.f}, 0, true);
  if (idleAnim) {
    if (auto tl = eng::loadTimeline("res/huxi.csb")) {
      tl->gotoFrameAndPlay(0, true);
      idleAnim->runAction(std::move(tl));
    }
  }
  hammerAnim = addAnimation(this, "res/xiaoxiong2.csb", {362.f, 948.f}, 10, false);
  brushAnim = addAnimation(this, "res/huxi2.csb", {350.f, 952.f}, 10, false);
  explosionAnim = addAnimation(this, "res/baozha.csb", {0.f, 0.f}, 5, false);
  if (explosionAnim) explosionAnim->setScale(1.3f);
  brushFigure = addAnimation(this, "res/change.csb", {300.f, 680.f}, 0, false);

  missionIcon = hudRoot->findByName("icon_missiond");
}

void LumoLayer::makeBadge(eng::Button* button, int count, eng::Label*& label) {
  label = nullptr;
  if (!button || count <= 0) return;
  button->removeChildByTag(kBadgeTag);
  std::unique_ptr<eng::Node> badge = eng::Sprite::create("ui_cat/point.png");
  if (!badge) {
    // Without the picture the count still shows on a bare node of the picture's size.
    badge = std::make_unique<eng::Node>();
    badge->setContentSize({40.f, 40.f});
  }
  auto text = eng::Label::createWithSystemFont("", "", 24);
  setNumber(text.get(), count);
  text->setPosition(20.f, 20.f);
  label = badge->add(std::move(text));
  const eng::Size bs = button->getContentSize();
  badge->setPosition(bs.width * 4.f / 5.f, bs.height * 4.f / 5.f);
  button->addChild(std::move(badge), 0, kBadgeTag);
}

void LumoLayer::makePassTexts() {
  for (eng::Label*& t : passTexts) {
    if (t) t->removeFromParent();
    t = nullptr;
  }
  eng::Director& d = eng::Director::instance();
  const eng::Size vis = d.getVisibleSize();
  const eng::Vec2 org = d.getVisibleOrigin();
  const eng::Vec2 first{org.x + vis.width / 2.f, org.y + vis.height / 3.f};
  for (int i = 0; i < 2; ++i) {
    auto label = eng::Label::createWithBMFont(kPassFonts[i], "");
    if (!label) label = eng::Label::createWithSystemFont("", "", 24);
    label->setPosition(first.x, first.y - 80.f * i);
    label->setVisible(false);
    passTexts[i] = add(std::move(label), 1);
  }
}

void LumoLayer::onEnter() {
  LumoDataMgr* data = getLumoDataMgr();
  eng::audio().setMusicVolume(0.f);  // the board starts the level music
  touchOn = true;

  if (tipText) tipText->setVisible(false);
  setNumber(coinText, data->getCurMoney());

  const int level = data->getLevel();
  setNumber(levelText, level);
  setNumber(targetText, data->getTargetScoreByLevel(level));
  setNumber(scoreText, data->getCurScore());
  makePassTexts();

  makeBadge(hammerButton, data->getHammerCount(), hammerCountLabel);
  makeBadge(resetButton, data->getResetCount(), resetCountLabel);
  makeBadge(brushButton, data->getChangeColorCount(), brushCountLabel);

  SwitchControl(false);

  auto pulse = [] {
    eng::ActionPtr grow = eng::act::scaleBy(0.7f, 1.1f);
    eng::ActionPtr back = grow->reverse();
    if (!back) back = eng::act::scaleBy(0.7f, 1.f / 1.1f);
    return eng::act::repeatForever(eng::act::sequence(std::move(grow), std::move(back)));
  };
  hammerPulse = pulse();
  brushPulse = pulse();

  if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
    // An earlier screen's dialogs may still be in the scene (a quit from the pause dialog leaves them);
    // each screen has its own, so the old ones go and a tag never names two dialogs.
    scene->removeChildByTag(GameWin::kTag);
    scene->removeChildByTag(GameFailLayer::kTag);
    if (auto win = eng::make<GameWin>()) {
      win->setVisible(false);
      winDialog = scene->addChild(std::move(win), GameWin::kZOrder, GameWin::kTag);
    }
    if (auto fail = eng::make<GameFailLayer>()) {
      fail->setVisible(false);
      failDialog = scene->addChild(std::move(fail), GameFailLayer::kZOrder, GameFailLayer::kTag);
    }
    removeChildByTag(AwardScoreLayer::kTag);
    if (auto panel = eng::make<AwardScoreLayer>()) {
      panel->setVisible(false);
      addChild(std::move(panel), AwardScoreLayer::kZOrder, AwardScoreLayer::kTag);
    }
  }

  if (stageClear) stageClear->setVisible(false);
  eng::SpriteFrameCache& frames = eng::SpriteFrameCache::instance();
  if (!frames.isPlistLoaded(kEffectsAtlas)) frames.addSpriteFramesWithFile(kEffectsAtlas);

  data->setTimeIsOver(false);
  if (LumoDataMgr::nowMode() == LumoDataMgr::kModeTime) {
    schedule(kTimeOverKey, [this](float dt) { TimeGameOver(dt); }, 0.1);
  }

  LumoBaseLayer::onEnter();
}

void LumoLayer::onExit() {
  // The screen's result dialogs go with it (a quit from the pause dialog would otherwise leave a
  // counting fail dialog over the main menu). A dialog that already left is not looked at again.
  if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
    if (winDialog && scene->getChildByTag(GameWin::kTag) == winDialog) winDialog->removeFromParent();
    if (failDialog && scene->getChildByTag(GameFailLayer::kTag) == failDialog) failDialog->removeFromParent();
  }
  winDialog = nullptr;
  failDialog = nullptr;
  LumoBaseLayer::onExit();
}

void LumoLayer::update(float dt) {
  if (board) board->onUpdate(dt);
}

bool LumoLayer::onTouchBegan(const eng::Touch& touch) {
  if (!touchOn) return false;
  const eng::Vec2 p = touch.getLocation();
  if (p.y > 180.f && board) {
    if (hint) hint->clear();  // a hint lasts until the next tap
    board->onClick(p);
    return true;
  }
  return false;
}

void LumoLayer::onTouchEnded(const eng::Touch& touch) { (void)touch.getLocation(); }

void LumoLayer::onKeyReleased(eng::KeyCode key) {
  if (key != eng::KeyCode::Back) {
    onPlayKey(key);
    return;
  }
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return;
  if (auto* timer = dynamic_cast<LumoPauseDispatcher*>(scene->getChildByTag(kTimerLayerTag))) {
    timer->StartPauseBtn();
  }
}

void LumoLayer::ShowTip(const std::string& text) {
  if (!tipText) return;
  tipText->setString(text);
  tipText->setVisible(true);
}

void LumoLayer::HideTip() {
  if (!tipText) return;
  tipText->setVisible(false);
  tipText->setString("");
}

void LumoLayer::StartCountdown() {
  if (timeMeter) {
    timeMeter->setIsInGame(true);
    timeMeter->setPause(false);
    timeMeter->setIsInGame(true);
  }
  lumo_clock::SetPaused(false);
}

void LumoLayer::ShowStageClear() {
  if (!stageClear) return;
  eng::Node* marker = stageClear;
  marker->setVisible(true);
  const eng::Vec2 home = marker->getPosition();
  marker->setLocalZOrder(5);
  marker->setPosition(0.f, 250.f);
  marker->runAction(eng::act::sequence(eng::act::blink(1.f, 3), eng::act::moveTo(0.2f, home)));
}

void LumoLayer::onPlayKey(eng::KeyCode key) {
  using K = eng::KeyCode;
  int dr = 0, dc = 0;
  switch (key) {
    case K::Left: case K::A: dc = -1; break;
    case K::Right: case K::D: dc = 1; break;
    case K::Up: case K::W: dr = 1; break;
    case K::Down: case K::S: dr = -1; break;
    case K::Enter: case K::Space:
      // A focused button takes Enter (KeyNav); otherwise it taps the cell under the cursor, as a touch.
      if (!cursor || !cursor->isVisible() || KeyNav::focusedButton() || !touchOn) return;
      {
        const rules::Point p = rules::cellCentre(cursorRow, cursorCol);
        eng::Director::instance().input().queueTap({p.x, p.y});
      }
      return;
    case K::H: KeyNav::pressLikeATap(usableButton(hintButton)); return;
    case K::U: KeyNav::pressLikeATap(usableButton(undoButton)); return;
    case K::P: KeyNav::pressLikeATap(usableButton(pauseButton)); return;
    case K::M: {
      LumoDataMgr* data = getLumoDataMgr();
      const bool on = data->getBackgroundMusic() == 0;
      data->setBackgroundMusic(on ? 1 : 0);
      eng::audio().setMusicVolume(on ? 1.f : 0.f);
      eng::audio().setEffectsVolume(on ? 1.f : 0.f);
      return;
    }
    default:
      return;
  }
  if (!touchOn) return;
  // The cursor shows once a key is used; it starts on the bottom-left cell.
  if (!cursor) {
    auto made = eng::Sprite::create("ui_cat/key_cursor.png");
    if (!made) return;
    cursor = add(std::move(made), kCursorZ);
  } else if (cursor->isVisible()) {
    cursorRow = std::clamp(cursorRow + dr, 0, 9);
    cursorCol = std::clamp(cursorCol + dc, 0, 9);
  }
  const rules::Point p = rules::cellCentre(cursorRow, cursorCol);
  cursor->setPosition(p.x, p.y);
  cursor->setVisible(true);
}

eng::Button* LumoLayer::usableButton(eng::Button* b) {
  return b && b->isVisibleInTree() && b->isEnabled() ? b : nullptr;
}

void LumoLayer::StartControlTimer() {
  schedule(kControlKey,
           [this](float) {
             if (board) board->setUpdate(true);
             SwitchControl(true);
           },
           5.0);
}

void LumoLayer::onGuiEvent(GUI_EVENT_TYPE type, int value, unsigned extra) {
  (void)extra;
  switch (type) {
    case GUI_EVENT_TARGET:
      setNumber(targetText, value);
      break;
    case GUI_EVENT_LEVEL:
      setNumber(levelText, value);
      break;
    case GUI_EVENT_BONUS:
      if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
        if (auto* screen = dynamic_cast<LumoLayer*>(scene->getChildByTag(kTag))) {
          if (auto* panel = dynamic_cast<AwardScoreLayer*>(screen->getChildByTag(AwardScoreLayer::kTag))) {
            panel->setVisible(true);
            panel->SetScore(value);
          }
        }
      }
      passBonus = value;  // kept for the bonus flight
      break;
    default:
      break;
  }
}

void LumoLayer::refreshHead() {
  LumoDataMgr* data = getLumoDataMgr();
  const int level = data->getLevel();
  onGuiEvent(GUI_EVENT_LEVEL, level, 0);
  onGuiEvent(GUI_EVENT_SCORE, data->getCurScore(), 0);
  onGuiEvent(GUI_EVENT_HISTORY, data->getHistoryScore(), 0);
  onGuiEvent(GUI_EVENT_LEVEL_BEST, data->getHistoryLevelScoreByLevel(level), 0);
  onGuiEvent(GUI_EVENT_TARGET, data->getTargetScoreByLevel(level), 0);
}

void LumoLayer::ShowPropCounts() {
  LumoDataMgr* data = getLumoDataMgr();
  struct Badge {
    eng::Label* label;
    eng::Button* button;
    int count;
  };
  const Badge badges[3] = {{hammerCountLabel, hammerButton, data->getHammerCount()},
                           {resetCountLabel, resetButton, data->getResetCount()},
                           {brushCountLabel, brushButton, data->getChangeColorCount()}};
  for (const Badge& b : badges) {
    if (!b.label) continue;
    eng::Node* badge = b.button ? b.button->getChildByTag(kBadgeTag) : nullptr;
    if (b.count <= 0) {
      b.label->setVisible(false);
      if (badge) badge->setVisible(false);
    } else {
      b.label->setVisible(true);
      // The label lives inside the badge, so the badge must show again for the number to be seen.
      if (badge) badge->setVisible(true);
      setNumber(b.label, b.count);
    }
  }
}

void LumoLayer::ShowCoin(int coins) { setNumber(coinText, coins); }

void LumoLayer::ShowPassTexts(bool on) {
  for (eng::Label* t : passTexts) {
    if (t) t->setVisible(on);
  }
}

void LumoLayer::ShowBonusPanel() {
  // The panel of the screen the running scene shows, as the bonus display events find it.
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* screen = scene ? dynamic_cast<LumoLayer*>(scene->getChildByTag(kTag)) : nullptr;
  if (!screen) return;
  if (eng::Node* panel = screen->getChildByTag(lumo_scene::kBonusPanelTag)) panel->setVisible(true);
}

void LumoLayer::ShowResumedHead() {
  LumoDataMgr* data = getLumoDataMgr();
  scheduleUpdate();
  shownScore = data->getPauseScore();
  setNumber(scoreText, data->getCurScore());
  setNumber(levelText, data->getLevel());
  setNumber(targetText, data->getTargetScoreByLevel(data->getLevel()));
}

void LumoLayer::SwitchControl(bool on) {
  enableButtons({hammerButton, resetButton, brushButton, undoButton, hintButton}, on);
  pauseOn = on;
  touchOn = on;
}

void LumoLayer::SwitchPauseBtn(bool on) {
  if (!pauseButton) return;
  pauseButton->setEnabled(on);
  pauseOn = on;
}

bool LumoLayer::IsLevelInPlay() const {
  if (!pauseOn || !board) return false;
  if (board->isOpening() || !board->isReady() || board->isLevelEnded()) return false;
  // A result dialog on show means the level is over whatever the board's state says: a continued fail
  // puts an empty board back in its running state under the fail dialog.
  if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
    for (const int tag : {GameWin::kTag, GameFailLayer::kTag}) {
      const eng::Node* dialog = scene->getChildByTag(tag);
      if (dialog && dialog->isVisible() && !dialog->isDoomed()) return false;
    }
  }
  const LumoState* s = board->GetCurState();
  if (!s) return false;
  const int status = s->GetStatus();
  return status != GameInitState::kStatus && status != GamePassLevelState::kStatus &&
         status != GameOverState::kStatus;
}

bool LumoLayer::SaveSnapshotIfInPlay() {
  if (!IsLevelInPlay()) return false;
  if (LumoDataMgr::nowMode() == LumoDataMgr::kModeClassic) board->saveCurStars();
  return true;
}

LumoState* LumoLayer::GetCurStaus() const { return board ? board->GetCurState() : nullptr; }

// --- time mode, the screen's side ------------------------------------------------------------------

void LumoLayer::TimeGameOver(float) {
  if (!getLumoDataMgr()->getTimeIsOver()) return;
  unschedule(kTimeOverKey);
  if (board) board->LevelEndHandle();
}

namespace {
void flashWarning(eng::Node* screen, float duration, int times) {
  auto pic = eng::Sprite::create("ui_cat/Warning.png");
  if (!pic) return;
  const eng::Size vis = eng::Director::instance().getVisibleSize();
  pic->setPosition(vis.width / 2.f, vis.height / 2.f);
  pic->runAction(eng::act::sequence(eng::act::blink(duration, times), eng::act::removeSelf()));
  screen->addChild(std::move(pic));
}
}  // namespace

// Both warnings are the bare picture, found by its picture name like every sprite made in code.
void LumoLayer::TipPng() { flashWarning(this, 5.f, 7); }

void LumoLayer::WarnningPng() { flashWarning(this, 3.f, 9); }

// --- showing a screen -------------------------------------------------------------------------------

LumoLayer* ShowGameScreen(int mode) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return nullptr;
  LumoDataMgr::setNowMode(mode);
  LumoDataMgr* data = getLumoDataMgr();
  data->clearData();
  data->setSuccessLv(0);
  data->setSuccessScore(0);
  data->setFailLv(0);
  data->setFailScore(0);
  auto screen = eng::make<LumoLayer>();
  if (!screen) return nullptr;
  LumoLayer* layer = scene->add(std::move(screen), LumoLayer::kZOrder, LumoLayer::kTag);
  if (mode == LumoDataMgr::kModeTime) {
    layer->StartTimeGame();
  } else {
    layer->StartGame();
  }
  return layer;
}

LumoLayer* LumoLayer::inRunningScene() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  return scene ? dynamic_cast<LumoLayer*>(scene->getChildByTag(kTag)) : nullptr;
}
