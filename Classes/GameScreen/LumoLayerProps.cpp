// The game screen's prop buttons: hammer, reset and brush, the brush's colour choice and the character
// animations that go with them. What a prop does to the stars, and charging it, is the board's part.
#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Common/Motion.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/actions/actions.h"
#include "engine/assets/layout.h"
#include "engine/platform/services.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace {

constexpr int kPrice = 5;  // coins for a prop when its count is 0
constexpr int kHammerTip = 140;
constexpr int kBrushTip = 141;
constexpr int kResetTip = 142;
constexpr int kBlastActionTag = 0x4241;  // the explosion timeline on the explosion node

// Status numbers of the board states the buttons look at.
constexpr int kRunning = 1;
// In an armed state a second press of the same prop's button cancels the prop instead of using it.
constexpr int kHammerArmed = 4;
constexpr int kBrushArmed = 6;

void showTip(eng::Text* tip, int id) {
  if (!tip) return;
  tip->setString(getGameStringData()->GetData(id));
  tip->setVisible(true);
}

// The text is emptied as well as hidden, so an old tip cannot show through if the label is made
// visible before a new text is set.
void hideTip(eng::Text* tip) {
  if (!tip) return;
  tip->setVisible(false);
  tip->setString("");
}

// Brings the idle character back after a prop animation.
void restoreIdle(eng::Node* idle) {
  if (!idle) return;
  idle->resume();
  idle->setVisible(true);
}

}  // namespace

// The stored pulse serves as a pattern: each run gets its own clone, so the same pulse can be
// started again at the next press.
void LumoLayer::runPulse(eng::Button* button, const std::unique_ptr<eng::Action>& pulse) {
  if (button && pulse) button->runAction(pulse->clone());
}

// Every prop press clicks; it does more only while the board takes props (no group queued or bursting, no
// prop effect playing, the level not over). The control timer may have re-enabled the buttons under a
// result dialog, so the button's own state is not enough.
void LumoLayer::OnUsebreak(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  if (!board || !board->CheckPropButtons()) return;
  LumoDataMgr* data = getLumoDataMgr();
  if (boardInState(kRunning)) {
    if (data->getHammerCount() < 1) {
      // The pulses are stopped before the price is checked, so a refused press quiets the buttons
      // too. With no hammer left, 4 coins end here and 5 coins go on.
      StopPropPulses();
      if (data->getCurMoney() < kPrice) return;  // refused: nothing armed, nothing charged
      showTip(tipText, kHammerTip);
      runPulse(hammerButton, hammerPulse);
    } else {
      showTip(tipText, kHammerTip);
      // This has to come before runPulse, because it stops every action on both buttons and would
      // end the new pulse as well.
      StopPropPulses();
      runPulse(hammerButton, hammerPulse);
    }
    runUseBreakAction();
    board->useHammer();  // charged when the hammer hits
  } else if (boardInState(kHammerArmed)) {
    hideTip(tipText);
    if (hammerTool) hammerTool->setVisible(false);
    if (hammerAnim) {
      // Stopping the actions also drops the timeline that runUseBreakAction started. Its
      // last-frame callback would have brought the idle character back, so the cancel does that
      // itself below.
      hammerAnim->stopAllActions();
      hammerAnim->setVisible(false);
    }
    restoreIdle(idleAnim);
    board->changeState(std::make_unique<GameRunningState>(board.get()));
    StopPropPulses();
  }
}

// Swaps the idle character for the hammer animation. The tool sprite is created hidden and appears
// only when the timeline reaches its last frame, which also brings the idle character back.
void LumoLayer::runUseBreakAction() {
  if (auto tool = eng::Sprite::create("ui_cat/tool_item_boom.png")) {
    tool->setPosition(478.f, 950.f);
    tool->setScale(0.45f);
    tool->setVisible(false);
    hammerTool = add(std::move(tool));
  }
  auto timeline = eng::loadTimeline("res/xiaoxiong2.csb");
  if (timeline) {
    timeline->gotoFrameAndPlay(0, false);
    timeline->setLastFrameCallFunc([this] {
      restoreIdle(idleAnim);
      if (hammerAnim) hammerAnim->setVisible(false);
      // The pointer is tested when the callback runs, not when it is made, since EndHammerBlast
      // may have removed the tool and cleared it by then.
      if (hammerTool) {
        hammerTool->setPosition(478.f, 950.f);
        hammerTool->setVisible(true);
      }
    });
  }
  if (idleAnim) {
    idleAnim->pause();
    idleAnim->setVisible(false);
  }
  if (hammerAnim) {
    hammerAnim->setVisible(true);
    hammerAnim->stopAllActions();
    if (timeline) hammerAnim->runAction(std::move(timeline));
  }
}

// The reset has no armed state: it works at the press and cannot be cancelled by a second one. A
// stored reset is used up first, and coins are only touched when the count is 0.
void LumoLayer::OnUsenell(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  if (!board || !board->CheckPropButtons()) return;
  if (!boardInState(kRunning)) return;
  LumoDataMgr* data = getLumoDataMgr();
  if (data->getResetCount() > 0) {
    StartUsenellTextTip();
    StopPropPulses();
    data->setResetCount(data->getResetCount() - 1);
    ShowPropCounts();
    board->useReset();
    // Returning here keeps a press from costing both a stored reset and coins.
    return;
  }
  StopPropPulses();
  if (data->getCurMoney() < kPrice) return;
  StartUsenellTextTip();
  board->useReset();
  // The reset is paid at the press, whatever the board then makes of it.
  const int coins = data->getCurMoney() - kPrice;
  // The balance was read again after useReset, so the price comes off the current amount: 12 coins
  // become 7.
  data->setCurMoney(coins);
  ShowCoin(coins);
}

// With no armed state whose end could clear the tip, a timer hides it after one second.
void LumoLayer::StartUsenellTextTip() {
  showTip(tipText, kResetTip);
  scheduleOnce("UsenellTextTip", [this](float) { hideTip(tipText); }, 1.0);
}

// Works as a switch: from the running state it opens the colour choice, from the armed state it
// closes it again. Neither way charges anything here.
void LumoLayer::OnUsechange(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  if (!board || !board->CheckPropButtons()) return;
  LumoDataMgr* data = getLumoDataMgr();
  if (boardInState(kRunning)) {
    if (data->getChangeColorCount() < 1) {
      if (data->getCurMoney() < kPrice) return;
      showTip(tipText, kBrushTip);
      runPulse(brushButton, brushPulse);
      runUseChangeAction();
      board->OnChangeColor(brushButton ? brushButton->getPosition() : eng::Vec2{});
    } else {
      showTip(tipText, kBrushTip);
      StopPropPulses();
      runPulse(brushButton, brushPulse);
      runUseChangeAction();
      board->OnChangeColor(brushFigure ? brushFigure->getPosition() : eng::Vec2{});
    }
  } else if (boardInState(kBrushArmed)) {
    hideTip(tipText);
    starButtonSwitch(false);
    // starButtonSwitch leaves the colour markers alone, so each of the five is hidden here.
    for (int c = 1; c <= 5; ++c) showBearStar(c, false);
    if (brushAnim) {
      brushAnim->stopAllActions();
      brushAnim->setVisible(false);
    }
    restoreIdle(idleAnim);
    board->changeState(std::make_unique<GameRunningState>(board.get()));
    StopPropPulses();
  }
}

void LumoLayer::runUseChangeAction() {
  auto figureLine = eng::loadTimeline("res/change.csb");
  if (figureLine) {
    figureLine->gotoFrameAndPlay(0, false);
    figureLine->setTimeSpeed(1.2f);
    // Once the figure has arrived it hovers between y 685 and 675 in a loop of two seconds. With
    // reduced motion it stays where the timeline left it.
    figureLine->setLastFrameCallFunc([this] {
      if (!brushFigure || ReducedMotion()) return;
      brushFigure->runAction(eng::act::repeatForever(eng::act::sequence(
          eng::act::moveTo(0.5f, {300.f, 685.f}), eng::act::moveTo(1.f, {300.f, 675.f}),
          eng::act::moveTo(0.5f, {300.f, 680.f}))));
    });
  }
  // The old actions go before starButtonSwitch(true), which starts a fade-in on the same figure.
  // Stopping them later would end that fade, and not stopping them could let a pending fade-out
  // hide and pause the figure.
  if (brushFigure) brushFigure->stopAllActions();
  starButtonSwitch(true);
  if (brushFigure && figureLine) brushFigure->runAction(std::move(figureLine));

  auto bearLine = eng::loadTimeline("res/huxi2.csb");
  if (bearLine) {
    bearLine->gotoFrameAndPlay(0, false);
    bearLine->setTimeSpeed(1.2f);
    bearLine->setLastFrameCallFunc([this] {
      restoreIdle(idleAnim);
      if (brushAnim) brushAnim->setVisible(false);
    });
  }
  if (idleAnim) {
    idleAnim->pause();
    idleAnim->setVisible(false);
  }
  if (brushAnim) {
    brushAnim->setVisible(true);
    brushAnim->stopAllActions();
    if (bearLine) brushAnim->runAction(std::move(bearLine));
  }
}

void LumoLayer::starButtonSwitch(bool on) {
  for (eng::Button* b : colourButtons) {
    if (b) b->setVisible(on);
  }
  if (brushFigure) {
    brushFigure->setVisible(true);
    if (on) {
      // An earlier switch-off may have left the figure paused, and the fade-in needs it running.
      brushFigure->resume();
      brushFigure->runAction(eng::act::fadeIn(0.2f));
    } else {
      eng::Node* figure = brushFigure;
      brushFigure->runAction(eng::act::sequence(eng::act::fadeOut(0.2f), eng::act::delay(0.1f),
                                                eng::act::callFunc([figure] {
                                                  figure->setVisible(false);
                                                  figure->pause();
                                                })));
    }
  }
  for (eng::Button* b : colourButtons) {
    if (b) b->setScale(1.f);
  }
}

void LumoLayer::showBearStar(int colour, bool on) {
  // Colours count from 1 and the arrays from 0, so colour 5 is index 4. Other numbers are ignored,
  // which lets callers pass a colour without checking it.
  if (colour < 1 || colour > 5) return;
  if (eng::Node* m = colourMarkers[colour - 1]) m->setVisible(on);
  if (eng::Button* b = colourButtons[colour - 1]) b->setVisible(on);
}

void LumoLayer::starButtonCallback(eng::Node* sender) {
  // The colour is coded in the button's tag as an offset: kColourButtonTag + 3 stands for colour
  // 3.
  if (sender) ChooseColour(sender->getTag() - kColourButtonTag);
}

void LumoLayer::ChooseColour(int c) {
  for (eng::Button* b : colourButtons) {
    if (b) b->setScale(1.f);
  }
  if (c == chosenColour) {
    // The chosen colour tapped again: back to the full choice.
    showBearStar(c, false);
    starButtonSwitch(true);
    chosenColour = -1;
    return;
  }
  for (int k = 1; k <= 5; ++k) showBearStar(k, false);
  chosenColour = c;
  // This hides all five colour buttons, so the chosen one must be shown after it. For colour 3,
  // marker 3 and button 3 are all that remain.
  starButtonSwitch(false);
  showBearStar(c, true);
}

// Returns true only if the explosion was started, in which case landed is called at its last
// frame. On false landed is never called, so the caller must carry on by itself.
bool LumoLayer::PlayHammerBlast(eng::Vec2 at, std::function<void()> landed) {
  bool blastRuns = false;
  if (explosionAnim) {
    if (auto timeline = eng::loadTimeline("res/baozha.csb")) {
      eng::Node* blast = explosionAnim;
      timeline->setLastFrameCallFunc(std::move(landed));
      // Only an earlier blast is stopped, by its tag, and its callback goes with it. Other actions
      // on the node keep running.
      blast->stopActionByTag(kBlastActionTag);
      blast->setVisible(true);
      // The node is offset from the point of impact: a hit at (300, 400) puts it at (170, 855).
      blast->setPosition(at.x - 130.f, at.y + 455.f);
      timeline->setTag(kBlastActionTag);
      timeline->gotoFrameAndPlay(0, false);
      blast->runAction(std::move(timeline));
      blastRuns = true;
    }
  }
  if (hammerTool) hammerTool->runAction(eng::act::sequence(eng::act::moveTo(0.2f, at), eng::act::hide()));
  return blastRuns;
}

void LumoLayer::EndHammerBlast() {
  if (explosionAnim) explosionAnim->setVisible(false);
  if (hammerTool) {
    // The tool was only hidden after its strike and is still a child. The pointer is cleared with
    // the removal because other methods test it before use.
    hammerTool->removeFromParent();
    hammerTool = nullptr;
  }
}

void LumoLayer::EndColourChoice(int colour) {
  chosenColour = -1;
  starButtonSwitch(false);
  showBearStar(colour, false);
}

int LumoLayer::undoPrice() {
  // Priced in coins like a prop; a configuration without the entry keeps the props' price.
  for (const _tagLogicConfData& d : getGameStringData()->GetLogicConfList()) {
    // The first entry of that name decides. A value of 8 costs 8 coins, and a negative value makes
    // the undo free rather than paying coins out.
    if (d.name == "undo_price") return d.value < 0 ? 0 : d.value;
  }
  return kPrice;
}

void LumoLayer::OnUndo(eng::Node*) {
  eng::audio().playEffect("sounds/e_clickpop.mp3");
  if (!board || !board->CanUndo()) return;
  LumoDataMgr* data = getLumoDataMgr();
  const int price = undoPrice();
  if (data->getCurMoney() < price) return;  // refused: nothing taken back, nothing charged
  // Coins are taken only after the board reports that it has undone the removal, so a failed undo
  // costs nothing.
  if (!board->UndoLastRemoval()) return;
  data->setCurMoney(data->getCurMoney() - price);
  ShowCoin(data->getCurMoney());
  // The score text can only count upwards, so after an undo it is set straight to the current
  // score and flights still queued are dropped.
  settleScoreFlight();
}

void LumoLayer::StopPropPulses() {
  for (eng::Button* b : {hammerButton, brushButton}) {
    if (!b) continue;
    // Stopping can catch a button at any size within its pulse, so it is eased back to scale 0.8.
    b->stopAllActions();
    b->runAction(eng::act::scaleTo(0.3f, 0.8f));
  }
}
