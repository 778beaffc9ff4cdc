#pragma once
// The lucky wheel (tag 9999): one free spin a calendar day; the disk stops on one of eight weighted
// sectors, each granting coins, props or both.
#include "Classes/Common/SceneTags.h"
#include "engine/core/node.h"

namespace eng {
class Label;
class MenuItemImage;
class Node;
class Sprite;
}  // namespace eng

// The prize of one sector of the disk.
struct _tagRoulettePrize {
  int coins = 0;
  int hammers = 0;
  int resets = 0;
  int brushes = 0;
  int textId = 0;  // configuration text of the prize message
};

class RouletteLayer : public eng::Layer {
 public:
  // The opener's flag (the menu passes false); the wheel behaves the same either way.
  explicit RouletteLayer(bool option = false);
  bool init() override;

  // The spin button: a free spin when today is later than the last spin day.
  void runRouletteLayer(eng::Node* sender);
  // Draws the sector and turns the disk.
  void doRouletter();
  // Runs when the disk stops: buttons back, the prize and its message.
  void endRollLottery(eng::Node* node, int sector);
  // Enables or disables the spin and close buttons together.
  void buttonSwtich(bool on);
  // Label and spin button for today.
  void initButton();
  // The close button.
  void closeRouletteUI(eng::Node* sender);
  // The main menu's coin balance and best total.
  void FreshLayers();

  // The sector the draw lands on, from the generator as it stands (draws two or three numbers).
  static int DrawSector(int* jitter);
  static const _tagRoulettePrize& Prize(int sector);

  static constexpr int kTag = lumo_scene::kDailyTag;
  static constexpr int kInnerTag = 9998;
  static constexpr int kTipTag = lumo_scene::kTipTag;
  static constexpr int kTipZ = lumo_scene::kTipZ;
  static constexpr int kSectors = 8;
  static constexpr float kSectorDegrees = 45.f;
  static constexpr float kFullTurns = 1800.f;
  static constexpr double kResetTime = 0.5;
  static constexpr double kSpinTime = 8.0;
  static constexpr double kSettleTime = 0.1;
  static constexpr int kTextReady = 192;
  static constexpr int kTextUsed = 193;

  eng::Sprite* getDisk() const { return disk; }
  eng::MenuItemImage* getSpinButton() const { return spinButton; }
  eng::MenuItemImage* getCloseButton() const { return closeButton; }
  eng::Label* getStatusLabel() const { return statusLabel; }

 private:
  eng::Node* inner = nullptr;
  eng::Sprite* disk = nullptr;              // "ui_cat/luopan.png", the part that turns
  eng::MenuItemImage* spinButton = nullptr; // "ui_cat/anniu.png"
  eng::MenuItemImage* closeButton = nullptr;
  eng::Label* statusLabel = nullptr;
};
