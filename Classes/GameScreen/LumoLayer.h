#pragma once
// The game screen: hosts one board, its head-up display, the score flight, the prop buttons, the time
// meter and the start, pause, resume and end of a level.
#include <array>
#include <memory>
#include <string>

#include "Classes/Board/BoardHost.h"
#include "Classes/Common/GameScreenRole.h"
#include "Classes/Common/NodePool.h"
#include "Classes/Common/Records.h"
#include "Classes/Common/ReusableQueue.h"
#include "Classes/Common/SceneTags.h"
#include "engine/ui/label.h"

namespace eng {
class Action;
class Button;
class Sprite;
class Text;
class TextBMFont;
}  // namespace eng
class Lumo;
class LumoHint;
class LumoState;
class TimeMeter;

struct _tagScoreMoveInfo {
  int row = 0;
  int col = 0;
  int score = 0;
};

class LumoLayer : public LumoGameScreen, public BoardHost {
 public:
  LumoLayer();
  ~LumoLayer() override;
  bool init() override;
  // Asks for what building a screen reads besides its layouts to be read on the loader's worker.
  static void ReadAhead();
  // Makes the memory that screens' play keeps for good (the building of one then finds it made).
  static void ReserveAhead();
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;  // the frame driver
  void SwitchControl(bool on) override;  // the base layer's and the board's
  bool onTouchBegan(const eng::Touch& touch) override;
  void onTouchEnded(const eng::Touch& touch) override;
  void onKeyReleased(eng::KeyCode key);
  // Keyboard play: arrows or WASD move a cursor over the board (shown once a key is used), Enter or Space
  // taps its cell, H asks for a hint, U undoes, P pauses, M switches the sound.
  void onPlayKey(eng::KeyCode key);

  // --- what the board asks of its screen (see Classes/Board/BoardHost.h) ------------------------------
  eng::Node& StarLayer() override { return *this; }
  void onGuiEvent(GUI_EVENT_TYPE type, int value, unsigned extra) override;
  void ShowTip(const std::string& text) override;
  void HideTip() override;
  void ShowCoin(int coins) override;
  void ShowPropCounts() override;
  void SwitchPauseBtn(bool on) override;
  void ShowPassTexts(bool on) override;
  void ShowBonusPanel() override;
  void ShowStageClear() override;
  void ShowResumedHead() override;
  void MoveScore(std::span<const _tagStarPos> positions, std::span<const int> scores) override;
  void StartPassBonusFlight() override;
  bool PlayHammerBlast(eng::Vec2 at, std::function<void()> landed) override;
  void EndHammerBlast() override;
  int ChosenColour() const override { return chosenColour; }
  void EndColourChoice(int colour) override;
  void StopPropPulses() override;
  void RepeatStep(const char* key, BoardStep step, double interval) override;
  void RunStepOnce(const char* key, BoardStep step, double delay) override;
  void StopStep(const char* key) override;
  bool IsStepRunning(const char* key) const override;
  void StartControlTimer() override;
  void StartCountdown() override;  // also stores that the time mode's clock runs ("m_IsPause" off)
  void ShowFailDialogSoon() override;
  void RestartLevel() override;

  // --- display events and HUD ---------------------------------------------------------------------
  void refreshHead();
  bool CheckPauseBtn() const { return pauseOn; }
  // A level is being played: the pause button is available and the board is past its opening, in play
  // (or a prop), and its level has not ended. The button flag alone is not enough: the control timer
  // sets it again while a result dialog waits.
  bool IsLevelInPlay() const;
  // In the classic mode during play, writes the board's snapshot; answers whether the level is in play.
  bool SaveSnapshotIfInPlay() override;
  LumoState* GetCurStaus() const;
  bool boardInState(int status) const override;

  // --- score flight -------------------------------------------------------------------------------
  void _StartMoveScoreSchedule();
  void _MoveScore(float dt);
  void RefreshScore(float dt);
  void MoveScoreAnimationWhenPassGameLv();
  void MoveScoreAnimationWhenPassGameLvCallback(eng::Node* label);
  void callbackN(eng::Node* node);
  // Drops the score labels still to fly and shows the current score at once (after an undo).
  void settleScoreFlight();

  // --- level start, pause, resume, end ------------------------------------------------------------
  void StartGame() override;
  void StartTimeGame() override;
  void OnResume() override;
  void OnResumeSuccess() override;
  void OnResumeFailed() override;
  void OnPause(eng::Node* sender);
  void OnStart(float dt);
  void OnStart_Delay(float dt);
  void OnShowStars(float dt);
  void readyToStart();
  void RemoveReady(eng::Node* node);
  void StartWaitPassLv();
  void showFailDialog();  // the fail dialog's slide down, countdown and sounds
  // Replaces this screen in the running scene with a new one for the next level and starts it.
  void gotoNextLevel() override;
  // Replaces this screen with a new one that replays the failed level from the score it started with.
  void gotoCurLayer() override;

  // --- props --------------------------------------------------------------------------------------
  void OnUsebreak(eng::Node* sender);
  void OnUsenell(eng::Node* sender);
  void OnUsechange(eng::Node* sender);
  void starButtonCallback(eng::Node* sender);
  // The brush's palette: picks colour 1..5, or puts it back when it is the one already picked (what a tap
  // on a colour button does).
  void ChooseColour(int colour);
  void runUseBreakAction();
  void runUseChangeAction();
  void StartUsenellTextTip();
  void starButtonSwitch(bool on);
  void showBearStar(int colour, bool on);
  // The undo button: takes back the last group removal for undoPrice() coins where the board allows it.
  void OnUndo(eng::Node* sender);
  static int undoPrice();

  // --- time mode ----------------------------------------------------------------------------------
  void TimeGameOver(float dt);
  void TipPng();
  void WarnningPng();

  // --- read access for the runner and tests ----------------------------------------------------------
  // The running scene's game screen (also one on its way out), or null.
  static LumoLayer* inRunningScene();
  Lumo* getBoard() const { return board.get(); }
  LumoHint* getHint() const { return hint.get(); }
  std::size_t getScoreFlightCount() const { return scoreFlights.size(); }
  TimeMeter* getTimeMeter() const { return timeMeter; }
  eng::Node* getHudRoot() const { return hudRoot; }
  eng::Button* getHammerButton() const { return hammerButton; }
  eng::Button* getResetButton() const { return resetButton; }
  eng::Button* getBrushButton() const { return brushButton; }
  eng::Button* getPauseButton() const { return pauseButton; }
  eng::Button* getHintButton() const { return hintButton; }
  const std::array<eng::Button*, 5>& getColourButtons() const { return colourButtons; }
  const std::array<eng::Node*, 5>& getColourMarkers() const { return colourMarkers; }
  eng::TextBMFont* getLevelText() const { return levelText; }
  eng::TextBMFont* getTargetText() const { return targetText; }
  eng::TextBMFont* getScoreText() const { return scoreText; }
  eng::TextBMFont* getCoinText() const { return coinText; }
  eng::Text* getTipText() const { return tipText; }
  eng::Node* getStageClear() const { return stageClear; }
  const std::array<eng::Label*, 2>& getPassTexts() const { return passTexts; }
  eng::Node* getMissionIcon() const { return missionIcon; }
  eng::Label* getHammerCountLabel() const { return hammerCountLabel; }
  eng::Label* getResetCountLabel() const { return resetCountLabel; }
  eng::Label* getBrushCountLabel() const { return brushCountLabel; }
  eng::Node* getIdleAnim() const { return idleAnim; }
  eng::Node* getHammerAnim() const { return hammerAnim; }
  eng::Node* getBrushAnim() const { return brushAnim; }
  eng::Node* getExplosionAnim() const { return explosionAnim; }
  eng::Node* getBrushFigure() const { return brushFigure; }
  eng::Sprite* getHammerTool() const { return hammerTool; }
  eng::Node* getReadyBackdrop() const { return readyBackdrop; }
  // The score the score text shows while it counts up.
  int getShownScore() const { return shownScore; }
  // The passed level's bonus, as the last bonus display event gave it.
  int getPassBonus() const { return passBonus; }
  // Taps on the board are taken.
  bool isTouchOn() const { return touchOn; }

  // Scene tags and z-orders the screen uses.
  static constexpr int kTag = lumo_scene::kGameScreenTag;
  static constexpr int kZOrder = lumo_scene::kGameScreenZ;
  static constexpr int kBadgeTag = 101;
  static constexpr int kColourButtonTag = 1000;  // + colour 1..5
  static constexpr int kColourMarkerTag = 2000;  // + colour 1..5
  static constexpr int kTimerLayerTag = lumo_scene::kTimerLayerTag;
  static constexpr int kCursorZ = 900;
  // The level-clear banner's holder: above the stars (z 0) and the bonus panel (z 6), below the props' bears.
  static constexpr int kStageClearHolderZ = 7;

 private:
  // The display objects are owned by the tree.
  std::unique_ptr<Lumo> board;
  std::unique_ptr<LumoHint> hint;
  eng::Button* hintButton = nullptr;
  eng::Node* hudRoot = nullptr;
  eng::Button* hammerButton = nullptr;
  eng::Button* resetButton = nullptr;
  eng::Button* brushButton = nullptr;
  eng::Button* pauseButton = nullptr;
  eng::Button* undoButton = nullptr;
  eng::Node* cursor = nullptr;  // the keyboard cursor over the board, made on the first key
  int cursorRow = 0;
  int cursorCol = 0;
  std::array<eng::Button*, 5> colourButtons{};
  std::array<eng::Node*, 5> colourMarkers{};
  eng::TextBMFont* levelText = nullptr;
  eng::TextBMFont* targetText = nullptr;
  eng::TextBMFont* scoreText = nullptr;
  eng::TextBMFont* coinText = nullptr;
  eng::Text* tipText = nullptr;
  eng::Node* stageClear = nullptr;
  std::array<eng::Label*, 2> passTexts{};
  eng::Node* missionIcon = nullptr;
  std::array<eng::Node*, 3> starlights{};
  eng::Label* hammerCountLabel = nullptr;
  eng::Label* resetCountLabel = nullptr;
  eng::Label* brushCountLabel = nullptr;
  eng::Node* idleAnim = nullptr;
  eng::Node* hammerAnim = nullptr;
  eng::Node* brushAnim = nullptr;
  eng::Node* explosionAnim = nullptr;
  eng::Node* brushFigure = nullptr;
  eng::Sprite* hammerTool = nullptr;
  int shownScore = 0;
  ReusableQueue<_tagScoreMoveInfo> scoreFlights{kFlightRoom};
  // Made with the screen and used again: the labels that fly with the points of removed stars, and the
  // passed level's bonus label.
  static constexpr std::size_t kFlightRoom = 100;  // a whole board's stars
  NodePool<eng::Label> flightLabels{kFlightRoom};
  std::unique_ptr<eng::Label> bonusLabel;
  void makeFlightLabels();
  static void ReadScoreAhead();  // the fonts of the score's labels
  std::unique_ptr<eng::Label> takeFlightLabel(int score);
  int chosenColour = -1;
  int passBonus = 0;
  std::unique_ptr<eng::Action> hammerPulse;
  std::unique_ptr<eng::Action> brushPulse;
  bool touchOn = true;
  bool pauseOn = false;
  TimeMeter* timeMeter = nullptr;
  eng::Node* moonAnim = nullptr;
  eng::Node* readyBackdrop = nullptr;  // the time mode's ready-and-go overlay while it shows
  // The result dialogs this screen put into the running scene; they leave with the screen.
  eng::Node* winDialog = nullptr;
  eng::Node* failDialog = nullptr;

  static eng::Button* usableButton(eng::Button* b);
  void runPulse(eng::Button* button, const std::unique_ptr<eng::Action>& pulse);
  void makeBadge(eng::Button* button, int count, eng::Label*& label);
  void makePassTexts();
  void loadLayout();
  void addTwinkles();
  // The board steps the screen's timers run, one slot per key and step: a timer's function holds only the
  // screen and its slot's number, small enough to be kept without heap memory.
  struct StepSlot {
    const char* key = nullptr;
    BoardStep step = nullptr;
  };
  std::array<StepSlot, 24> stepSlots{};
  // The slot of `key` and `step` (a new one if there is none yet); the number of slots when all are taken.
  std::size_t slotFor(const char* key, BoardStep step);
  void scheduleStep(const char* key, BoardStep step, double interval, unsigned repeat, double delay);
};

// Shows a game screen the way the main menu starts a level: stores the mode (71 classic, 72 time), starts
// a fresh round, clears the mode's pass and fail records, adds the screen to the running scene at z-order
// 2 with tag 17 and calls StartGame or StartTimeGame. Answers the screen (null without a running scene).
LumoLayer* ShowGameScreen(int mode);
