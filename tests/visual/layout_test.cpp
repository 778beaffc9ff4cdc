// Each effect lands where the player looks, and every text can be read: checked on the real screens with
// the software renderer's text measures. The pictures of the same moments come from tests/visual/tour.sim.
#include <functional>
#include <string>
#include <vector>

#include "Classes/Board/Lumo.h"
#include "Classes/Board/LumoState.h"
#include "Classes/Board/Star.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/GameScreen/TimeMeter.h"
#include "Classes/Menus/AwardLayer.h"
#include "Classes/Menus/CenterLayer.h"
#include "Classes/Menus/DailyAwardLayer.h"
#include "Classes/Menus/ExitLayer.h"
#include "Classes/Menus/GameFailLayer.h"
#include "Classes/Menus/GameWin.h"
#include "Classes/Menus/HelpLayer.h"
#include "Classes/Menus/IfContinue.h"
#include "Classes/Menus/PauseLayer.h"
#include "engine/ui/sprite.h"
#include "tests/visual/visual_fixture.h"

namespace {

constexpr int kClassic = 71;
constexpr int kTime = 72;

Box cellBox(int row, int col) {
  const float x = col * 72.f, y = 180.f + row * 72.f;
  return {x, y, x + 72.f, y + 72.f};
}

// A full board of five colours with no two neighbours alike: taps remove nothing, the hammer has stars
// everywhere.
std::string noGroupBoard() {
  std::string s;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) s += static_cast<char>('1' + (r * 3 + c) % 5);
  return s;
}

}  // namespace

class GameLookTest : public VisualTest {
 protected:
  // A level started as the menu starts one, past its opening, with `board` in play.
  LumoLayer* play(int mode, const std::string& board) {
    LumoLayer* screen = ShowGameScreen(mode);
    EXPECT_NE(screen, nullptr);
    if (!screen) return nullptr;
    advance(7.0);
    EXPECT_TRUE(screen->getBoard()->placeStarsFromText(board));
    frame();
    return screen;
  }
  void tapCell(int row, int col) { tapAt({col * 72.f + 36.f, row * 72.f + 216.f}); }
};

// The blast is laid out on the tapped star, wherever the star is, from the first frame to the last.
TEST_F(GameLookTest, HammerBlastCoversTheHitCell) {
  const struct {
    int row, col;
  } cells[] = {{4, 4}, {0, 0}, {9, 9}, {0, 9}, {9, 0}, {5, 2}};
  data()->setHammerCount(20);
  for (const auto& cell : cells) {
    SCOPED_TRACE("cell " + std::to_string(cell.row) + "," + std::to_string(cell.col));
    if (eng::Node* old = scene()->getChildByTag(LumoLayer::kTag)) old->removeFromParent();
    LumoLayer* screen = play(kClassic, noGroupBoard());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->getHammerButton(), nullptr);
    tap(screen->getHammerButton());
    ASSERT_EQ(found(screen->getBoard()->GetCurState())->GetStatus(), 4);
    tapCell(cell.row, cell.col);
    const eng::Node* blast = screen->getExplosionAnim()->findByName("blast");
    ASSERT_NE(blast, nullptr);
    int checked = 0;
    for (; checked < 30 && shown(blast); ++checked, frames(2)) {
      const Box b = worldBox(blast);
      EXPECT_TRUE(b.contains(cellBox(cell.row, cell.col), 0.f)) << "frame " << 2 * checked << ": blast " << b;
    }
    EXPECT_GT(checked, 10) << "the blast shows for its half second";
  }
}

// Reaching the target with stars left: the banner blinks and rests above every star and inside the screen.
TEST_F(GameLookTest, StageClearBannerIsDrawnAboveEveryStarWhileShown) {
  std::string board(30, '1');  // 30 red stars: 4500 points, the target of level 1 is 800
  for (int r = 3; r < 10; ++r) board += (r % 2) ? "2233445522" : "4455223344";
  LumoLayer* screen = play(kClassic, board);
  ASSERT_NE(screen, nullptr);
  eng::Node* banner = screen->getStageClear();
  ASSERT_NE(banner, nullptr);
  tapCell(0, 0);
  ASSERT_TRUE(runUntil([&] { return shown(banner); }, 8 * 60));
  int checked = 0;
  for (int f = 0; f < 3 * 60; ++f, frame()) {
    if (!shown(banner)) continue;  // between blinks
    std::vector<const eng::Node*> order;
    drawOrder(scene(), order);
    const int bannerAt = drawIndex(order, banner);
    const Box bb = worldBox(banner);
    EXPECT_TRUE(screenBox().contains(bb)) << "banner " << bb << " at frame " << f;
    for (const eng::Node* n : order) {
      if (!dynamic_cast<const Star*>(n) || !shown(n)) continue;
      if (worldBox(n).overlapArea(bb) <= 0.f) continue;
      EXPECT_GT(bannerAt, drawIndex(order, n)) << "a star over the banner at frame " << f;
    }
    ++checked;
  }
  EXPECT_GT(checked, 60);
  EXPECT_EQ(found(screen->getBoard()->GetCurState())->GetStatus(), 1) << "the stars left are still in play";
}

// The points fly to (208 + f, 192 + 330 f); the score they add to is drawn there.
TEST_F(GameLookTest, ScoreFlightEndsOnTheScore) {
  LumoLayer* screen = ShowGameScreen(kClassic);
  ASSERT_NE(screen, nullptr);
  const float f = 720.f / 320.f;
  const eng::Vec2 end{208.f + f, 192.f + 330.f * f};
  for (const char* score : {"0", "20", "12500"}) {
    screen->getScoreText()->setString(score);
    auto flying = eng::TextBMFont::create("15", "fonts/lumo_w.fnt");
    ASSERT_NE(flying, nullptr);
    flying->setPosition(end);
    const Box fly = worldBox(screen->add(std::move(flying)));
    const Box at = worldBox(screen->getScoreText());
    EXPECT_TRUE(at.contains(end) || at.overlapArea(fly) >= 0.3f * fly.w() * fly.h())
        << "score " << score << " at " << at << ", the flight ends at " << fly;
  }
}

// The time bar at visible height - 363 has its room: no bear, score or button is drawn across it.
TEST_F(GameLookTest, TimeBarCrossesNothingOfTheHead) {
  LumoLayer* screen = play(kTime, noGroupBoard());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->getTimeMeter(), nullptr);
  const Box bar = worldBox(screen->getTimeMeter()->basePicture);
  EXPECT_NEAR((bar.y0 + bar.y1) / 2, 1280.f - 363.f, 1.f);
  for (const char* name : {"bear", "curScore", "score_panel", "btn_paused", "icon_missiond"}) {
    std::vector<const eng::Node*> order;
    drawOrder(screen, order);
    for (const eng::Node* n : order) {
      if (n->getName() != name || !shown(n)) continue;
      EXPECT_EQ(worldBox(n).overlapArea(bar), 0.f) << name << " " << worldBox(n) << " crosses the bar " << bar;
    }
  }
}

// From the last removal to the won dialog at rest, no two texts of the end of the level cover each other.
TEST_F(GameLookTest, EndOfLevelTextsNeverOverlap) {
  // One pair to remove leaves 4 stars and no group: the bonus passes level 1.
  LumoLayer* screen = play(kClassic, "1123000000450000000000000000000000000000000000000000000000000000000000000000000000000000000000000000");
  ASSERT_NE(screen, nullptr);
  tapCell(0, 0);
  auto win = [&] { return dynamic_cast<GameWin*>(scene()->getChildByTag(24)); };
  int winFrames = 0;  // frames since the won dialog came in; its slide lasts 1.5 s
  eng::Vec2 bannerWas = screen->getStageClear()->getPosition();
  for (int f = 0; f < 25 * 60 && winFrames < 2 * 60; f += 2, frames(2)) {
    std::vector<std::pair<std::string, Box>> boxes;
    // The banner is read where it blinks and where it rests; its 0.2 s hop between the two may sweep
    // over the bonus.
    const eng::Vec2 bannerAt = screen->getStageClear()->getPosition();
    const bool hopping = bannerAt.x != bannerWas.x || bannerAt.y != bannerWas.y;
    bannerWas = bannerAt;
    if (shown(screen->getStageClear()) && !hopping) boxes.push_back({"banner", worldBox(screen->getStageClear())});
    for (const eng::Label* t : shownTexts(screen)) {
      // The head-up display keeps its own place; the sequence's texts are the screen's own labels and the
      // bonus panel's.
      if (t->getName() == "StageNum" || t->getName() == "ObjectScore" || t->getName() == "CoinNum" ||
          t->getName() == "curScore")
        continue;
      // The points of the last removal fly in labels of their own, one behind the other.
      if (dynamic_cast<const eng::Label*>(t->getParent())) continue;
      boxes.push_back({t->getString(), worldBox(t)});
    }
    if (GameWin* w = win(); w && shown(w)) {
      winFrames += 2;
      for (const eng::Label* t : shownTexts(w)) boxes.push_back({t->getString(), worldBox(t)});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_EQ(boxes[i].second.overlapArea(boxes[j].second), 0.f)
            << "frame " << f << ": \"" << boxes[i].first << "\" " << boxes[i].second << " and \"" << boxes[j].first
            << "\" " << boxes[j].second;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(winFrames, 0) << "the won dialog came in";
}

class DialogLookTest : public VisualTest {};

// Every text of every dialog lies inside its panel and inside the 720 x 1280 screen.
TEST_F(DialogLookTest, EveryTextLiesInsideItsPanelAndTheScreen) {
  struct Case {
    const char* what;
    std::function<eng::Node*(eng::Scene*)> open;
    const char* panel;
  };
  auto add = [](eng::Scene* s, eng::NodePtr n, int z, int tag) { return s->addChild(std::move(n), z, tag); };
  const Case cases[] = {
      {"exit", [&](eng::Scene* s) { return add(s, eng::make<ExitLayer>(), 999, 62); }, "exit_bg"},
      {"help", [&](eng::Scene* s) { return add(s, eng::make<HelpLayer>(), 5, 39); }, "help_bg"},
      {"pause",
       [&](eng::Scene* s) {
         auto* p = static_cast<PauseLayer*>(add(s, eng::make<PauseLayer>(), 100, 40));
         p->ShowWords(0);
         return p;
       },
       "pause_bg"},
      {"continue", [&](eng::Scene* s) { return add(s, eng::make<IfContinue>(), 6, 42); }, "newOrCon_bg"},
      {"gift", [&](eng::Scene* s) { return add(s, eng::make<DailyAwardLayer>(), 10, 60); }, "dialog_bg"},
      {"won",
       [&](eng::Scene* s) {
         auto* w = static_cast<GameWin*>(add(s, eng::make<GameWin>(), 10, 24));
         w->SetMission(12);
         w->SetScore(123450);
         return w;
       },
       "win_bg"},
      {"failed, 40 coins",
       [&](eng::Scene* s) {
         getLumoDataMgr()->setCurMoney(40);
         return add(s, eng::make<GameFailLayer>(), 20, 25);
       },
       "lose_bg"},
      {"failed, 3 coins",
       [&](eng::Scene* s) {
         getLumoDataMgr()->setCurMoney(3);
         return add(s, eng::make<GameFailLayer>(), 20, 25);
       },
       "lose_bg"},
      {"failed, a life item",
       [&](eng::Scene* s) {
         getLumoDataMgr()->setLifeItemCount(2);
         return add(s, eng::make<GameFailLayer>(), 20, 25);
       },
       "lose_bg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Node* dialog = c.open(scene());
    ASSERT_NE(dialog, nullptr);
    frame();
    const eng::Node* panel = dialog->findByName(c.panel);
    ASSERT_NE(panel, nullptr);
    const Box p = worldBox(panel);
    const std::vector<const eng::Label*> texts = shownTexts(dialog);
    EXPECT_FALSE(texts.empty());
    for (const eng::Label* t : texts) {
      const Box b = worldBox(t);
      EXPECT_TRUE(screenBox().contains(b)) << "\"" << t->getString() << "\" " << b << " leaves the screen";
      EXPECT_TRUE(p.contains(b)) << "\"" << t->getString() << "\" " << b << " leaves the panel " << p;
    }
    dialog->removeFromParent();
    frame();
  }
}

// The fail dialog says what the end of its count will do with the coins at hand, and speaks of life items
// only to a player who has one.
TEST_F(DialogLookTest, FailDialogSaysWhatTheCountWillDo) {
  const struct {
    int coins, lives;
    const char* countWords;
    const char* buyWords;
    bool coinShown;
  } cases[] = {
      {40, 0, "At 0: revive for 10 coins", "Revive for 10 coins (you have 40)", true},
      {10, 0, "At 0: revive for 10 coins", "Revive for 10 coins (you have 10)", true},
      {9, 0, "At 0: the game ends", "Reviving needs 10 coins (you have 9)", true},
      {0, 1, "At 0: the game ends", "Revive with a life item (you have 1)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buyWords);
    getLumoDataMgr()->setCurMoney(c.coins);
    getLumoDataMgr()->setLifeItemCount(c.lives);
    auto* dialog = static_cast<GameFailLayer*>(scene()->addChild(eng::make<GameFailLayer>(), 20, 25));
    frame();
    auto* count = dialog->findAs<eng::Text>("count_words");
    auto* buy = dialog->findAs<eng::Text>("buy_words");
    ASSERT_TRUE(count && buy);
    EXPECT_EQ(count->getString(), c.countWords);
    EXPECT_EQ(buy->getString(), c.buyWords);
    EXPECT_EQ(shown(dialog->findByName("buy_coin")), c.coinShown);
    dialog->removeFromParent();
    frame();
  }
}

// Once the chest is opened, the stamp put on its day can be seen: drawing the calendar with the stamp and
// without it changes most of the stamp's pixels.
TEST_F(DialogLookTest, SignInStampShowsOverTheOpenedChest) {
  clock.set({1798000000, 0});
  auto* calendar = static_cast<AwardLayer*>(scene()->addChild(eng::make<AwardLayer>(), 10, AwardLayer::kTag));
  frame();
  std::vector<const eng::Node*> before;
  drawOrder(calendar, before);
  eng::Button* chest = nullptr;
  for (const eng::Node* n : before) {
    auto* b = dynamic_cast<const eng::Button*>(n);
    if (b && b->getNormalImage() == "ui_cat/sd.png") chest = const_cast<eng::Button*>(b);
  }
  ASSERT_NE(chest, nullptr);
  tap(chest);
  ASSERT_FALSE(chest->isEnabled());
  std::vector<const eng::Node*> after;
  drawOrder(calendar, after);
  eng::Node* stamp = nullptr;
  for (const eng::Node* n : after) {
    auto* s = dynamic_cast<const eng::Sprite*>(n);
    if (s && s->getResourceName() == "ui_cat/lingfquguo.png" && std::find(before.begin(), before.end(), n) == before.end())
      stamp = const_cast<eng::Sprite*>(s);
  }
  ASSERT_NE(stamp, nullptr);
  ASSERT_GT(worldBox(stamp).overlapArea(worldBox(chest)), 0.f) << "the stamp is put where the chest stands";

  const Box b = worldBox(stamp);
  auto grab = [&] {
    draw();
    std::vector<std::uint32_t> px;
    for (int y = static_cast<int>(b.y0) + 4; y < static_cast<int>(b.y1) - 4; y += 2)
      for (int x = static_cast<int>(b.x0) + 4; x < static_cast<int>(b.x1) - 4; x += 2)
        px.push_back(target->pixel(x, 1279 - y));
    return px;
  };
  const std::vector<std::uint32_t> with = grab();
  stamp->setVisible(false);
  const std::vector<std::uint32_t> without = grab();
  int differ = 0;
  for (std::size_t i = 0; i < with.size(); ++i) differ += with[i] != without[i];
  EXPECT_GT(differ, static_cast<int>(with.size() / 4)) << differ << " of " << with.size() << " pixels";
}

class MenuLookTest : public VisualTest {};

// The free coin flies to (640, 1194): the balance it adds to is drawn there. The best total names its mode.
TEST_F(MenuLookTest, FreeCoinLandsOnTheBalanceAndBestNamesItsMode) {
  for (int mode : {kClassic, kTime}) {
    eng::settings().setInt("nowMode", mode);
    auto* menu = static_cast<CenterLayer*>(scene()->addChild(eng::make<CenterLayer>(), 0, 12));
    frame();
    auto* balance = menu->findAs<eng::TextBMFont>("shuzhi");
    ASSERT_NE(balance, nullptr);
    // From the balance the first gift makes to one of four digits.
    for (const char* coins : {"10", "385", "1250"}) {
      balance->setString(coins);
      EXPECT_TRUE(worldBox(balance).contains(eng::Vec2{640.f, 1194.f})) << coins << " at " << worldBox(balance);
      EXPECT_TRUE(screenBox().contains(worldBox(balance))) << coins << " at " << worldBox(balance);
    }
    auto* best = menu->findAs<eng::Text>("best_caption");
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->getString(), mode == kClassic ? "Best (Classic)" : "Best (Time)");
    for (const eng::Label* t : shownTexts(menu))
      EXPECT_TRUE(screenBox().contains(worldBox(t))) << "\"" << t->getString() << "\" " << worldBox(t);
    menu->removeFromParent();
    frame();
  }
}

// With a user id expected, the menu shows no service lines of made-up text; the id line reads the prefix
// until the platform reports the id, then the id.
TEST_F(MenuLookTest, UserIdLineShowsNoMadeUpText) {
  bridge.setYlfAnswer(true);
  auto* menu = static_cast<CenterLayer*>(scene()->addChild(eng::make<CenterLayer>(), 0, 12));
  frame();
  auto* id = menu->findAs<eng::Text>("UserId");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->getString(), getGameStringData()->GetData(170));
  for (const char* line : {"Server1", "Server2"}) {
    auto* t = menu->findAs<eng::Text>(line);
    EXPECT_TRUE(!t || t->getString().empty()) << line << " reads \"" << t->getString() << "\"";
  }
  menu->SetUserId(getGameStringData()->GetData(170) + "48151623");
  EXPECT_EQ(id->getString(), getGameStringData()->GetData(170) + "48151623");
}
