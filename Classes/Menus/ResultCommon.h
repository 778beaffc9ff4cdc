#pragma once
// Small helpers shared by the dialogs of the menus: the level results, the sign-in calendar, the wheel and
// the free-coin gift.
#include "Classes/Common/SceneTags.h"
#include "engine/core/director.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"

class LumoGameScreen;
class AwardScoreLayer;
class CenterLayer;

namespace lumo_results {

constexpr int kGameScreenTag = lumo_scene::kGameScreenTag;
constexpr int kAwardPanelTag = lumo_scene::kBonusPanelTag;

inline eng::Size visibleSize() { return eng::Director::instance().getVisibleSize(); }

// The running scene's game screen (tag 17), or null.
LumoGameScreen* gameScreen();
// Hides the game screen's bonus panel (tag 34) when both are there.
void hideAwardPanel();
// Loads a sprite atlas into the frame cache once.
void ensureAtlas(const char* plist);
// Loads a layout with its timeline looping from frame 0; null when the file is missing.
eng::NodePtr loopingLayout(const char* file);

// The running scene's child with `tag` unless it is on its way out, or null.
eng::Node* liveSceneChild(int tag);
// The main menu (tag 12) while it is up and not leaving, or null.
CenterLayer* liveMainMenu();

}  // namespace lumo_results
