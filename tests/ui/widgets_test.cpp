// Sprites, buttons and the bar-type progress display.
#include <algorithm>

#include "engine/assets/sprite_frame.h"
#include "engine/assets/texture.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/sprite.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::Fixture;
using uitest::RecordingRenderer;

// --- sprite drawing -------------------------------------------------------------------------------

struct FrameCase {
  const char* what;
  // Size as stored in the atlas: a rotated 4 x 6 picture is listed as 6 x 4.
  eng::Rect rect;
  bool rotated;
  // From the centre of the untrimmed picture to the centre of the trimmed one, y upwards.
  eng::Vec2 offset;
  eng::Size original;
  eng::Rect expectedBox;  // where the picture lands in node space
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class SpriteFrames : public ::testing::TestWithParam<FrameCase> {};

// The drawn quad, mapped through the transform, must cover exactly the trimmed picture's box, and the
// source must be the frame's stored rectangle.
TEST_P(SpriteFrames, DrawStoredRectOntoTheTrimmedBox) {
  const FrameCase& c = GetParam();
  auto frame = std::make_shared<eng::SpriteFrame>();
  // The pixels can stay zero because only geometry is checked, but the atlas has to be large
  // enough to hold every rectangle in the table.
  frame->texture = std::make_shared<eng::Texture>("atlas.png", 64, 64, std::vector<std::uint8_t>(64 * 64 * 4));
  frame->rect = c.rect;
  frame->rotated = c.rotated;
  frame->offset = c.offset;
  frame->originalSize = c.original;
  frame->name = "f.png";
  auto sprite = eng::Sprite::createWithSpriteFrame(frame);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), c.original);
  EXPECT_EQ(sprite->getResourceName(), "f.png");

  RecordingRenderer r;
  // With an identity parent transform, the recorded world transform is just the sprite's own
  // placement of the quad in node space.
  sprite->draw(r, eng::Affine{}, 1.f);
  ASSERT_EQ(r.images.size(), 1u);
  const auto& img = r.images[0];
  EXPECT_EQ(img.source.origin, c.rect.origin);
  EXPECT_EQ(img.source.size, c.rect.size);
  // All four corners are mapped because a quarter turn moves the quad's origin away from the lower
  // left of the box. The extreme start values make the first corner replace them.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (eng::Vec2 corner : {eng::Vec2(0, 0), eng::Vec2(img.quad.width, 0), eng::Vec2(0, img.quad.height),
                           eng::Vec2(img.quad.width, img.quad.height)}) {
    eng::Vec2 p = img.world.apply(corner);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  EXPECT_FLOAT_EQ(minX, c.expectedBox.origin.x);
  EXPECT_FLOAT_EQ(minY, c.expectedBox.origin.y);
  EXPECT_FLOAT_EQ(maxX - minX, c.expectedBox.size.width);
  EXPECT_FLOAT_EQ(maxY - minY, c.expectedBox.size.height);
  if (c.rotated) {
    // The stored rectangle's top-left texel is the picture's bottom-left corner.
    eng::Vec2 topLeft = img.world.apply({0.f, img.quad.height});
    // A turn the other way would fill the same box, so this corner settles the direction: in the
    // rotated case it has to land on (3, 2), not (7, 8).
    EXPECT_FLOAT_EQ(topLeft.x, c.expectedBox.origin.x);
    EXPECT_FLOAT_EQ(topLeft.y, c.expectedBox.origin.y);
  }
}

// The box origin is (original - upright size) / 2 + offset. For "trimmed" that is (8 - 4) / 2 + 1
// = 3 and (10 - 6) / 2 - 1 = 1. For "rotated" the stored 6 x 4 stands upright as 4 x 6, giving 3
// and (10 - 6) / 2 + 0 = 2.
INSTANTIATE_TEST_SUITE_P(
    Table, SpriteFrames,
    ::testing::Values(FrameCase{"whole", {0, 0, 8, 10}, false, {0, 0}, {8, 10}, {0, 0, 8, 10}},
                      FrameCase{"trimmed", {5, 7, 4, 6}, false, {1, -1}, {8, 10}, {3, 1, 4, 6}},
                      FrameCase{"rotated", {10, 20, 6, 4}, true, {1, 0}, {8, 10}, {3, 2, 4, 6}}),
    [](const auto& info) { return std::string(info.param.what); });

// A pooled sprite shown again with another picture, or with the one it holds, ends as a sprite made with
// that picture: its frame, its name (longer, shorter, same length) and its size.
TEST(SpriteShownAgain, EndsAsASpriteMadeWithThePicture) {
  // The frames share one stored rectangle and differ in name and original size, so a size wrongly
  // taken from the rectangle would show up as 4 x 4.
  auto frameOf = [](const char* name, float w, float h) {
    auto f = std::make_shared<eng::SpriteFrame>();
    f->texture = std::make_shared<eng::Texture>("atlas.png", 4, 4, std::vector<std::uint8_t>(4 * 4 * 4));
    f->rect = {0, 0, 4, 4};
    f->originalSize = {w, h};
    f->name = name;
    return f;
  };
  const std::shared_ptr<eng::SpriteFrame> frames[] = {frameOf("stars/red.png", 48, 48),
                                                     frameOf("stars/yellow.png", 50, 46),
                                                     frameOf("stars/purple.png", 44, 52),
                                                     frameOf("stars/blue.png", 40, 40)};
  auto sprite = eng::Sprite::createWithSpriteFrame(frames[0]);
  ASSERT_NE(sprite, nullptr);
  sprite->setContentSize({1, 1});  // whatever happened to it in its last use
  // The order covers a longer name (red to yellow), an equal length (yellow to purple), shorter
  // ones (purple to blue to red) and the same picture twice in a row. It ends on 2, which the null
  // check after the loop relies on.
  for (int i : {1, 2, 2, 3, 0, 0, 2}) {
    const auto& f = frames[static_cast<std::size_t>(i)];
    sprite->showSpriteFrame(f);
    const auto made = eng::Sprite::createWithSpriteFrame(f);
    EXPECT_EQ(sprite->getSpriteFrame(), f) << i;
    EXPECT_EQ(sprite->getResourceName(), made->getResourceName()) << i;
    EXPECT_EQ(sprite->getContentSize(), made->getContentSize()) << i;
    // Spoils the size again, so that showing the same frame a second time must still restore it.
    sprite->setContentSize({1, 1});
  }
  // A null frame leaves the last picture in place.
  sprite->showSpriteFrame(nullptr);
  EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
}

// --- progress bar ---------------------------------------------------------------------------------

class ProgressTest : public Fixture {};

// The midpoint x of 1 pins the right edge and the change rate (1, 0) lets only the width vary. The
// left edge is therefore 100 - width: 50 percent gives x = 50. Percentages are clamped, so 130
// acts as 100 and -5 as 0.
TEST_F(ProgressTest, RightAnchoredBarRevealsFromTheRight) {
  picture("ui/bar.png", 100, 20);
  auto bar = eng::ProgressTimer::create(eng::Sprite::create("ui/bar.png"));
  ASSERT_NE(bar, nullptr);
  bar->setMidpoint({1.f, 0.f});
  bar->setBarChangeRate({1.f, 0.f});
  struct Case {
    float percent;
    eng::Rect rect;
  };
  for (const Case& c : {Case{0.f, {100, 0, 0, 20}}, Case{50.f, {50, 0, 50, 20}}, Case{100.f, {0, 0, 100, 20}},
                        Case{130.f, {0, 0, 100, 20}}, Case{-5.f, {100, 0, 0, 20}}}) {
    bar->setPercentage(c.percent);
    eng::Rect r = bar->visibleRect();
    EXPECT_FLOAT_EQ(r.origin.x, c.rect.origin.x) << c.percent;
    EXPECT_FLOAT_EQ(r.origin.y, c.rect.origin.y) << c.percent;
    EXPECT_FLOAT_EQ(r.size.width, c.rect.size.width) << c.percent;
    EXPECT_FLOAT_EQ(r.size.height, c.rect.size.height) << c.percent;
  }
  // Drawn: the right half of the picture, on the right half of the bar.
  bar->setPercentage(50.f);
  RecordingRenderer r;
  bar->draw(r, eng::Affine{}, 1.f);
  ASSERT_EQ(r.images.size(), 1u);
  EXPECT_EQ(r.images[0].source.origin, eng::Vec2(50, 0));
  EXPECT_EQ(r.images[0].source.size, eng::Size(50, 20));
  // The quad is shifted by the hidden 50 units, which keeps the visible half at its own place
  // instead of sliding it to the left end.
  EXPECT_EQ(r.images[0].world.tx, 50.f);
  bar->setPercentage(0.f);
  // The recorder still holds the first draw; at 0 percent no image call may be made at all, not
  // even one with an empty quad.
  r.images.clear();
  bar->draw(r, eng::Affine{}, 1.f);
  EXPECT_TRUE(r.images.empty());
}

// The hidden part is split by the midpoint: (100 - 50) * 0.5 = 25 on the left, and as much on the
// right.
TEST_F(ProgressTest, CentredBarGrowsBothWays) {
  picture("ui/bar.png", 100, 20);
  auto bar = eng::ProgressTimer::create(eng::Sprite::create("ui/bar.png"));
  bar->setMidpoint({0.5f, 0.5f});
  bar->setBarChangeRate({1.f, 0.f});
  bar->setPercentage(50.f);
  eng::Rect r = bar->visibleRect();
  EXPECT_FLOAT_EQ(r.origin.x, 25.f);
  EXPECT_FLOAT_EQ(r.size.width, 50.f);
  EXPECT_FLOAT_EQ(r.size.height, 20.f);
  // Null in gives null out, so a sprite that failed to load can be passed straight in.
  EXPECT_EQ(eng::ProgressTimer::create(nullptr), nullptr);
}

// --- buttons --------------------------------------------------------------------------------------

// A 40 x 20 button centred on (100, 100), above a full-screen listener that records what reaches it.
class ButtonTest : public Fixture {
 protected:
  void SetUp() override {
    // Must come first: it sets the resource root and resets the director, and both the pictures
    // and the scene depend on that.
    Fixture::SetUp();
    picture("ui/btn.png", 40, 20);
    picture("ui/btn_down.png", 40, 20);
    auto below = std::make_unique<eng::Node>();
    below->setContentSize({720, 1280});
    eng::Node* b = scene()->addChild(std::move(below), 0);
    eng::TouchListener l;
    // Reached only by a press the button above did not claim, so belowHeard tells a declined press
    // from a swallowed one. Moves and releases do not raise it.
    l.onBegan = [this](const eng::Touch&) {
      ++belowHeard;
      return true;
    };
    eng::Director::instance().input().addTouchListener(b, std::move(l));
    auto btn = eng::Button::create("ui/btn.png", "ui/btn_down.png");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use button
    // without a null check.
    ASSERT_NE(btn, nullptr);
    btn->setPosition(100, 100);
    // The callback reads the button member when the click arrives, so it may be registered before
    // that member is assigned.
    btn->addClickEventListener([this](eng::Button* sender) {
      ++clicks;
      EXPECT_EQ(sender, button);
    });
    // The scene takes ownership; the member is only a plain pointer into it.
    button = scene()->add(std::move(btn), 1);
    frames(1);
  }
  void touch(eng::TouchPhase phase, eng::Vec2 p) {
    eng::Director::instance().input().queueTouch(phase, p);
    // Queued touches are handled in a step, so their effect can be checked as soon as touch()
    // returns.
    frames(1);
  }
  eng::Button* button = nullptr;
  int clicks = 0;
  int belowHeard = 0;
};

struct TapCase {
  const char* what;
  eng::Vec2 down, up;
  bool enabled, visible;
  int clicks, belowHeard;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.what; }

// ButtonTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ButtonTaps : public ButtonTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(ButtonTaps, ClickOnlyOnReleaseInsideWhenEnabledAndVisible) {
  const TapCase& c = GetParam();
  button->setEnabled(c.enabled);
  button->setVisible(c.visible);
  touch(eng::TouchPhase::Began, c.down);
  EXPECT_EQ(clicks, 0);  // never on the way down
  touch(eng::TouchPhase::Ended, c.up);
  EXPECT_EQ(clicks, c.clicks);
  EXPECT_EQ(belowHeard, c.belowHeard);
}

// The button spans 80 to 120 by 90 to 110. "corner" presses and releases one unit inside opposite
// corners, so a finger may travel within the button. At x = 130 the press goes to the listener
// below, and releasing inside does not make up for it. "released_outside" yields 0 and 0 because
// the button had already claimed the press.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonTaps,
    ::testing::Values(TapCase{"inside", {100, 100}, {100, 100}, true, true, 1, 0},
                      TapCase{"corner", {81, 91}, {119, 109}, true, true, 1, 0},
                      TapCase{"released_outside", {100, 100}, {200, 100}, true, true, 0, 0},
                      TapCase{"begun_outside", {130, 100}, {100, 100}, true, true, 0, 1},
                      TapCase{"disabled", {100, 100}, {100, 100}, false, true, 0, 1},
                      TapCase{"hidden", {100, 100}, {100, 100}, true, false, 0, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ButtonTest, ShowsThePressedPictureWhileHeldInside) {
  touch(eng::TouchPhase::Began, {100, 100});
  EXPECT_TRUE(button->isHighlighted());
  RecordingRenderer r;
  button->draw(r, eng::Affine{}, 1.f);
  ASSERT_EQ(r.images.size(), 1u);
  EXPECT_EQ(r.images[0].texture, "ui/btn_down.png");
  // Leaving the button drops the highlight but not the touch: coming back restores it, and the
  // release still counts as a click.
  touch(eng::TouchPhase::Moved, {300, 300});
  EXPECT_FALSE(button->isHighlighted());
  touch(eng::TouchPhase::Moved, {101, 101});
  EXPECT_TRUE(button->isHighlighted());
  touch(eng::TouchPhase::Ended, {101, 101});
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, HiddenParentHidesTheButtonFromTouches) {
  auto holder = std::make_unique<eng::Node>();
  eng::Node* h = scene()->addChild(std::move(holder), 2);
  // Detaching hands over ownership without destroying the button, so the member pointer stays
  // valid under the new parent.
  h->addChild(button->detachFromParent());
  // The button's own visible flag is untouched; being hidden through an ancestor must be enough to
  // let the press fall to the listener below.
  h->setVisible(false);
  frames(1);
  touch(eng::TouchPhase::Began, {100, 100});
  touch(eng::TouchPhase::Ended, {100, 100});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(belowHeard, 1);
}

TEST_F(ButtonTest, HitTestFollowsScaleAndParentPosition) {
  button->setScale(2.f);  // now 80 x 40 around (100, 100)
  // The scaled button spans 60 to 140 by 80 to 120, so x = 58 just misses. Under a parent at (300,
  // 0) its centre moves to (400, 100). No frame runs in between, so hitTest has to work from the
  // current transforms.
  EXPECT_TRUE(button->hitTest({62, 82}));
  EXPECT_FALSE(button->hitTest({58, 100}));
  auto holder = std::make_unique<eng::Node>();
  holder->setPosition(300, 0);
  eng::Node* h = scene()->addChild(std::move(holder), 2);
  h->addChild(button->detachFromParent());
  EXPECT_TRUE(button->hitTest({400, 100}));
  EXPECT_FALSE(button->hitTest({100, 100}));
}

TEST_F(ButtonTest, ARemovedButtonStopsListening) {
  // The scene's child is gone after this, so the test no longer touches the button pointer and
  // sends touches through the input alone.
  button->removeFromParent();
  frames(1);
  touch(eng::TouchPhase::Began, {100, 100});
  touch(eng::TouchPhase::Ended, {100, 100});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(belowHeard, 1);
}

TEST_F(ButtonTest, MenuEnablesAndDisablesItsItems) {
  int itemClicks = 0;
  auto menu = eng::Menu::create();
  auto item = eng::MenuItemImage::create("ui/btn.png", "ui/btn_down.png", [&](eng::Button*) { ++itemClicks; });
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getNormalImage(), "ui/btn.png");
  // Well away from the fixture's own button at (100, 100), which must not take these touches.
  item->setPosition(400, 400);
  eng::MenuItemImage* it = menu->add(std::move(item));
  scene()->add(std::move(menu), 3);
  frames(1);
  touch(eng::TouchPhase::Began, {400, 400});
  touch(eng::TouchPhase::Ended, {400, 400});
  EXPECT_EQ(itemClicks, 1);
  // The menu pointer was moved into the scene, so the menu is reached through its item. Disabling
  // it has to disable the item as well, and the second tap leaves the count at 1.
  static_cast<eng::Menu*>(it->getParent())->setEnabled(false);
  EXPECT_FALSE(it->isEnabled());
  touch(eng::TouchPhase::Began, {400, 400});
  touch(eng::TouchPhase::Ended, {400, 400});
  EXPECT_EQ(itemClicks, 1);
}

// A picture that cannot be found is reported by a null result, which callers have to check before
// using the widget.
TEST_F(ButtonTest, MissingPictureGivesNull) {
  EXPECT_EQ(eng::Button::create("ui/none.png"), nullptr);
  EXPECT_EQ(eng::Sprite::create("ui/none.png"), nullptr);
}

}  // namespace
