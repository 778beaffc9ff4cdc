// Layout files: building trees, rejecting damaged files with one log line, and timelines.
#include <functional>

#include "engine/actions/action.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::Fixture;

// Holds only the glyphs 1 and 2 (ids 49 and 50), which is all that the "12" of the level text
// needs.
const char* const kFont =
    "info face=\"Small\" size=16\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
    "page id=0 file=\"small.png\"\n"
    "chars count=2\n"
    "char id=49 x=1 y=1 width=8 height=14 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=50 x=10 y=1 width=8 height=14 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n";

// Two spaces indent one level. Between them the lines cover a comment, a quoted value with a space
// in it, a single-axis scale and anchor, a negative z and a picture that does not exist. The
// truncation test appends a timeline to this text, so it has to end with a newline.
const char* const kLayout =
    "# a screen\n"
    "Node name=Root width=720 height=1280\n"
    "  Sprite name=back file=pics/box.png x=360 y=640 z=-1 colour=10,20,30\n"
    "  Node name=panel x=5 y=6 scale=2 scaleY=3 rotation=45 opacity=128 visible=false tag=9\n"
    "    Button name=ok normal=pics/box.png pressed=pics/down.png x=1 y=2 enabled=false title=\"O K\"\n"
    "    TextBMFont name=level text=12 fnt=fonts/small.fnt anchorX=0\n"
    "  Text name=Tips text=\"two words\" size=30\n"
    "  Sprite name=hole file=pics/missing.png width=7 height=8\n";

// Writes each picture and font that kLayout names except pics/missing.png, whose absence is part
// of what is tested.
class LayoutTest : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    picture("pics/box.png", 40, 20);
    picture("pics/down.png", 40, 20);
    picture("fonts/small.png", 64, 64);
    write("fonts/small.fnt", kFont);
  }
};

TEST_F(LayoutTest, BuildsTheTreeWithTypesPropertiesAndDefaults) {
  write("res/Screen.csb", kLayout);
  eng::NodePtr root = eng::loadLayout("res/Screen.csb");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "Root");
  EXPECT_EQ(root->getContentSize(), eng::Size(720, 1280));
  // The root names no anchor and gets 0,0, while the sprite below, which names none either, gets
  // its centre.
  EXPECT_EQ(root->getAnchorPoint(), eng::Vec2(0, 0));
  // Direct children only: back, panel, Tips and hole. The button and the level text belong to the
  // panel.
  ASSERT_EQ(root->getChildrenCount(), 4u);
  EXPECT_EQ(root->getChildren().front()->getName(), "back");  // z -1 draws first

  auto* back = root->findAs<eng::Sprite>("back");
  ASSERT_NE(back, nullptr);
  // The line gives no width or height, so the size comes from the 40 by 20 picture.
  EXPECT_EQ(back->getContentSize(), eng::Size(40, 20));
  EXPECT_EQ(back->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
  EXPECT_EQ(back->getPosition(), eng::Vec2(360, 640));
  EXPECT_EQ(back->getColor(), (eng::Color3B{10, 20, 30}));
  EXPECT_EQ(back->getResourceName(), "pics/box.png");

  eng::Node* panel = root->findByName("panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->getScaleX(), 2.f);
  // scale=2 sets both axes, and scaleY=3 then decides y alone.
  EXPECT_EQ(panel->getScaleY(), 3.f);
  EXPECT_EQ(panel->getRotation(), 45.f);
  EXPECT_EQ(panel->getOpacity(), 128);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(panel->getTag(), 9);

  // Found by name below a child, not only among the root's children.
  auto* ok = root->findAs<eng::Button>("ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(ok->getTitleText(), "O K");
  EXPECT_EQ(ok->getNormalImage(), "pics/box.png");
  EXPECT_EQ(ok->getContentSize(), eng::Size(40, 20));

  auto* level = root->findAs<eng::TextBMFont>("level");
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->isBitmapFont());
  EXPECT_EQ(level->getString(), "12");
  // anchorX=0 changes only x; y keeps the default of one half.
  EXPECT_EQ(level->getAnchorPoint(), eng::Vec2(0.f, 0.5f));

  auto* tips = root->findAs<eng::Text>("Tips");
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->getString(), "two words");
  EXPECT_EQ(tips->getSystemFontSize(), 30.f);

  // A missing picture keeps the node (and its name) and says so once.
  auto* hole = root->findAs<eng::Sprite>("hole");
  ASSERT_NE(hole, nullptr);
  // There is no picture to measure, so the size is the width and height of the line.
  EXPECT_EQ(hole->getContentSize(), eng::Size(7, 8));
  bool named = false;
  for (const auto& l : log_.lines()) named = named || l.find("pics/missing.png") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST_F(LayoutTest, EachLoadBuildsAFreshTreeFromTheCachedFile) {
  write("res/Screen.csb", kLayout);
  eng::NodePtr a = eng::loadLayout("res/Screen.csb");
  std::filesystem::remove(root_ / "res/Screen.csb");  // the second load must not need the file
  eng::NodePtr b = eng::loadLayout("res/Screen.csb");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both trees are alive here, so different addresses prove that there are two separate buttons.
  EXPECT_NE(a->findByName("ok"), b->findByName("ok"));
}

struct BadLayout {
  const char* what;
  const char* text;
  // Counted from 1, with comment and blank lines included; 0 stands for an empty text, which has
  // no line to blame.
  int line;  // reported line
};
void PrintTo(const BadLayout& c, std::ostream* os) { *os << c.what; }

// A value-parameterised test needs both bases: the fixture for the log and WithParamInterface for
// GetParam.
class LayoutErrors : public Fixture, public ::testing::WithParamInterface<BadLayout> {};

TEST_P(LayoutErrors, RejectWholeFileWithOneLineNamingFileAndLine) {
  const BadLayout& c = GetParam();
  // parseLayout works on the text alone, so no file is written and the name is there for the
  // message.
  EXPECT_EQ(eng::parseLayout(c.text, "res/Bad.csb"), nullptr);
  auto lines = log_.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("res/Bad.csb:" + std::to_string(c.line)), std::string::npos) << lines[0];
}

// Some errors show only later, and the reported line follows from that. A track without keys is
// reported where the next track begins (4), or on the last line when nothing follows (3). A text
// of comments is reported on its last line. "keys out of order" repeats frame 5, so frames must
// strictly increase, and "key past duration" puts frame 11 in a timeline of 10.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutErrors,
    ::testing::Values(
        BadLayout{"unknown type", "Node\n  Sprit name=a\n", 2},
        BadLayout{"unknown key", "Node\n  Sprite bogus=1\n", 2},
        BadLayout{"key of another type", "Node\n  Text file=a.png\n", 2},
        BadLayout{"bad number", "Node x=abc\n", 1},
        BadLayout{"number with junk", "Node x=12px\n", 1},
        BadLayout{"bad bool", "Node visible=yes\n", 1},
        BadLayout{"opacity range", "Node opacity=256\n", 1},
        BadLayout{"short colour", "Node colour=1,2\n", 1},
        BadLayout{"odd indent", "Node\n   Sprite\n", 2},
        BadLayout{"tab indent", "Node\n\tSprite\n", 2},
        BadLayout{"skipped level", "Node\n    Sprite\n", 2},
        BadLayout{"second root", "Node\n# c\nNode\n", 3},
        BadLayout{"bare word", "Node name=a stray\n", 1},
        BadLayout{"unterminated quote", "Node\n  Text text=\"abc\n", 2},
        BadLayout{"sprite with file and frame", "Sprite file=a.png frame=b.png\n", 1},
        BadLayout{"cut-off last line", "Node\n  Sprite x=1", 2},
        BadLayout{"empty", "", 0},
        BadLayout{"comments only", "# nothing\n\n", 2},
        BadLayout{"timeline first", "timeline duration=3\n", 1},
        BadLayout{"timeline without duration", "Node\ntimeline speed=2\n", 2},
        BadLayout{"negative speed", "Node\ntimeline duration=3 speed=-1\n", 2},
        BadLayout{"node after timeline", "Node name=a\ntimeline duration=10\nNode\n", 3},
        BadLayout{"unknown node", "Node\ntimeline duration=10\n  track node=nope property=x\n    0 1\n", 3},
        BadLayout{"unknown property", "Node name=a\ntimeline duration=10\n  track node=a property=spin\n", 3},
        BadLayout{"keys out of order", "Node name=a\ntimeline duration=10\n  track node=a property=x\n    5 1\n    5 2\n", 5},
        BadLayout{"key past duration", "Node name=a\ntimeline duration=10\n  track node=a property=x\n    11 1\n", 4},
        BadLayout{"track without keys",
                  "Node name=a\ntimeline duration=10\n  track node=a property=x\n  track node=a property=y\n    0 1\n", 4},
        BadLayout{"last track without keys", "Node name=a\ntimeline duration=10\n  track node=a property=x\n", 3},
        BadLayout{"bad position", "Node name=a\ntimeline duration=10\n  track node=a property=position\n    0 1\n", 4},
        BadLayout{"keyframe with three words", "Node name=a\ntimeline duration=10\n  track node=a property=x\n    0 1 2\n", 4},
        BadLayout{"opacity key range", "Node name=a\ntimeline duration=10\n  track node=a property=opacity\n    0 300\n", 4}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the spaces and
      // hyphens of `what` are replaced. Two rows must not become equal by this, since names have
      // to be unique.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(LayoutTest, MissingFileIsNullWithOneLine) {
  // The layout load comes first and reports the missing file; the timeline load shares the
  // remembered failure.
  EXPECT_EQ(eng::loadLayout("res/Nowhere.csb"), nullptr);
  EXPECT_EQ(eng::loadTimeline("res/Nowhere.csb"), nullptr);
  auto lines = log_.take();
  ASSERT_EQ(lines.size(), 1u);  // the failure is cached: the second call does not read or log again
  EXPECT_NE(lines[0].find("res/Nowhere.csb"), std::string::npos);
}

// Every cut of a layout with a timeline: a cut inside a line is always rejected; a cut at a line break may
// leave a shorter well-formed file. Either way one log line exactly when rejected, and never a crash.
TEST_F(LayoutTest, TruncatedFilesAreRejectedAtEveryOffset) {
  const std::string full = std::string(kLayout) +
                           "timeline duration=30\n"
                           "  track node=ok property=position\n"
                           "    0 1,2\n"
                           "    30 3,4\n";
  // The uncut text has to be valid, or each cut would be rejected for a reason other than its
  // length.
  ASSERT_NE(eng::parseLayout(full, "full.csb"), nullptr);
  log_.take();
  int rejected = 0;
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    std::string_view part(full.data(), cut);
    auto doc = eng::parseLayout(part, "cut.csb");
    auto lines = log_.take();
    // Cut 0 is the empty text. At any other cut, a last character that is not a newline means that
    // the final line is incomplete.
    if (cut == 0 || full[cut - 1] != '\n') {
      EXPECT_EQ(doc, nullptr) << "cut at " << cut;
    }
    // Checked in both directions: an accepted text must log nothing, and a rejected one must log
    // exactly once.
    EXPECT_EQ(lines.size(), doc ? 0u : 1u) << "cut at " << cut;
    if (doc) {
      // A shorter layout that parses must also build, so the parser may not let through a document
      // that the builder cannot use.
      EXPECT_NE(eng::buildLayout(*doc), nullptr);
      log_.take();  // the fixture's missing picture is reported while building
    }
    rejected += doc == nullptr;
  }
  // The text has twelve lines, so at most eleven of these cuts fall at a line break. The rest must
  // be rejected, which leaves the bound of 20 some room.
  EXPECT_GT(rejected, static_cast<int>(full.size()) - 20);
}

// --- timelines -------------------------------------------------------------------------------------

const char* const kAnim =
    "Node name=Root\n"
    "  Sprite name=star file=pics/box.png\n"
    "timeline duration=30\n"
    "  track node=star property=x\n"
    "    0 10\n"
    "    10 -5\n"
    "    30 100\n"
    "  track node=star property=visible\n"
    "    0 false\n"
    "    20 true\n"
    "  track node=Root property=opacity\n"
    "    0 0\n"
    "    30 255\n";

// Loads a tree and its timeline from one file and ties them together without a scene, so the tests
// step the timeline by hand. `root` is declared before `tl` and so is destroyed after it: the
// timeline never outlives the nodes it points to. A failed ASSERT in SetUp keeps the test body
// from running.
class TimelineTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    write("res/Anim.csb", kAnim);
    root = eng::loadLayout("res/Anim.csb");
    ASSERT_NE(root, nullptr);
    star = root->findByName("star");
    ASSERT_NE(star, nullptr);
    tl = eng::loadTimeline("res/Anim.csb");
    ASSERT_NE(tl, nullptr);
    // Counts the calls, so that a test can tell one end of play from several.
    tl->setLastFrameCallFunc([this] { ++lastFrames; });
    tl->startWithTarget(root.get());
  }
  // One step of 1/60 s is one timeline frame at speed 1, so n reads as a number of frames in most
  // tests; a changed speed scales it.
  void steps(int n) {
    for (int i = 0; i < n; ++i) tl->step(1.f / 60.f);
  }
  eng::NodePtr root;
  eng::Node* star = nullptr;
  std::unique_ptr<eng::Timeline> tl;
  int lastFrames = 0;
};

TEST_F(TimelineTest, ValuesAreExactAtKeyframesAndLinearBetween) {
  // Going to a frame applies its values at once: position and visibility are checked before any
  // step.
  tl->gotoFrameAndPlay(0, false);
  EXPECT_EQ(star->getPositionX(), 10.f);
  EXPECT_FALSE(star->isVisible());
  steps(5);
  // Halfway from 10 at frame 0 to -5 at frame 10: 10 - 15 * 5 / 10 = 2.5.
  EXPECT_FLOAT_EQ(star->getPositionX(), 2.5f);
  steps(5);
  EXPECT_EQ(tl->getCurrentFrame(), 10);
  // Compared exactly, not approximately: at a keyframe the stored value must be set without a
  // rounding error from interpolation.
  EXPECT_EQ(star->getPositionX(), -5.f);
  steps(9);
  EXPECT_FALSE(star->isVisible());  // visibility steps: still the frame-0 value at frame 19
  steps(1);
  EXPECT_TRUE(star->isVisible());
  // Frame 20 lies halfway between the keys at 10 and 30: -5 + 105 / 2 = 47.5.
  EXPECT_FLOAT_EQ(star->getPositionX(), 47.5f);
  EXPECT_EQ(root->getOpacity(), 170);  // 255 * 20 / 30
}

TEST_F(TimelineTest, PlaysOnceFromAFrameAndCallsTheLastFrameOnce) {
  tl->gotoFrameAndPlay(10, false);
  EXPECT_EQ(star->getPositionX(), -5.f);
  // Frame 10 plus 19 steps is frame 29, one short of the end, so the handler must not have run
  // yet.
  steps(19);
  EXPECT_EQ(lastFrames, 0);
  steps(1);
  EXPECT_EQ(lastFrames, 1);
  // Stepping on past the end must neither call the handler again nor move the frame beyond 30.
  steps(100);
  EXPECT_EQ(lastFrames, 1);
  EXPECT_FALSE(tl->isPlaying());
  EXPECT_EQ(tl->getCurrentFrame(), 30);
  EXPECT_EQ(star->getPositionX(), 100.f);
  EXPECT_EQ(root->getOpacity(), 255);
  // Playing out is not the same as being done: the timeline stops playing but does not report
  // itself finished as an action.
  EXPECT_FALSE(tl->isDone());
}

TEST_F(TimelineTest, LoopsBackToItsStartFrame) {
  tl->gotoFrameAndPlay(0, true);
  steps(75);  // 2.5 passes of 30 frames
  // The end is reached at steps 30 and 60, and the 15 steps left over give the current frame.
  EXPECT_EQ(lastFrames, 2);
  EXPECT_TRUE(tl->isPlaying());
  EXPECT_EQ(tl->getCurrentFrame(), 15);
  tl->gotoFrameAndPlay(10, true);
  // Each pass from 10 to 30 takes 20 steps and returns to 10, not to 0. Two passes add two calls
  // to the earlier two, and five more steps reach 15.
  steps(20 + 20 + 5);  // loops over 10..30
  EXPECT_EQ(lastFrames, 4);
  EXPECT_EQ(tl->getCurrentFrame(), 15);
}

TEST_F(TimelineTest, SpeedScalesTheFrameRate) {
  tl->setTimeSpeed(2.f);
  tl->gotoFrameAndPlay(0, false);
  steps(5);
  EXPECT_EQ(tl->getCurrentFrame(), 10);
  EXPECT_EQ(star->getPositionX(), -5.f);
  // The speed changes while playing and applies from the current frame on: 10 + 4 * 0.5 = 12.
  tl->setTimeSpeed(0.5f);
  steps(4);
  EXPECT_EQ(tl->getCurrentFrame(), 12);
}

TEST_F(TimelineTest, PauseHoldsTheFrameAndResumeContinues) {
  tl->gotoFrameAndPlay(0, false);
  steps(5);
  tl->pause();
  EXPECT_FALSE(tl->isPlaying());
  // Steps taken during the pause are lost, not saved up: after resuming, five more steps reach
  // frame 10, not 20.
  steps(10);
  EXPECT_EQ(tl->getCurrentFrame(), 5);
  tl->resume();
  steps(5);
  EXPECT_EQ(tl->getCurrentFrame(), 10);
  EXPECT_EQ(star->getPositionX(), -5.f);
  // Jumps to the last frame and applies its values, yet the steps after it change nothing.
  tl->gotoFrameAndPause(30);
  steps(3);
  EXPECT_EQ(tl->getCurrentFrame(), 30);
  EXPECT_EQ(star->getPositionX(), 100.f);
}

TEST_F(TimelineTest, FreshTimelinesAreIndependentAndStandStillUntilStarted) {
  auto other = eng::loadTimeline("res/Anim.csb");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other.get(), tl.get());
  EXPECT_FALSE(other->isPlaying());
  tl->gotoFrameAndPlay(0, false);
  steps(10);
  // Stepping one timeline must not move the other, although both come from the same cached file.
  EXPECT_EQ(other->getCurrentFrame(), 0);
}

// The timeline looks its nodes up again whenever the tree under its root has changed: after any change it
// moves the node a fresh search by name finds (the first of that name in draw order, depth first), and
// never one that has left the tree.
TEST_F(TimelineTest, FollowsItsNodeThroughRemovalReplacementRenamingAndReordering) {
  // Draw order is spare (z -1), star (z 0), then holder (z 1) with the twin below it, so a search
  // for "star" meets `star` before `twin`. `root` owns the nodes; the other members only point at
  // them and are set to null when their node is removed.
  struct Tree {
    eng::NodePtr root = std::make_unique<eng::Node>();
    eng::Node* star = nullptr;
    eng::Node* holder = nullptr;
    eng::Node* twin = nullptr;   // a second "star", found only after the first
    eng::Node* spare = nullptr;  // drawn first, under another name
    eng::Node* fresh = nullptr;
  };
  auto named = [](const char* name) {
    auto n = std::make_unique<eng::Node>();
    n->setName(name);
    return n;
  };
  struct Case {
    const char* what;
    // Makes the change and names the node expected to move; null means that no node called "star"
    // is left.
    std::function<eng::Node*(Tree&)> change;  // answers the node the timeline must move now
  };
  const Case cases[] = {
      {"unchanged", [](Tree& t) { return t.star; }},
      {"reordered", [](Tree& t) { t.star->setLocalZOrder(2); return t.twin; }},
      {"removed", [](Tree& t) { t.root->removeChild(t.star); t.star = nullptr; return t.twin; }},
      {"replaced",
       [&](Tree& t) {
         t.root->removeChild(t.star);
         t.star = nullptr;
         // Added at z 0, the new star comes before holder and so is found ahead of the twin.
         t.fresh = t.root->addChild(named("star"));
         return t.fresh;
       }},
      {"renamed away", [](Tree& t) { t.star->setName("gone"); return t.twin; }},
      {"renamed to it", [](Tree& t) { t.spare->setName("star"); return t.spare; }},
      {"moved below the twin",
       [](Tree& t) {
         // Detaching hands over ownership, so the node lives on under holder, where it comes after
         // the twin.
         t.holder->addChild(t.star->detachFromParent());
         return t.twin;
       }},
      {"deeper one renamed",
       [](Tree& t) {
         t.twin->setName("other");
         t.root->removeChild(t.star);
         t.star = nullptr;
         return static_cast<eng::Node*>(nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    // The timeline's opacity track names Root, so the hand-made tree needs a node of that name as
    // well.
    t.root->setName("Root");
    t.star = t.root->addChild(named("star"));
    t.holder = t.root->addChild(named("holder"), 1);
    t.twin = t.holder->addChild(named("star"));
    t.spare = t.root->addChild(named("spare"), -1);
    auto timeline = eng::loadTimeline("res/Anim.csb");
    timeline->startWithTarget(t.root.get());
    timeline->gotoFrameAndPlay(0, false);
    timeline->step(1.f / 60.f);  // looked up and moved once before the change
    eng::Node* moved = c.change(t);
    frames(1);  // what was removed is destroyed
    for (eng::Node* n : {t.star, t.twin, t.spare, t.fresh}) {
      // 777 is a marker that no key of the track produces, so afterwards it shows which nodes the
      // timeline left alone.
      if (n) n->setPosition(777.f, 0.f);
    }
    // With the step before the change this makes ten, the keyframe where x is exactly -5.
    for (int i = 0; i < 9; ++i) timeline->step(1.f / 60.f);
    for (eng::Node* n : {t.star, t.twin, t.spare, t.fresh}) {
      if (n) {
        // Checks both halves of the rule: the expected node moved, and the other surviving nodes
        // did not. Without an expected node, all of them must keep 777.
        EXPECT_EQ(n->getPositionX(), n == moved ? -5.f : 777.f) << n->getName();
      }
    }
  }
}

// Run as an action in the running scene, with a last-frame handler that stops the timeline itself (what
// a screen does when a one-shot animation ends).
TEST_F(TimelineTest, RunsAsAnActionAndSurvivesBeingStoppedByItsHandler) {
  // The scene takes ownership, so the tree is reached through `r` from here on; the fixture's
  // `root` is empty.
  eng::Node* r = scene()->addChild(std::move(root));
  auto timeline = eng::loadTimeline("res/Anim.csb");
  // Play is asked for before the node takes the action, so the play state has to survive the
  // hand-over.
  timeline->gotoFrameAndPlay(0, false);
  int calls = 0;
  timeline->setLastFrameCallFunc([&] {
    ++calls;
    // This stops the timeline from inside its own step, so the step must not depend on still being
    // among the node's actions once the handler returns.
    r->stopAllActions();
  });
  r->runAction(std::move(timeline));
  // Ten frames more than the timeline needs, so a second call or a use of the stopped action would
  // show.
  frames(40);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r->getNumberOfRunningActions(), 0u);
  // The last frame's value must have been applied even though the handler stopped the timeline in
  // that same step.
  EXPECT_EQ(found(r->findByName("star"))->getPositionX(), 100.f);
}

}  // namespace
