#pragma once
// Display events the board sends to the game screen.
enum GUI_EVENT_TYPE {
  GUI_EVENT_SCORE = 0,        // current score
  GUI_EVENT_TARGET = 1,       // target score
  GUI_EVENT_LEVEL = 2,        // level
  GUI_EVENT_SELECT = 3,       // stars in the group (0 when none)
  GUI_EVENT_HISTORY = 4,      // best total score
  GUI_EVENT_LEVEL_BEST = 5,   // best score of this level
  GUI_EVENT_BONUS = 6,        // bonus reached while leftovers are cleared
  GUI_EVENT_LEFT = 7,         // stars left when a level is passed
};
