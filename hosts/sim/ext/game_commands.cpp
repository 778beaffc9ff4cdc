// The game side of the runner: `play classic|time` shows a game screen the way the main menu does,
// `cell ROW COL` taps a board cell, `setboard TEXT` puts a fixed board in play, and the dump fields
// `board`, `round` and `hud` show the game screen's board, the round values and the HUD texts.
#include <string>

#include "Classes/App/AppDelegate.h"
#include "Classes/App/StartupAtlases.h"
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Common/SceneTags.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "engine/ui/label.h"
#include "hosts/sim/ext/first_run.h"
#include "hosts/sim/sim.h"

namespace {

// The game screen at tag 17 of the running scene unless it is on its way out, or null.
LumoLayer* gameScreen() {
  LumoLayer* screen = LumoLayer::inRunningScene();
  return screen && !screen->isDoomed() ? screen : nullptr;
}

void playCommand(sim::Context& c) {
  if (c.argCount() != 1) return c.malformed("play takes classic or time");
  int mode = 0;
  if (c.arg(0) == "classic") {
    mode = LumoDataMgr::kModeClassic;
  } else if (c.arg(0) == "time") {
    mode = LumoDataMgr::kModeTime;
  } else {
    return c.malformed("play takes classic or time, not " + c.arg(0));
  }
  // A second `play` replaces the screen, as leaving to the menu and starting again would (the pause dialog
  // over the old game goes with it); after `start` the level takes the place of the start logo or the main
  // menu, as a start from the menu would.
  sim_ext::loadPlayerDataAtFirstRun();
  if (!PlayStraightAway(mode)) c.error("play: there is no running scene");
}

void cellCommand(sim::Context& c) {
  if (c.argCount() != 2) return c.malformed("cell takes ROW COL");
  const long long row = c.integer(0), col = c.integer(1);
  if (c.isMalformed()) return;
  if (row < 0 || row > 9 || col < 0 || col > 9) return c.error("cell: rows and columns are 0..9");
  if (!gameScreen()) return c.error("cell: there is no game screen");
  const rules::Point centre = rules::cellCentre(row, col);
  sim::queueTap({centre.x, centre.y});
}

void setboardCommand(sim::Context& c) {
  if (c.argCount() != 1) return c.malformed("setboard takes one text of 100 characters");
  LumoLayer* screen = gameScreen();
  if (!screen || !screen->getBoard()) return c.error("setboard: there is no game screen");
  if (!screen->getBoard()->placeStarsFromText(c.arg(0))) {
    c.error("setboard: the text must be 100 characters of 0..5");
  }
}

sim::Json boardField() {
  LumoLayer* screen = gameScreen();
  Lumo* board = screen ? screen->getBoard() : nullptr;
  if (!board) return sim::Json();
  sim::Json j;
  const LumoState* state = board->GetCurState();
  j["status"] = state ? sim::Json(state->GetStatus()) : sim::Json();
  j["grid"] = board->gridText();
  j["moving"] = board->movingCount();
  j["selected"] = board->selectedCount();
  j["pending"] = board->pendingCount();
  j["opening"] = board->isOpening();
  j["ready"] = board->isReady();
  return j;
}

// Null until a mode has been chosen: the round values exist once per mode.
sim::Json roundField() {
  // Always an object: with no mode stored the round values answer 0, as the game itself sees them.
  const int mode = LumoDataMgr::nowMode();
  LumoDataMgr* data = getLumoDataMgr();
  sim::Json j;
  j["mode"] = mode;
  j["level"] = data->getLevel();
  j["score"] = data->getCurScore();
  j["target"] = data->getTargetScoreByLevel(data->getLevel());
  j["timeOver"] = data->getTimeIsOver();
  return j;
}

sim::Json hudField() {
  LumoLayer* screen = gameScreen();
  if (!screen) return sim::Json();
  auto text = [](const eng::Label* l) { return l ? sim::Json(l->getString()) : sim::Json(); };
  sim::Json j;
  j["level"] = text(screen->getLevelText());
  j["target"] = text(screen->getTargetText());
  j["score"] = text(screen->getScoreText());
  j["coins"] = text(screen->getCoinText());
  return j;
}

const bool kPlay = sim::registerCommand("play", playCommand);
const bool kCell = sim::registerCommand("cell", cellCommand);
const bool kSetboard = sim::registerCommand("setboard", setboardCommand);
const bool kBoard = sim::registerDumpField("board", sim::kOrderBoard, boardField);
const bool kRound = sim::registerDumpField("round", sim::kOrderRound, roundField);
const bool kHud = sim::registerDumpField("hud", sim::kOrderHud, hudField);

// The game's texts and tables, read once from the resource root the runner set.
const bool kConf = sim::registerStartupHook([] {
  GameStringData* conf = getGameStringData();
  if (conf->GetWeightsVec()->empty()) conf->LoadConf();
  // What the app keeps loaded from launch on (the colour brush's burst frames among them).
  LoadStartupAtlases();
});

}  // namespace

