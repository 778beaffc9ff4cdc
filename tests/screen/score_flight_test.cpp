// The score flight: one label per removed star every 0.12 s flying to the HUD, and the score text's
// count-up in steps of 30, 10, 2 and 1.
#include "tests/screen/screen_fixture.h"

namespace {

// The flying labels: containers in the font "DPCarved" holding the number as their child.
std::vector<eng::Label*> flyingLabels(LumoLayer* screen) {
  std::vector<eng::Label*> out;
  for (eng::Node* n : screen->getChildren()) {
    auto* l = dynamic_cast<eng::Label*>(n);
    // The font tells a flight from the screen's other children. The number label sits inside the
    // container, not directly on the screen, so the search returns the container and numberOf()
    // goes one level deeper.
    if (l && l->getFontName() == "DPCarved") out.push_back(l);
  }
  return out;
}

// Returns the text of the first label child, or an empty string when there is none, so a container
// without its number shows up as a failed comparison.
std::string numberOf(eng::Label* container) {
  for (eng::Node* n : container->getChildren()) {
    if (auto* l = dynamic_cast<eng::Label*>(n)) return l->getString();
  }
  return "";
}

// The third field of each cell is its place in the list: cells({{2, 2}, {2, 3}}) gives the orders
// 0 and 1.
std::vector<_tagStarPos> cells(std::initializer_list<std::pair<int, int>> rc) {
  std::vector<_tagStarPos> out;
  int order = 0;
  for (auto [r, c] : rc) out.push_back({r, c, order++});
  return out;
}

// A flight as first seen. The screen owns the label and drops it after 1 s, so the pointer may be
// followed only during that second; number and start are copies that outlive it.
struct Flight {
  eng::Label* label;
  std::string number;
  int bornFrame;
  eng::Vec2 start;
};

// Runs `n` frames and notes every label when it first appears.
std::vector<Flight> watchFlights(LumoLayer* screen, int n, const std::function<void()>& frame) {
  // Labels are told apart by address, so n must end before the first one is removed, or a later
  // label could reuse its address and be taken as known. The callers run 60 frames: the first
  // label appears a few frames in and lives for 60 more.
  std::vector<Flight> seen;
  for (int f = 1; f <= n; ++f) {
    frame();
    for (eng::Label* l : flyingLabels(screen)) {
      bool known = false;
      for (const Flight& s : seen) known = known || s.label == l;
      if (!known) seen.push_back({l, numberOf(l), f, l->getPosition()});
    }
  }
  return seen;
}

TEST_F(ScreenTest, TwoStarGroupSendsTwoLabelsToTheScore) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  auto positions = cells({{0, 0}, {0, 1}});
  std::vector<int> scores{5, 15};
  screen->MoveScore(positions, scores);
  EXPECT_EQ(positions.size(), 2u) << "the caller's cells stay as they were";
  EXPECT_EQ(scores.size(), 2u);

  // In a view 720 wide, f is 2.25 and the end point is (210.25, 934.5).
  const float f = eng::Director::instance().getVisibleSize().width / 320.f;
  const eng::Vec2 end{208.f + f, 192.f + 330.f * f};
  std::vector<Flight> seen;
  std::vector<eng::Vec2> endAfterHalfSecond;
  // The second label leaves by about frame 15 and lives 60 frames, so 100 frames also cover its
  // removal, which the last two checks need.
  for (int fr = 1; fr <= 100; ++fr) {
    frame();
    for (eng::Label* l : flyingLabels(screen)) {
      bool known = false;
      for (const Flight& s : seen) known = known || s.label == l;
      if (!known) seen.push_back({l, numberOf(l), fr, l->getPosition()});
    }
    // The stored pointers are followed only 15 and 30 frames after birth, well inside the label's
    // 60 frames of life. At 15 it must still be moving, at 30 it must have arrived, and it then
    // rests there until it is removed.
    for (const Flight& s : seen) {
      if (fr == s.bornFrame + 30) endAfterHalfSecond.push_back(s.label->getPosition());
      if (fr == s.bornFrame + 15) {
        EXPECT_NE(s.label->getPosition(), end) << "still on its way";
      }
    }
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].number, "5");
  EXPECT_EQ(seen[1].number, "15");
  EXPECT_EQ(seen[0].start, (eng::Vec2{36.f, 36.f})) << "180 units below the centre of cell (0, 0)";
  EXPECT_EQ(seen[1].start, (eng::Vec2{108.f, 36.f}));
  EXPECT_NEAR(seen[0].bornFrame, 7, 1) << "the first label leaves after 0.12 s";
  const int gap = seen[1].bornFrame - seen[0].bornFrame;
  // 0.12 s is 7.2 frames at 60 a second, so the gap falls on 7 or 8 whole frames.
  EXPECT_TRUE(gap == 7 || gap == 8) << "0.12 s apart, gap " << gap;
  ASSERT_EQ(endAfterHalfSecond.size(), 2u);
  EXPECT_EQ(endAfterHalfSecond[0], end);
  EXPECT_EQ(endAfterHalfSecond[1], end);
  EXPECT_TRUE(flyingLabels(screen).empty()) << "each label removes itself after 1 s";
  EXPECT_EQ(screen->getScoreFlightCount(), 0u);
}

TEST_F(ScreenTest, SecondGroupQueuesBehindTheFirst) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  auto first = cells({{2, 2}, {2, 3}});
  std::vector<int> firstScores{5, 15};
  auto second = cells({{5, 7}, {6, 7}, {7, 7}});
  std::vector<int> secondScores{5, 15, 25};
  screen->MoveScore(first, firstScores);
  // Three frames are less than the 7.2 before the first label leaves, so the second group arrives
  // while the whole first group still waits. Five labels then need about 36 frames, which the 60
  // watched below cover.
  frames(3);
  screen->MoveScore(second, secondScores);
  std::vector<std::string> order;
  std::vector<eng::Vec2> starts;
  auto seen = watchFlights(screen, 60, [this] { frame(); });
  for (const Flight& s : seen) {
    order.push_back(s.number);
    starts.push_back(s.start);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"5", "15", "5", "15", "25"}));
  ASSERT_EQ(starts.size(), 5u);
  // The column gives x and the row gives y: cell (2, 3) starts at (252, 180).
  EXPECT_EQ(starts[1], (eng::Vec2{3 * 72.f + 36.f, 2 * 72.f + 36.f}));
  EXPECT_EQ(starts[4], (eng::Vec2{7 * 72.f + 36.f, 7 * 72.f + 36.f}));
}

// The queue takes the smaller of the two counts: 1 cell with 3 scores queues 1 flight, and an
// empty list on either side queues none.
struct QueueCase {
  int positions;
  int scores;
  std::size_t queued;
};
void PrintTo(const QueueCase& c, std::ostream* os) { *os << "positions=" << c.positions << " scores=" << c.scores; }

class FlightQueueTest : public ScreenTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(FlightQueueTest, PairsScoresWithCells) {
  const QueueCase c = GetParam();
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  std::vector<_tagStarPos> positions;
  for (int i = 0; i < c.positions; ++i) positions.push_back({0, i, i});
  std::vector<int> scores;
  for (int i = 0; i < c.scores; ++i) scores.push_back(5 + 10 * i);
  screen->MoveScore(positions, scores);
  // Read before any frame has run, so this is the full queue; the watch below then checks that
  // each queued flight really appears.
  EXPECT_EQ(screen->getScoreFlightCount(), c.queued);
  auto seen = watchFlights(screen, 60, [this] { frame(); });
  EXPECT_EQ(seen.size(), c.queued);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlightQueueTest,
                         ::testing::Values(QueueCase{3, 3, 3}, QueueCase{1, 3, 1}, QueueCase{3, 1, 1},
                                           QueueCase{2, 0, 0}, QueueCase{0, 2, 0}));

// The shown score between two totals: every value the text takes, frame by frame.
std::vector<int> countUp(LumoLayer* screen, int frames, const std::function<void()>& frame) {
  // Holds changes only: the value shown at the start is left out, and a frame that leaves the text
  // alone adds nothing.
  std::vector<int> shown;
  int last = std::stoi(textOf(screen->getScoreText()));
  for (int f = 0; f < frames; ++f) {
    frame();
    const int v = std::stoi(textOf(screen->getScoreText()));
    if (v != last) shown.push_back(v);
    last = v;
  }
  return shown;
}

TEST_F(ScreenTest, ScoreCountsUpInShrinkingSteps) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  data()->setCurScore(1000);
  screen->settleScoreFlight();  // the score text shows 1000
  // The text counts towards this total, not by the 5 points flown below: the gap of 1000 is what
  // makes it pass through all four step sizes.
  data()->setCurScore(2000);
  auto positions = cells({{0, 0}});
  std::vector<int> scores{5};
  screen->MoveScore(positions, scores);
  // The way from 1000 to 2000 takes 17 steps of 30, 19 of 10, 125 of 2 and 50 of 1. At one step a
  // frame that is 211 frames, so 400 leave room for the wait before it.
  const std::vector<int> shown = countUp(screen, 400, [this] { frame(); });
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 1030);
  EXPECT_EQ(shown.back(), 2000);
  // Stretches of the count with their step: by 30 while the gap exceeds 500, by 10 down to 300, by 2 down
  // to 50, then by 1.
  struct Stretch {
    int from, to, step;
  };
  const Stretch stretches[] = {{1000, 1510, 30}, {1510, 1700, 10}, {1700, 1950, 2}, {1950, 2000, 1}};
  int prev = 1000;
  for (int v : shown) {
    ASSERT_LE(v, 2000) << "never overshoots";
    const int step = v - prev;
    bool inStretch = false;
    for (const Stretch& s : stretches) {
      // Both ends of a step must lie in the same stretch. From 1510 to 1520 only the second fits,
      // as 1520 is past the end of the first; a step across a border fits none and fails below.
      if (prev >= s.from && v <= s.to) {
        inStretch = true;
        EXPECT_EQ(step, s.step) << "from " << prev << " to " << v;
      }
    }
    EXPECT_TRUE(inStretch) << "from " << prev << " to " << v;
    prev = v;
  }
  // The count-up has stopped: a later total does not move the text by itself.
  data()->setCurScore(2100);
  frames(10);
  EXPECT_EQ(textOf(screen->getScoreText()), "2000");
}

TEST_F(ScreenTest, TotalBelowShownScoreKeepsTheShownValue) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  data()->setCurScore(500);
  screen->settleScoreFlight();
  // The total is now 100 below the shown score, and the text must not count down to it.
  data()->setCurScore(400);
  auto positions = cells({{0, 0}});
  std::vector<int> scores{5};
  screen->MoveScore(positions, scores);
  frames(5);
  EXPECT_EQ(screen->getShownScore(), 500);
  EXPECT_EQ(textOf(screen->getScoreText()), "500");
}

// The bonus label of a passed level: a label at z-order 100 with tag 0.
eng::Label* bonusLabel(LumoLayer* screen) {
  for (eng::Node* n : screen->getChildren()) {
    auto* l = dynamic_cast<eng::Label*>(n);
    // A doomed label counts as gone even if it is still among the children, so the caller sees its
    // end at once.
    if (l && l->getTag() == 0 && l->getLocalZOrder() == 100 && !l->isDoomed()) return l;
  }
  return nullptr;
}

struct BonusCase {
  int bonus;
  bool visible;
  int lifeFrames;  // from its appearance to its removal
};
void PrintTo(const BonusCase& c, std::ostream* os) { *os << "bonus=" << c.bonus << " visible=" << c.visible << " life=" << c.lifeFrames; }

class PassBonusTest : public ScreenTest, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(PassBonusTest, FliesThenEndsTheLevel) {
  const BonusCase c = GetParam();
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  Lumo* board = screen->getBoard();
  board->setState(std::make_unique<GamePassLevelState>(board));
  // This flag makes the dry queue play the bonus; the last test leaves it unset and gets no label.
  // The cast relies on the state set just above being the current one.
  static_cast<GamePassLevelState*>(found(board->GetCurState()))->scoreAnimationDue = true;
  screen->onGuiEvent(GUI_EVENT_BONUS, c.bonus, 0);
  // The loop below takes switched-off controls as the sign of the exit, so they must be on first,
  // or frame 1 would already count as the exit.
  screen->SwitchControl(true);
  screen->_StartMoveScoreSchedule();  // nothing left to fly: the bonus animation follows

  int born = -1, gone = -1, exitFrame = -1;
  // The longest case needs about 7 + 174 + 48 = 229 frames, so 400 are enough, and the loop stops
  // early at the exit.
  for (int f = 1; f <= 400 && exitFrame < 0; ++f) {
    frame();
    eng::Label* l = bonusLabel(screen);
    if (l && born < 0) {
      born = f;
      EXPECT_EQ(l->getString(), std::to_string(c.bonus));
      EXPECT_EQ(l->getPosition(), (eng::Vec2{360.f, 540.f}));
      EXPECT_EQ(l->isVisible(), c.visible);
    }
    if (!l && born > 0 && gone < 0) gone = f;
    // The passed state's exit switches the controls off.
    if (!screen->isTouchOn()) exitFrame = f;
  }
  ASSERT_GT(born, 0);
  EXPECT_NEAR(born, 7, 1) << "the flight step finds the queue empty after 0.12 s";
  ASSERT_GT(gone, 0);
  EXPECT_NEAR(gone - born, c.lifeFrames, 2);
  ASSERT_GT(exitFrame, 0);
  EXPECT_NEAR(exitFrame - gone, 48, 2) << "the level goes on 0.8 s after the label";
}

// A bonus of 720 stays for 174 frames, or 2.9 s. A bonus of 0 still makes a label, but a hidden
// one that goes after a frame, and the level ends by the same path.
INSTANTIATE_TEST_SUITE_P(Bonuses, PassBonusTest,
                         ::testing::Values(BonusCase{720, true, 174}, BonusCase{0, false, 1}));

TEST_F(ScreenTest, FlightQueueDryOutsideAPassedLevelPlaysNoBonus) {
  LumoLayer* screen = buildScreen(LumoDataMgr::kModeClassic);
  Lumo* board = screen->getBoard();
  board->setState(std::make_unique<GamePassLevelState>(board));  // scoreAnimationDue not set
  screen->_StartMoveScoreSchedule();
  // One second is far more than the 0.12 s the flight step needs to find the queue empty.
  advance(1.0);
  EXPECT_EQ(bonusLabel(screen), nullptr);
}

}  // namespace
