#pragma once
// Roles that layers of the running scene play for code that finds them by tag (Common/SceneTags.h) and
// must not depend on their classes: the platform's callbacks reach the timer layer and the main menu
// through these, the lucky wheel its tip message's owner.
#include <string>

namespace eng {
class Node;
}

// The timer layer's pause entry (tag 10): the back key, the pause button and the platform's pause
// request all open the pause dialog through it.
class LumoPauseDispatcher {
 public:
  virtual ~LumoPauseDispatcher() = default;
  virtual void StartPauseBtn() = 0;
};

// The main menu's user-id line (tag 12): the platform's user id, with its label, is shown through it.
class LumoUserIdView {
 public:
  virtual ~LumoUserIdView() = default;
  virtual void SetUserId(std::string text) = 0;
};

// The timer layer's removal of a tip message (tag 10): the layer outlives every dialog, so a message that
// a dialog put up ends through it.
class LumoTipOwner {
 public:
  virtual ~LumoTipOwner() = default;
  virtual void CloseTipMsg(eng::Node* node) = 0;
};
