/*
 * Holds the registered function pointers in file-level variables and calls through them; a pointer
 * that is null, as all are before setMakers runs, yields a null screen or does nothing.
 */
#include "Classes/Common/GameScreenRole.h"

namespace lumo_screens {
namespace {

GameScreenMaker g_game = nullptr;
LoadingScreenMaker g_loading = nullptr;
GameScreenAhead g_gameAhead;

}  // namespace

void setMakers(GameScreenMaker game, LoadingScreenMaker loading, GameScreenAhead gameAhead) {
  g_game = game;
  g_loading = loading;
  g_gameAhead = gameAhead;
}

void readGameScreenAhead() {
  if (g_gameAhead.read) g_gameAhead.read();
}

void reserveGameScreenAhead() {
  if (g_gameAhead.reserve) g_gameAhead.reserve();
}

std::unique_ptr<LumoGameScreen> makeGameScreen() { return g_game ? g_game() : nullptr; }

std::unique_ptr<eng::Node> makeLoadingScreen() { return g_loading ? g_loading() : nullptr; }

}  // namespace lumo_screens
