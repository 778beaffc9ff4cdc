#pragma once
class LumoLayer;

// The application's start-up and its background and foreground handling. Hosts make the window and
// install the platform services, then call these.
class AppDelegate {
 public:
  // Configuration, resource manifest, platform bridge, display, the one scene with the timer layer
  // and the start logo. Runs once; answers success.
  bool applicationDidFinishLaunching();
  // Stops the drawing loop, pauses the background music and the engine's timers and actions.
  void applicationDidEnterBackground();
  // The reverse of the three.
  void applicationWillEnterForeground();
};

// Registers how the game screen and the loading screen are made (Common/GameScreenRole.h), for the main menu
// and the loading screen that open them; the one place that names the screen's class. Launching does it
// first; a test that opens the menu without launching calls it.
void RegisterScreenMakers();

// Takes the start logo and the main menu out of the running scene, for developer entry points that
// open a level straight after start-up (the runner's `play`, the desktop's --play).
void ClearStartScreens();

// The developer entry points' level of `mode` (71 or 72) straight away: the start logo, the main menu and
// a game already on screen (with its pause dialog) give way to it, as leaving to the menu and starting
// again would. Null without a running scene.
LumoLayer* PlayStraightAway(int mode);
