#pragma once
// Tags and z-orders of the screens and dialogs in the running scene. Screens and dialogs find each other
// only by these tags; each value is defined here once, and a class's own kTag / kZOrder name it from here.
namespace lumo_scene {

inline constexpr int kTimerLayerTag = 10, kTimerLayerZ = 0;
inline constexpr int kMainMenuTag = 12, kMainMenuZ = 0;
// A retried level's screen goes in at z-order 5.
inline constexpr int kGameScreenTag = 17, kGameScreenZ = 2, kGameScreenRetryZ = 5;
inline constexpr int kWinDialogTag = 24, kWinDialogZ = 10;
inline constexpr int kFailDialogTag = 25, kFailDialogZ = 20;
// The bonus panel is a child of the game screen, not of the scene.
inline constexpr int kBonusPanelTag = 34, kBonusPanelZ = 6;
// Short prize and tip messages.
inline constexpr int kTipTag = 35, kTipZ = 100;
inline constexpr int kHelpTag = 39, kHelpZ = 5;
// The statistics page over the menu.
inline constexpr int kStatsTag = 45, kStatsZ = 5;
inline constexpr int kPauseTag = 40, kPauseZ = 100;
inline constexpr int kContinueTag = 42, kContinueZ = 6;
inline constexpr int kLoadingTag = 43, kLoadingZ = 2;
inline constexpr int kGiftTag = 60, kGiftZ = 10;
inline constexpr int kExitTag = 62, kExitZ = 999;
// The sign-in calendar or the lucky wheel; z-order 100 when the menu's daily sequence opens it.
inline constexpr int kDailyTag = 9999, kDailyZ = 10, kDailySequenceZ = 100;

}  // namespace lumo_scene
