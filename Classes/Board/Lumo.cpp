// The board: taps, group removal, settling, the per-frame driver and the level flow. The rules themselves
// live in BoardRules; this file moves the stars and talks to the screen.
#include "Classes/Board/Lumo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/Board/BoardHost.h"
#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Gen.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Board/Star.h"
#include "Classes/Common/Motion.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/User/LumoDataMgr.h"
#include "Classes/User/LumoStats.h"
#include "engine/actions/actions.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/particle_system.h"
#include "engine/ui/sprite.h"

int Lumo::m_nSpeed = 1500;

namespace {

constexpr int kDefaultSpeed = 1500;
constexpr const char* kWaitForPlayKey = "StartTimeLeft";

// The elimination sound of the star at `order` in its group's removal order.
const char* eliminateSound(int order) {
  if (order <= 1) return "sounds/audio/Eliminate2.mp3";
  if (order == 2) return "sounds/audio/Eliminate3.mp3";
  if (order == 3) return "sounds/audio/Eliminate4.mp3";
  if (order == 4) return "sounds/audio/Eliminate5.mp3";
  if (order <= 6) return "sounds/audio/Eliminate7.mp3";
  if (order <= 8) return "sounds/audio/Eliminate9.mp3";
  if (order <= 12) return "sounds/audio/Eliminate11.mp3";
  return "sounds/audio/Eliminate13.mp3";
}

void startLevelMusic() {
  eng::Audio& audio = eng::audio();
  audio.stopMusic();
  audio.playMusic("sounds/battle.mp3", true);
  audio.setMusicVolume(getLumoDataMgr()->getBackgroundMusic() == 1 ? 1.f : 0.f);
}

}  // namespace

int Lumo::curStatus() const { return curState ? curState->GetStatus() : -1; }

namespace {
constexpr const char* kSparkFile = "spark.plist";

// The praise of a removal by its level (1..4): the picture shown and the sound.
struct PraiseClass {
  const char* picture;
  const char* sound;
};
constexpr PraiseClass kPraises[5] = {
    {nullptr, nullptr},
    {"image/combo_good.png", "sounds/e_hao.mp3"},
    {"image/combo_awesome.png", "sounds/e_haobang.mp3"},
    {"image/combo_cool.png", "sounds/e_cool.mp3"},
    {"image/combo_fantastic.png", "sounds/e_shuai.mp3"},
};
constexpr std::size_t kSparksAtOnce = rules::kRows * rules::kCols + 12;
}  // namespace

Lumo::Lumo(BoardHost* owner) : screen(owner) { prepareForPlay(); }

void Lumo::ReadAhead() {
  eng::ParticleCache::instance().parseInBackground(kSparkFile);
  std::vector<std::string> pictures;
  for (int colour = 1; colour <= 5; ++colour) pictures.emplace_back(Star::getPath(colour));
  for (int level = 1; level <= 4; ++level) pictures.emplace_back(kPraises[level].picture);
  eng::TextureCache::instance().lookUpInBackground(std::move(pictures));
}

void Lumo::ReserveAhead() { eng::ParticleCache::instance().reserveIfRead(kSparkFile, kSparksAtOnce); }

void Lumo::prepareForPlay() {
  // Enough sparks for a removal and for every star of a board bursting at the level's end together.
  eng::ParticleCache::instance().reserve(kSparkFile, kSparksAtOnce);
  // A board of stars; the first of each colour lends its picture to every star made that colour again.
  for (int i = 0; i < rules::kCells; ++i) {
    const int colour = i % 5 + 1;
    auto star = Star::create(colour, 0, 0);
    if (!star) break;
    if (i < 5) starPictures[static_cast<std::size_t>(i)] = star->getSpriteFrame();
    star->reserveResourceName(32);  // any colour's picture name fits in place
    // Showing the colour's one picture from the start, so that taking the star makes no picture go.
    if (const auto& picture = starPictures[static_cast<std::size_t>(colour - 1)]) star->reuse(colour, 0, 0, picture);
    idleStars.give(std::move(star));
  }
  leavingStars.reserve(2 * rules::kCells);
  // Two pictures of each praise, enough for two praises showing at once.
  for (int level = 1; level <= 4; ++level) {
    NodePool<eng::Sprite>& pool = praisePictures[static_cast<std::size_t>(level)];
    pool.reserve(4);
    for (int i = 0; i < 2; ++i) pool.give(eng::Sprite::create(kPraises[level].picture));
  }
  selectedList.reserve(rules::kCells);
  groupCells.reserve(rules::kCells);
  flightScores.reserve(rules::kCells);
  undoGrid.reserve(rules::kCells);
  retiredStates.reserve(8);
  LumoState::reserveMemory();
}

Lumo::~Lumo() {
  // The stars are the screen's children; the board's destruction takes them off the screen.
  releaseStars();
}

bool Lumo::init() {
  if (!screen) return false;
  const eng::SettingsGroup keep(eng::settings());  // the level start's statistics, with one commit
  eng::audio().playEffect("sounds/taststart.mp3");

  int pattern = Gen(*getGameStringData()->GetWeightsVec());
  (void)lrand48();  // one draw is discarded between the pick and the pattern
  const char* why = nullptr;
  if (!validPattern(pattern, &why)) {
    // A bad configuration must never leave a board that never opens.
    eng::logf(eng::LogLevel::Warning, "board start: %s (pattern %d); using pattern 0", why, pattern);
    pattern = 0;
  }
  // Stars placed before the start (the runner's fixed board) are the level's board: no opening deals one.
  const bool placed = placedBeforeStart;
  placedBeforeStart = false;
  if (!placed) startOpening(pattern);
  if (!placed && ReducedMotion()) runOpeningAtOnce();

  passNotified = false;
  lumo_stats::levelStarted(getLumoDataMgr()->getLevel());
  screen->SwitchPauseBtn(false);
  screen->StartControlTimer();
  // The wait for the first moment play is possible.
  screen->RepeatStep(kWaitForPlayKey, &Lumo::StartTimeLeft, 0.1);
  if (placed) {
    setState(std::make_unique<GameRunningState>(this));
    endOpening();
    firstRest();
    return true;
  }
  setState(std::make_unique<GameInitState>(this));
  return true;
}

bool Lumo::validPattern(int pattern, const char** why) const {
  if (pattern < 0 || pattern > 8) {
    *why = getGameStringData()->GetWeightsVec()->empty() ? "no opening weights configured"
                                                         : "opening pattern outside 0..8";
    return false;
  }
  if (pattern == 5 || pattern == 6) {
    const auto& configured = *getGameStringData()->GetStarPos1();
    std::array<rules::SeqCell, rules::kCells> seq{};
    bool complete = configured.size() == seq.size();
    for (std::size_t i = 0; complete && i < seq.size(); ++i) seq[i] = {configured[i].row, configured[i].col};
    if (!complete || !rules::isCompleteSequence(seq)) {
      *why = "the configured cell sequence does not name each of the 100 cells exactly once";
      return false;
    }
  }
  return true;
}

// --- taps, groups, removal ------------------------------------------------------------------------

bool Lumo::CheckCanClick() const {
  // A group still waiting in the removal queue counts as a running removal: a second quick tap on it
  // must not score it twice.
  return !opening && !getLumoDataMgr()->getTimeIsOver() && ready && starsActive && !showingSparks &&
         removalQueue.empty() && settled && !hammerBusy && !brushBusy;
}

bool Lumo::CheckPropButtons() const {
  return !opening && removalQueue.empty() && !showingSparks && !hammerBusy && !brushBusy && !levelEnded &&
         !getLumoDataMgr()->getTimeIsOver();
}

bool Lumo::CheckCanUseProp() const {
  return CheckPropButtons() && curStatus() == GameRunningState::kStatus;
}

void Lumo::onClick(eng::Vec2 point) {
  if (!CheckCanClick()) return;
  const rules::Cell cell = rules::cellAt(point.x, point.y);
  const int status = curStatus();
  if (status == UseChangeColorState::kStatus) {
    onClick_ChangeColor(point);
    return;
  }
  if (!rules::inBoard(cell.row, cell.col)) return;
  Star* star = grid[cell.row][cell.col];
  if (!star || !star->canClick) return;
  if (status == UseHammerState::kStatus) {
    hammerTap(cell.row, cell.col, point);
    return;
  }
  if (status == UseResetState::kStatus) return;
  onSelect({cell.row, cell.col, star});
  if (star->highlighted) EliminateStar(cell.row, cell.col);
}

void Lumo::onSelect(SelectStar sel) {
  for (const SelectStar& s : selectedList) {
    if (s.star) s.star->highlighted = false;
  }
  clearSelectStars();
  if (!sel.star) return;

  rules::Grid colours{};
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      const Star* s = grid[r][c];
      if (s) colours[r][c] = s->highlighted ? -1 : s->colour;
    }
  }
  rules::findGroup(colours, sel.row, sel.col, groupCells);
  for (const rules::Cell& cell : groupCells) {
    Star* s = grid[cell.row][cell.col];
    s->highlighted = true;
    selectedList.push_back({cell.row, cell.col, s});
    s->destPos = s->sourPos = centre(cell.row, cell.col);
    s->returnFlag = true;
  }

  LumoDataMgr* data = getLumoDataMgr();
  if (selectedList.size() == 1) {
    selectedList.front().star->highlighted = false;
    selectedList.clear();
    if (screen) screen->onGuiEvent(GUI_EVENT_SELECT, 0, 0);
    eng::audio().playEffect("sounds/e_error.mp3");
  } else if (selectedList.size() >= 2) {
    const int n = static_cast<int>(selectedList.size());
    if (screen) screen->onGuiEvent(GUI_EVENT_SELECT, n, static_cast<unsigned>(data->getScoreByReduceNum(n)));
    eng::audio().playEffect("sounds/e_pitiful.mp3");
  }
}

void Lumo::EliminateStar(int, int) {
  // The removal's score and statistics are kept together, with one commit.
  const eng::SettingsGroup keep(eng::settings());
  // Taps are only taken at rest, so this is the board as the player saw it before the tap.
  rules::encodeGrid(colourGrid(), undoGrid);
  undoScore = getLumoDataMgr()->getCurScore();
  undoValid = true;
  for (const SelectStar& s : selectedList) {
    removalQueue.push_back({s.row, s.col, static_cast<int>(removalQueue.size())});
  }
  LumoDataMgr* data = getLumoDataMgr();
  const int n = static_cast<int>(selectedList.size());
  undoCount = n;
  undoBiggest = lumo_stats::groupRemoved(n);
  data->setCurScore(data->getCurScore() + data->getScoreByReduceNum(n));
  flightScores.clear();
  data->GetScores(n, flightScores);
  if (screen) screen->MoveScore(removalQueue.items(), flightScores);
}

void Lumo::_ShowSparkPlist() {
  if (removalQueue.empty()) return;
  showingSparks = true;
  const _tagStarPos front = removalQueue.front();
  startSpark(centre(front.row, front.col), 0.5f, 1);
  if (rules::inBoard(front.row, front.col) && grid[front.row][front.col]) {
    detachStar(grid[front.row][front.col]);
    grid[front.row][front.col] = nullptr;
  }
  if (screen) screen->onGuiEvent(GUI_EVENT_SELECT, 0, 0);
  eng::audio().playEffect(eliminateSound(front.order));
  removalQueue.pop_front();
  if (removalQueue.empty()) {
    Praise(getLumoDataMgr()->getReduceLv(static_cast<int>(selectedList.size())));
    onReduce(0);
    showingSparks = false;
    settled = false;
  }
}

void Lumo::onReduce(int kind) {
  for (const SelectStar& s : selectedList) {
    if (rules::inBoard(s.row, s.col) && grid[s.row][s.col]) {
      detachStar(grid[s.row][s.col]);
      grid[s.row][s.col] = nullptr;
    }
  }
  if (screen) screen->onGuiEvent(GUI_EVENT_SELECT, 0, 0);
  clearSelectStars();

  LumoDataMgr* data = getLumoDataMgr();
  if (kind == 1) {
    undoValid = false;  // a prop's effect is never taken back
    // The hammer is paid when it lands: a count while one is left, else 5 coins.
    if (data->getHammerCount() > 0) {
      data->setHammerCount(data->getHammerCount() - 1);
      if (screen) screen->ShowPropCounts();
    } else {
      data->setCurMoney(data->getCurMoney() - 5);
      if (screen) screen->ShowCoin(data->getCurMoney());
    }
    if (screen) screen->HideTip();
  }

  // Stars above a hole hop up and drop into it (with reduced motion they go straight down).
  const bool hop = !ReducedMotion();
  rules::applyFall(grid, [hop](Star* s, const rules::FallMove& m) {
    s->destPos = hop ? eng::Vec2{m.hop.x, m.hop.y} : centre(m.toRow, m.col);
    s->row = m.toRow;
    s->col = m.col;
    s->sourPos = centre(m.toRow, m.col);
    s->returnFlag = hop;
    s->canClick = false;
  });
  // Empty columns close up to the left.
  rules::applyCloseColumns(grid, [](Star* s, const rules::ColumnMove& m) {
    s->row = m.row;
    s->col = m.toCol;
    s->destPos = centre(m.row, m.toCol);
    s->returnFlag = false;
  });

  if (LumoDataMgr::nowMode() == LumoDataMgr::kModeTime && !data->getTimeIsOver() && screen) {
    // Reseeded with whole seconds: two refills within one second draw the same colours.
    srand48(static_cast<long>(eng::wallClock().epochSeconds()));
    for (int j = 0; j < rules::kCols; ++j) {
      const int h = rules::getCheckEndRow(grid, j);
      for (int k = h; k < rules::kRows; ++k) {
        const int colour = static_cast<int>(lrand48() % 5) + 1;
        auto star = makeStar(colour, k, j);
        if (!star) continue;
        // A refilled star drops in from 150 above its cell.
        const rules::Point c = rules::cellCentre(k, j);
        star->setPosition(c.x, c.y + 150.f);
        star->setDestPos(centre(k, j));
        if (grid[k][j]) detachStar(grid[k][j]);
        grid[k][j] = screen->StarLayer().add(std::move(star));
      }
    }
  }

  clearSelectStars();
  if (isLevelEnd()) LevelEndHandle();
}

void Lumo::clearSelectStars() { selectedList.clear(); }

bool Lumo::isNeedHoriAdjust() const { return rules::isNeedHoriAdjust(grid); }

int Lumo::getCheckEndCol() const { return rules::getCheckEndCol(grid); }

int Lumo::getCheckEndRow(int col) const {
  if (col < 0 || col >= rules::kCols) return 0;
  return rules::getCheckEndRow(grid, col);
}

int Lumo::getLeftStarNum() const { return rules::countStars(grid); }

bool Lumo::isLevelEnd() const {
  const int mode = LumoDataMgr::nowMode();
  const rules::Mode rulesMode = mode == LumoDataMgr::kModeClassic ? rules::Mode::Classic
                                : mode == LumoDataMgr::kModeTime  ? rules::Mode::Time
                                                                  : rules::Mode::Other;
  return rules::isLevelEnd(colourGrid(), rulesMode, getLumoDataMgr()->getTimeIsOver());
}

bool Lumo::isGameOver() const {
  LumoDataMgr* data = getLumoDataMgr();
  return data->getCurScore() < data->getTargetScoreByLevel(data->getLevel());
}

rules::Grid Lumo::colourGrid() const {
  rules::Grid g{};
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      if (grid[r][c]) g[r][c] = grid[r][c]->colour;
    }
  }
  return g;
}

// --- state machine and level flow ----------------------------------------------------------------

void Lumo::changeState(std::unique_ptr<LumoState> next) {
  if (!curState || !next) return;
  curState->exit();
  // The old state may be the one running this call (its own execute); it is freed next frame.
  retiredStates.push_back(std::move(curState));
  curState = std::move(next);
  curState->enter();
}

void Lumo::setState(std::unique_ptr<LumoState> state) {
  if (!state) return;
  if (curState) retiredStates.push_back(std::move(curState));
  curState = std::move(state);
}

void Lumo::onUpdate(float dt) {
  retiredStates.clear();
  for (std::unique_ptr<Star>& s : leavingStars) idleStars.give(std::move(s));
  leavingStars.clear();

  if (opening) {
    bool landed = true;
    for (int r = 0; r < rules::kRows && landed; ++r) {
      for (int c = 0; c < rules::kCols; ++c) {
        const Star* s = grid[r][c];
        if (!s || !(s->getPosition() == s->destPos)) {
          landed = false;
          break;
        }
      }
    }
    if (landed) endOpening();
  }

  bool moved = false;
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      Star* s = grid[r][c];
      if (!s || !starsActive) continue;
      s->onUpdate(dt);
      if (s->atRest) continue;
      settled = false;
      moved = true;
      if (curStatus() == UseResetState::kStatus) {
        // The reshuffle is under way: back to play, and the level may be over.
        changeState(std::make_unique<GameRunningState>(this));
        if (isLevelEnd()) LevelEndHandle();
      }
    }
  }

  if (!moved) {
    settled = true;
    if (!ready) {
      if (!opening) firstRest();
      m_nSpeed = kDefaultSpeed;
    }
    if (curStatus() == UseResetState::kStatus) {
      // A reshuffle that left every star in its own cell moves nothing; it ends here instead.
      changeState(std::make_unique<GameRunningState>(this));
      if (isLevelEnd()) LevelEndHandle();
    }
  }

  if (curState) curState->execute(dt);
}

void Lumo::endOpening() {
  opening = false;
  starsActive = true;
  startLevelMusic();
  eng::audio().playEffect("sounds/e_readygo.ogg");
}

void Lumo::firstRest() {
  const eng::SettingsGroup keep(eng::settings());
  ready = true;
  setUpdate(true);
  if (screen) {
    screen->SwitchControl(true);
    screen->SwitchPauseBtn(true);
  }
  LumoDataMgr* data = getLumoDataMgr();
  data->setSuccessLv(0);
  data->setSuccessScore(0);
}

bool Lumo::isInitFinish() const {
  const Star* s = grid[9][9];
  if (!s) return false;
  const eng::Vec2 p = s->getPosition();
  return std::fabs(p.x - s->destPos.x) < Star::kEpsilon && std::fabs(p.y - s->destPos.y) < Star::kEpsilon;
}

void Lumo::StartTimeLeft() {
  if (!CheckCanClick()) return;
  if (screen) screen->StopStep(kWaitForPlayKey);
  if (LumoDataMgr::nowMode() != LumoDataMgr::kModeTime) return;
  // The time mode's clock starts at the first moment play is possible.
  if (screen) screen->StartCountdown();
}

void Lumo::LevelEndHandle() {
  // The time running out while a removal settles reaches here twice; the level ends once.
  if (levelEnded) return;
  levelEnded = true;
  undoValid = false;
  // The level's score, bests, statistics and result are kept together, with one commit.
  const eng::SettingsGroup keep(eng::settings());

  eng::audio().setMusicVolume(0.f);
  LumoDataMgr* data = getLumoDataMgr();
  const int left = getLeftStarNum();
  const int total = data->getCurScore() + data->getScoreByLeftNum(left);
  data->setCurScore(total);
  lumo_stats::levelEnded(total - data->getLastScore(), total);
  if (data->getHistoryScore() < total) setHistoryScore(total);
  const int best = data->getHistoryLevelScoreByLevel(data->getLevel());
  if (best < total) setHistoryLevelScore(total);

  if (isGameOver()) {
    if (screen) screen->SwitchPauseBtn(false);
    changeState(std::make_unique<GameOverState>(this));
    return;
  }
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      if (grid[r][c]) grid[r][c]->runAction(eng::act::blink(1.f, 3));
    }
  }
  if (screen) screen->SwitchPauseBtn(false);
  auto passed = std::make_unique<GamePassLevelState>(this);
  if (screen && best < total) screen->ShowBonusPanel();
  changeState(std::move(passed));
}

void Lumo::Praise(int level) {
  praiseLevel = level;
  if (level > 0) eng::audio().playEffect("sounds/serclick.mp3");
  if (screen) screen->RunStepOnce("PrePraise", &Lumo::PrePraiseCallback, 1.0);
}

void Lumo::PrePraiseCallback() {
  if (praiseLevel >= 1 && praiseLevel <= 4) {
    const int level = praiseLevel;
    const PraiseClass& pc = kPraises[level];
    NodePool<eng::Sprite>& pool = praisePictures[static_cast<std::size_t>(level)];
    eng::audio().playEffect(pc.sound);
    if (screen) {
      std::unique_ptr<eng::Sprite> sprite = pool.take();
      if (!sprite) sprite = eng::Sprite::create(pc.picture);
      if (sprite) {
        sprite->setScale(1.f);
        sprite->setOpacity(255);
        sprite->setVisible(true);
        const eng::Director& d = eng::Director::instance();
        const eng::Vec2 o = d.getVisibleOrigin();
        const eng::Size v = d.getVisibleSize();
        sprite->setPosition(o.x + v.width / 2.f, o.y + v.height * 6.5f / 10.f);
        sprite->runAction(eng::act::sequence(eng::act::scaleTo(0.01f, 8.f), eng::act::scaleTo(0.05f, 1.f),
                                             eng::act::blink(1.f, 3), eng::act::fadeOut(1.f),
                                             eng::act::callFuncN([&pool](eng::Node* n) { pool.retire(n); })));
        screen->StarLayer().add(std::move(sprite), 10);
      }
    }
  }
  if (screen) screen->RunStepOnce("NotifyPassLv", &Lumo::NotifyPassLv, 2.0);
}

void Lumo::NotifyPassLv() {
  if (passNotified) return;
  LumoDataMgr* data = getLumoDataMgr();
  if (data->getCurScore() < data->getTargetScoreByLevel(data->getLevel())) return;
  passNotified = true;
  PassGameLv();
}

void Lumo::PassGameLv() {
  if (screen) screen->ShowStageClear();
}

bool Lumo::burstLeftover(int r, int c) {
  Star* s = grid[r][c];
  if (!s) return false;
  grid[r][c] = nullptr;
  detachStar(s);
  // The burst starts at the cell's lower-left corner.
  const rules::Point corner = rules::cellOrigin(r, c);
  startSpark({corner.x, corner.y}, 0.8f, 1000);
  return true;
}

void Lumo::clearStarsOneByOne() {
  for (int r = rules::kRows - 1; r >= 0; --r) {
    for (int c = rules::kCols - 1; c >= 0; --c) {
      if (!burstLeftover(r, c)) continue;
      eng::audio().playEffect("sounds/endbreak.mp3");
      return;
    }
  }
}

void Lumo::clearStars() {
  for (int r = rules::kRows - 1; r >= 0; --r) {
    for (int c = rules::kCols - 1; c >= 0; --c) burstLeftover(r, c);
  }
}

void Lumo::setCurScore(int v) {
  if (!screen) return;
  getLumoDataMgr()->setCurScore(v);
}

void Lumo::setLevel(int l) {
  if (!screen) return;
  getLumoDataMgr()->setLevel(l);
  screen->onGuiEvent(GUI_EVENT_LEVEL, l, 0);
}

void Lumo::setHistoryScore(int s) {
  if (!screen) return;
  getLumoDataMgr()->setHistoryScore(s);
  screen->onGuiEvent(GUI_EVENT_HISTORY, s, 0);
}

void Lumo::setHistoryLevelScore(int s) {
  if (!screen) return;
  LumoDataMgr* data = getLumoDataMgr();
  data->setHistoryLevelScore(data->getLevel(), s);
  screen->onGuiEvent(GUI_EVENT_LEVEL_BEST, s, 0);
}

void Lumo::setTargetScore(int t) {
  if (!screen) return;
  screen->onGuiEvent(GUI_EVENT_TARGET, t, 0);
}

// --- helpers ---------------------------------------------------------------------------------------

void Lumo::detachStar(Star* star) {
  if (!star || !star->getParent()) return;
  if (eng::NodePtr left = star->retireFromParent()) {
    leavingStars.push_back(std::unique_ptr<Star>(static_cast<Star*>(left.release())));
  }
}

std::unique_ptr<Star> Lumo::makeStar(int colour, int row, int col) {
  const auto& picture = starPictures[static_cast<std::size_t>(std::clamp(colour, 1, 5) - 1)];
  if (picture) {
    if (std::unique_ptr<Star> star = idleStars.take()) {
      star->reuse(colour, row, col, picture);
      return star;
    }
  }
  return Star::create(colour, row, col);
}

void Lumo::releaseStars() {
  for (auto& row : grid) {
    for (Star*& s : row) {
      detachStar(s);
      s = nullptr;
    }
  }
  selectedList.clear();
}

void Lumo::startSpark(eng::Vec2 at, float duration, int z) {
  if (!screen) return;
  // A finished spark waits in the cache for the next one: play makes no new systems once warmed up.
  // With reduced motion every burst is one short puff.
  eng::ParticleCache::instance().burst(screen->StarLayer(), kSparkFile, at, ReducedMotion() ? 0.1f : duration, z);
}

std::string Lumo::gridText() const { return rules::encodeGrid(colourGrid()); }

int Lumo::movingCount() const {
  int n = 0;
  for (const auto& row : grid) {
    for (const Star* s : row) n += (s && !s->atRest) ? 1 : 0;
  }
  return n;
}

void Lumo::placeRestingStars(const rules::Grid& g) {
  if (!screen) return;
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      if (g[r][c] == 0) continue;
      auto star = makeStar(g[r][c], r, c);
      if (!star) continue;
      star->setPos(centre(r, c));
      star->sourPos = star->destPos;
      grid[r][c] = screen->StarLayer().add(std::move(star));
    }
  }
}

bool Lumo::CanUndo() const { return undoValid && CheckCanUseProp() && settled && movingCount() == 0; }

bool Lumo::UndoLastRemoval() {
  if (!CanUndo() || !rules::isBoardText(undoGrid)) return false;
  undoValid = false;  // only the last tap is taken back
  releaseStars();
  placeRestingStars(rules::decodeGrid(undoGrid));
  LumoDataMgr* data = getLumoDataMgr();
  data->setCurScore(undoScore);
  lumo_stats::groupTakenBack(undoCount, undoBiggest);
  // The level-clear marker may show again once the target is reached anew.
  if (undoScore < data->getTargetScoreByLevel(data->getLevel())) passNotified = false;
  return true;
}

bool Lumo::placeStarsFromText(std::string_view text) {
  if (!rules::isBoardText(text) || !screen) return false;
  // During the opening the stars end it as if it had landed, and the board comes to rest as it would then.
  // Before the board start there is no opening yet: the start finds the stars and puts them in play instead
  // of dealing one.
  const bool started = curState != nullptr;
  const bool wasOpening = opening;
  const bool wasReady = ready;
  stopOpeningTimers();
  releaseStars();
  removalQueue.clear();
  placeRestingStars(rules::decodeGrid(text));
  undoValid = false;
  opening = false;
  ready = true;
  starsActive = true;
  settled = true;
  showingSparks = false;
  hammerBusy = false;
  brushBusy = false;
  // Set after a level's end, the board is in play again and its level can end again.
  levelEnded = false;
  placedBeforeStart = !started;
  setState(std::make_unique<GameRunningState>(this));
  if (started && wasOpening) endOpening();
  if (started && !wasReady) firstRest();
  return true;
}
