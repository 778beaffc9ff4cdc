#pragma once
// Small helpers shared by the level result dialogs.
#include "engine/core/director.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"

class LumoLayer;
class AwardScoreLayer;

namespace lumo_results {

constexpr int kGameScreenTag = 17;
constexpr int kAwardPanelTag = 34;

inline eng::Size visibleSize() { return eng::Director::instance().getVisibleSize(); }
inline eng::Vec2 visibleOrigin() { return eng::Director::instance().getVisibleOrigin(); }

// The running scene's game screen (tag 17), or null.
LumoLayer* gameScreen();
// Hides the game screen's bonus panel (tag 34) when both are there.
void hideAwardPanel();
// Loads a sprite atlas into the frame cache once.
void ensureAtlas(const char* plist);
// Loads a layout with its timeline looping from frame 0; null when the file is missing.
eng::NodePtr loopingLayout(const char* file);

}  // namespace lumo_results
