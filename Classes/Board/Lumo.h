#pragma once
// The board: one level's 10 x 10 grid of stars and the rules of play. It is not a display node of the
// tree; its stars and effects are display children of the game screen that owns it.
#include <deque>
#include <memory>
#include <vector>

#include "Classes/Common/Records.h"
#include "engine/core/node.h"

class LumoLayer;
class LumoState;
class Star;

struct SelectStar {
  int row = 0;
  int col = 0;
  Star* star = nullptr;  // not owned
};

class Lumo : public eng::Layer {
 public:
  static int m_nSpeed;  // star speed in px/s per axis

  explicit Lumo(LumoLayer* layer);
  ~Lumo() override;
  void onEnter() override;
  // The board start: plays the start sound, begins an opening pattern, starts the level timers.
  bool init() override;

  // --- taps, groups, removal ----------------------------------------------------------------------
  void onClick(eng::Vec2 point);
  bool CheckCanClick() const;
  void onSelect(SelectStar sel);
  void EliminateStar(int row, int col);
  void _ShowSparkPlist();
  void onReduce(int kind);
  void clearSelectStars();
  bool CheckIsShowSparkList() const { return showingSparks; }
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
  void onUpdate(float dt);
  void setUpdate(bool on) { starsActive = on; }
  bool isInitFinish() const;
  void StartTimeLeft(float dt);
  void LevelEndHandle();
  void Praise(int level);
  void PrePraiseCallback();
  void NotifyPassLv();
  void PassGameLv();
  void clearStarsOneByOne();
  void clearStars();
  void gotoNextLevel();
  void gotoCurLevel();
  void setCurScore(int v);
  void setLevel(int l);
  void setHistoryScore(int s);
  void setHistoryLevelScore(int s);
  void setTargetScore(int t);

  // --- opening patterns (steps called by the screen's timers) -------------------------------------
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

  // --- saved game ---------------------------------------------------------------------------------
  void saveCurStars();
  void OnResume();

  // --- read access for the screen, the runner and tests -------------------------------------------
  Star* starAt(int row, int col) const { return grid[row][col]; }
  LumoLayer* getLayer() const { return layer; }
  bool isOpening() const { return opening; }
  bool isReady() const { return ready; }
  std::size_t selectedCount() const { return selectedList.size(); }
  std::size_t pendingCount() const { return removalQueue.size(); }

 protected:
  LumoLayer* layer = nullptr;
  Star* grid[10][10] = {};
  std::unique_ptr<LumoState> curState;
  std::vector<SelectStar> selectedList;
  std::deque<_tagStarPos> removalQueue;
  bool opening = true;
  bool ready = false;
  bool starsActive = false;
  bool settled = true;
  bool showingSparks = false;
  bool hammerBusy = false;
  bool brushBusy = false;
  bool passNotified = false;
  int praiseLevel = 0;
  // The board implementation adds its further members here (opening queues and counters, brush state...).
};
