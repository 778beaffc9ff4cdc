#include "Classes/Common/GameScreenRole.h"

namespace lumo_screens {
namespace {

GameScreenMaker g_game = nullptr;
LoadingScreenMaker g_loading = nullptr;
ReadAhead g_gameAhead = nullptr;

}  // namespace

void setMakers(GameScreenMaker game, LoadingScreenMaker loading, ReadAhead gameAhead) {
  g_game = game;
  g_loading = loading;
  g_gameAhead = gameAhead;
}

void readGameScreenAhead() {
  if (g_gameAhead) g_gameAhead();
}

std::unique_ptr<LumoGameScreen> makeGameScreen() { return g_game ? g_game() : nullptr; }

std::unique_ptr<eng::Node> makeLoadingScreen() { return g_loading ? g_loading() : nullptr; }

}  // namespace lumo_screens
