#include "Classes/Common/GameScreenRole.h"

namespace lumo_screens {
namespace {

GameScreenMaker g_game = nullptr;
LoadingScreenMaker g_loading = nullptr;

}  // namespace

void setMakers(GameScreenMaker game, LoadingScreenMaker loading) {
  g_game = game;
  g_loading = loading;
}

std::unique_ptr<LumoGameScreen> makeGameScreen() { return g_game ? g_game() : nullptr; }

std::unique_ptr<eng::Node> makeLoadingScreen() { return g_loading ? g_loading() : nullptr; }

}  // namespace lumo_screens
