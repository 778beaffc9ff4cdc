// The application shell in the runner: `start` runs the start-up the platform runs at launch (the one
// scene, the timer layer, the start logo and, as the logo ends, the main menu), `background` /
// `foreground` go through the application's own handlers, and `restart` ends the app as a phone does and
// launches it again on the same profile.
#include "Classes/App/AppDelegate.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/Interface/Base/LoadConf.h"
#include "Classes/SDK/GB_SDK_Interface.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/platform/bridge.h"
#include "hosts/sim/ext/first_run.h"
#include "hosts/sim/sim.h"

namespace {

AppDelegate g_app;
bool g_hasRun = false;  // the app has run in this process: from then on its player data is its own

// The runner read the configuration for scripts without `start`; start-up reads it again itself, and the
// tables must not hold each entry twice.
void launch() {
  getGameStringData()->Clear();
  g_app.applicationDidFinishLaunching();
}

void startCommand(sim::Context& c) {
  if (c.argCount() != 0) return c.malformed("start takes 0 arguments");
  sim_ext::loadPlayerDataAtFirstRun();
  launch();
}

// The application's handlers do the whole of what going to the background and back means (drawing
// loop, music, timers and actions), so they replace the runner's own entries rather than repeat them.
void backgroundCommand(sim::Context& c) {
  if (c.argCount() != 0) return c.malformed("background takes 0 arguments");
  g_app.applicationDidEnterBackground();
}

void foregroundCommand(sim::Context& c) {
  if (c.argCount() != 0) return c.malformed("foreground takes 0 arguments");
  g_app.applicationWillEnterForeground();
}

// The app is killed at this frame (nothing it would still write reaches the profile) and launched again:
// what start-up builds for the life of the process is built afresh, the player data is read back from the
// file, and the start-up runs.
void restartCommand(sim::Context& c) {
  if (c.argCount() != 0) return c.malformed("restart takes 0 arguments");
  sim::relaunch();
  g_hasRun = true;  // the relaunch has loaded the player data from the profile
  launch();
}

const bool kRelaunch = sim::registerRelaunchHook([] {
  delete LoadConf::Instance();
  delete GB_SDK_Interface::Instance();
  LumoDataMgr::ResetForTests();
});

// A new run of the runner (a script of lumo-flow's, say) has not run the app yet.
const bool kNewRun = sim::registerStartupHook([] { g_hasRun = false; });

const bool kStart = sim::registerCommand("start", startCommand);
const bool kRestart = sim::registerCommand("restart", restartCommand);
const bool kBackground = sim::registerCommand("background", backgroundCommand);
const bool kForeground = sim::registerCommand("foreground", foregroundCommand);

// Start-up routes the platform's requests to the game; they must not outlive the run.
const bool kShutdown = sim::registerShutdownHook([] { eng::PlatformRequests::instance().clearHandlers(); });

}  // namespace

void sim_ext::loadPlayerDataAtFirstRun() {
  if (g_hasRun) return;
  g_hasRun = true;
  LumoDataMgr::ResetForTests();
}

