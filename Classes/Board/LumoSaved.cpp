// The saved game of the classic mode: the board text, the level, the score and their digest, written when
// the game is paused and read back when the player continues.
#include <string>

#include "Classes/Board/BoardHost.h"
#include "Classes/Board/BoardRules.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Board/Star.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"

void Lumo::saveCurStars() {
  savedDuringEffect = hammerBusy || brushBusy;
  LumoDataMgr* data = getLumoDataMgr();
  // One commit: a kill in between would leave this board with the level and score of the snapshot before.
  const eng::SettingsGroup keep(eng::settings());
  data->saveCurStarsToFile(rules::encodeGrid(settledGrid()));
  data->setPauseLv(data->getLevel());
  data->setPauseScore(data->getCurScore());
  if (removalQueue.empty()) data->saveCurListRecToFile("");

  std::string stored;
  data->getCurStars(stored);
  data->setCurStarsEnc(
      rules::snapshotDigest(stored, data->getPauseLv(), data->getPauseScore(), data->getCurListRec()));
}

void Lumo::saveAgainAfterEffect() {
  if (savedDuringEffect && !levelEnded) saveCurStars();
  savedDuringEffect = false;
}

rules::Grid Lumo::settledGrid() const {
  rules::Grid g = colourGrid();
  if (removalQueue.empty()) return g;
  // A group is being removed: its points are already in the score, so the board is taken as it will
  // stand once the group is gone, the stars above have fallen and empty columns have closed.
  for (const SelectStar& s : selectedList) {
    if (rules::inBoard(s.row, s.col)) g[s.row][s.col] = 0;
  }
  rules::fall(g);
  rules::closeColumns(g);
  return g;
}

void Lumo::OnResume() {
  LumoDataMgr* data = getLumoDataMgr();
  std::string text;
  data->getCurStars(text);

  if (!text.empty()) {
    const std::string digest =
        rules::snapshotDigest(text, data->getPauseLv(), data->getPauseScore(), data->getCurListRec());
    if (digest != data->getCurStarsEnc()) {
      // A snapshot that does not match its digest was damaged or edited: rather than a broken board, the
      // player gets a fresh game from level 1, started the way a new level starts. The board stays in its
      // opening, so the screen's start sequence builds it as usual.
      eng::logf(eng::LogLevel::Warning,
                "resume refused: the saved board's digest does not match its texts; starting a new game");
      data->setLevel(1);
      data->setCurScore(0);
      if (screen) screen->RestartLevel();
      return;
    }
  }

  opening = false;
  if (screen) screen->SwitchControl(true);
  if (text.empty()) return;

  releaseStars();
  (void)data->getCurListRec();  // kept with the snapshot, never used to restore anything
  data->setCurScore(data->getPauseScore());
  data->setLevel(data->getPauseLv());

  const rules::Grid g = rules::decodeGrid(text);
  for (int r = 0; r < rules::kRows; ++r) {
    for (int c = 0; c < rules::kCols; ++c) {
      if (g[r][c] == 0 || !screen) continue;
      auto star = makeStar(g[r][c], r, c);
      if (!star) continue;
      const rules::Point p = rules::cellCentre(r, c);
      star->setPos({p.x, p.y});
      grid[r][c] = screen->StarLayer().add(std::move(star));
    }
  }

  ready = true;
  starsActive = true;
  passNotified = false;
  setState(std::make_unique<GameRunningState>(this));

  if (!screen) return;
  screen->ShowResumedHead();
  screen->SwitchControl(true);
  eng::Audio& audio = eng::audio();
  audio.stopMusic();
  audio.playMusic("sounds/battle.mp3", true);
  audio.setMusicVolume(data->getBackgroundMusic() == 1 ? 1.f : 0.f);

  // A board saved as its last group was going has no move left: the level ends as it would have in
  // play, instead of waiting for a tap that can never come.
  if (LumoDataMgr::nowMode() == LumoDataMgr::kModeClassic && isLevelEnd()) LevelEndHandle();
}
