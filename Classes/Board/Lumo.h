#pragma once
// The board: one level's 10 x 10 grid of stars and the rules of play. It is not a display node of the
// tree; its stars and effects are display children of the screen that owns it, which it reaches only
// through BoardHost.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Star.h"
#include "Classes/Common/NodePool.h"
#include "Classes/Common/ReusableQueue.h"
#include "Classes/Common/Records.h"
#include "engine/core/node.h"

class BoardHost;
class LumoState;
class GameInitState;
class GamePassLevelState;
class GameOverState;

struct SelectStar {
  int row = 0;
  int col = 0;
  Star* star = nullptr;  // not owned
};

class Lumo {
 public:
  static int m_nSpeed;  // star speed in px/s per axis

  explicit Lumo(BoardHost* screen);
  ~Lumo();
  Lumo(const Lumo&) = delete;
  Lumo& operator=(const Lumo&) = delete;
  // Asks for the files a board reads when it is made to be read on the loader's worker.
  static void ReadAhead();
  // Makes the memory every board's play shares (kept for good) when its description is read already, so
  // that making a board finds it made.
  static void ReserveAhead();
  // The board start: plays the start sound, begins an opening pattern, has the screen start the level
  // timers (the board is no node of the tree: its steps run on the screen's timers).
  bool init();

  // --- taps, groups, removal ----------------------------------------------------------------------
  void onClick(eng::Vec2 point);
  bool CheckCanClick() const;
  void onSelect(SelectStar sel);
  void EliminateStar(int row, int col);
  void _ShowSparkPlist();
  void onReduce(int kind);
  void clearSelectStars();
  bool CheckIsShowSparkList() const { return showingSparks; }
  // A prop button does more than click only while this holds: the opening is over, no tapped group waits
  // in the removal queue or bursts, no prop effect plays, and the level has neither ended nor run out of
  // time. It holds whatever the screen's control timer did to the buttons.
  bool CheckPropButtons() const;
  // A prop may start now: the prop buttons answer and the board is in play (running state). Every action
  // that changes the board on the player's behalf (undo, hint) is refused exactly where this is false.
  bool CheckCanUseProp() const;
  bool isNeedHoriAdjust() const;
  int getCheckEndCol() const;
  int getCheckEndRow(int col) const;
  int getLeftStarNum() const;
  bool isLevelEnd() const;
  bool isGameOver() const;

  // --- state machine and level flow ---------------------------------------------------------------
  void changeState(std::unique_ptr<LumoState> next);
  // Makes `state` current directly (no exit or enter runs).
  void setState(std::unique_ptr<LumoState> state);
  LumoState* GetCurState() const { return curState.get(); }
  // The current state's status number, -1 without a state.
  int curStatus() const;
  // The centre of a cell on the screen (asked several times for every star an opening places).
  static eng::Vec2 centre(int row, int col) {
    const rules::Point p = rules::cellCentre(row, col);
    return {p.x, p.y};
  }
  void onUpdate(float dt);
  void setUpdate(bool on) { starsActive = on; }
  bool isInitFinish() const;
  // Every 0.1 s from the board start until play is possible; then starts the time mode's clock.
  void StartTimeLeft();
  void LevelEndHandle();
  void Praise(int level);
  void PrePraiseCallback();
  void NotifyPassLv();
  void PassGameLv();
  void clearStarsOneByOne();
  void clearStars();
  void setCurScore(int v);
  void setLevel(int l);
  void setHistoryScore(int s);
  void setHistoryLevelScore(int s);
  void setTargetScore(int t);

  // --- opening patterns (steps called by the screen's timers) -------------------------------------
  // A stepped pattern's timer: its name, its step and the step's interval in seconds.
  struct OpeningTimer {
    const char* key;
    void (Lumo::*step)();
    double interval;
  };
  void _InitStarsBound();
  void _InitStarsOneByOne();
  void _StartInitStarsFromTopRight();
  void _StartInitStarsFromTopLeft();
  void _StartInitStarsBoundOneByOne();
  void _InterRotation();
  void _ReverseInterRotation();
  void _InitColBound();
  void _InitRowBound();
  void _InitStarsOneByOneCallback();
  void _StartInitStarsFromTopRightHandle();
  void _StartInitStarsFromTopLeftHandle();
  void _StartInitStarsBoundOneByOneCallback();
  void _InterRotationCallback();
  void _ReverseInterRotationCallback();
  void _InitColBoundCallback();
  void _InitRowBoundCallback();

  // --- props --------------------------------------------------------------------------------------
  void useHammer();
  void useReset();
  void useChangeColor();
  void OnChangeColor(eng::Vec2 point);
  void onClick_ChangeColor(eng::Vec2 point);
  int GetChangeColor(eng::Vec2 point) const;
  // Starts the brush effect on a cell and answers it; null for a cell outside the board or without the
  // effect's pictures.
  eng::Node* GenChangeColorCatEffect(int row, int col);
  void ChangeColorCatEffectCallback(eng::Node* effect);
  void DestoryCatEffectCallback(eng::Node* node);

  // --- undo -------------------------------------------------------------------------------------
  // The last group removal of this level can be taken back now: one was made since the level started, the
  // last prop took effect or the last undo; props are accepted (CheckCanUseProp) and every star rests.
  bool CanUndo() const;
  // Puts back the stars and the score from just before the last group removal; false (nothing changed)
  // when CanUndo() is false. The screen charges it.
  bool UndoLastRemoval();

  // --- saved game ---------------------------------------------------------------------------------
  void saveCurStars();
  // At the landing of a hammer blast or a brush: a snapshot taken while it played is taken again, so that
  // the board saved and the prop paid agree.
  void saveAgainAfterEffect();
  void OnResume();

  // --- read access for the screen, the runner and tests -------------------------------------------
  Star* starAt(int row, int col) const { return grid[row][col]; }
  BoardHost* getScreen() const { return screen; }
  bool isOpening() const { return opening; }
  // Stars made and not on the board (made before play, or taken off it).
  std::size_t spareStarCount() const { return idleStars.idleCount() + leavingStars.size(); }
  bool isReady() const { return ready; }
  std::size_t selectedCount() const { return selectedList.size(); }
  std::size_t pendingCount() const { return removalQueue.size(); }
  bool isSettled() const { return settled; }
  bool isStarsActive() const { return starsActive; }
  bool isHammerBusy() const { return hammerBusy; }
  bool isBrushBusy() const { return brushBusy; }
  bool isPassNotified() const { return passNotified; }
  int getPraiseLevel() const { return praiseLevel; }
  int getBrushColour() const { return brushColour; }
  // The opening pattern the board start chose (after any fallback), -1 before the start.
  int getOpeningPattern() const { return openingPattern; }
  // True once the level's end has been handled; later calls of LevelEndHandle change nothing.
  bool isLevelEnded() const { return levelEnded; }
  // The 100-character board text, bottom row first ('0' empty, '1'..'5' colours).
  std::string gridText() const;
  // Stars whose last per-frame step moved them.
  int movingCount() const;
  // Puts stars from a board text with every star at rest in its cell, ends any opening and makes the board
  // ready for taps in a new GameRunningState, as its first rest does (controls and pause button on, level
  // music); score and level stay. A board start after it keeps these stars in place of an opening; after a
  // level's end the board is in play again and its level can end again. False (nothing changed) unless the
  // text is 100 characters of '0'..'5'.
  bool placeStarsFromText(std::string_view text);
  // Detaches every star from the screen and forgets it (before the screen's children go).
  void releaseStars();
  // Starts opening pattern `pattern` (0..8); false for another number.
  bool startOpening(int pattern);
  // With reduced motion: runs the opening timer's remaining steps at once, in order, so the same colours are
  // drawn (every star placed in its cell).
  void runOpeningAtOnce();

 private:
  friend class GameInitState;
  friend class GamePassLevelState;
  friend class GameOverState;

  // Makes a star of a random colour for (row, col) at `start`, heading for its cell centre, attaches it
  // to the screen with `motion` (may be null) and stores it in the grid.
  Star* placeOpeningStar(int row, int col, eng::Vec2 start, eng::ActionPtr motion);
  // A star for (row, col) as Star::create makes one, from the pool while it has one; null when the picture
  // cannot be loaded.
  std::unique_ptr<Star> makeStar(int colour, int row, int col);
  void hammerTap(int row, int col, eng::Vec2 point);
  // Takes a star off the screen; it goes back to the pool at the next step.
  void detachStar(Star* star);
  // What play needs, made with the board (before its level starts), so that frames make nothing.
  void prepareForPlay();
  void startSpark(eng::Vec2 at, float duration, int z);
  void startOpeningTimer(const OpeningTimer& timer);
  void stopOpeningTimers();
  // The opening has landed: stars move on their own, the level's music starts.
  void endOpening();
  // The board is at rest after its opening for the first time: taps, controls and the pause button on.
  void firstRest();
  bool validPattern(int pattern, const char** why) const;
  // Puts a star of each colour of `g` at rest in its cell (the grid must be empty).
  void placeRestingStars(const rules::Grid& g);
  rules::Grid colourGrid() const;
  // The colours as the board will stand once a removal under way has finished (the grid itself when
  // none is).
  rules::Grid settledGrid() const;

 protected:
  // Empties one cell at a level's end with its burst; false when the cell is empty.
  bool burstLeftover(int row, int col);

  BoardHost* screen = nullptr;
  rules::GridOf<Star*> grid{};  // [row][col]; null is an empty cell
  std::unique_ptr<LumoState> curState;
  std::vector<SelectStar> selectedList;
  ReusableQueue<_tagStarPos> removalQueue{rules::kCells};
  bool opening = true;
  bool ready = false;
  bool starsActive = false;
  bool settled = true;
  bool showingSparks = false;
  bool hammerBusy = false;
  bool brushBusy = false;
  bool passNotified = false;
  int praiseLevel = 0;
  // Opening patterns.
  ReusableQueue<_tagStarPos> openingQueue{rules::kCells};   // pattern 1
  ReusableQueue<_tagStarPos> rotationQueue{rules::kCells};  // patterns 5 and 6
  int firstCounter = 0;   // patterns 2, 3, 4
  int secondCounter = 0;  // patterns 2, 4
  int thirdCounter = 9;   // pattern 3
  int lineCounter = 0;    // patterns 7, 8
  int openingPattern = -1;
  const OpeningTimer* openingTimer = nullptr;  // the stepped pattern's, once one was started
  // The brush: the colour being painted and the cell it paints.
  int brushColour = -1;
  int brushTargetCol = 0;
  int brushTargetRow = 0;
  bool levelEnded = false;
  bool placedBeforeStart = false;  // stars from a board text wait for the board start
  // The last snapshot was taken while a hammer blast or a brush played: it shows the board before the
  // effect, which may still land (and be paid) under the pause dialog, so the landing saves again.
  bool savedDuringEffect = false;
  // The board and score from just before the last group removal, while it can still be taken back.
  bool undoValid = false;
  std::string undoGrid;
  int undoScore = 0;
  int undoCount = 0;    // stars of the group
  int undoBiggest = 0;  // the biggest group on record before it
  // States replaced since the last frame: any of them may still be running its own step (a step that
  // changes state twice leaves two), so all are freed together at the next frame.
  std::vector<std::unique_ptr<LumoState>> retiredStates;
  // Made before play and used again. A star taken off the board waits in leavingStars until the next step,
  // so that a pointer to it kept during a frame never names a star placed in that frame.
  NodePool<Star> idleStars{2 * rules::kCells};
  std::vector<std::unique_ptr<Star>> leavingStars;
  std::array<std::shared_ptr<eng::SpriteFrame>, 5> starPictures{};  // by colour - 1
  std::array<NodePool<eng::Sprite>, 5> praisePictures;               // by praise level (1..4)
  std::vector<rules::Cell> groupCells;  // the tapped group
  std::vector<int> flightScores;        // the points of its stars as they fly
};
