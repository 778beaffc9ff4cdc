#pragma once
// The game's end of the platform bridge: usage events, the more-games page, ending the app, and whether
// the platform provides a user id. Built with new at start-up; reached through Instance().
#include <string>

#include "Classes/Common/CSingleton.h"

class GB_SDK_Interface : public CSingleton<GB_SDK_Interface> {
 public:
  // Reports a usage event; when the platform has the method the store's send flag is set first.
  void AddData(int code);
  // Asks the platform to send the recorded events.
  void SendData();
  // Opens the more-games page; answers whether the platform has it.
  bool More();
  // Asks the platform to end the app.
  void FinishGame();
  // The platform's answer, kept; a platform without the method gets the kept answer.
  bool isYLF();

 private:
  bool ylfFlag = false;
};

// The game side of the platform's two callbacks; both run on the main thread.
// The platform's pause request: the timer layer's pause dispatcher, when a scene holds it.
void GB_StartPauseBtn();
// The player's user id from the platform: stored, and shown by the main menu when it is up.
void GB_returnUserId(const std::string& id);
// Routes the platform's pause and user-id requests (eng::PlatformRequests) to the two above.
void GB_InstallPlatformHandlers();
// Reports a usage event the way AddData does, also before start-up has built the bridge object (tests,
// the runner without `start`); answers whether the platform has the method.
bool GB_ReportUsage(int code);
