// The runner's widget lookups (`press`, `inspect`). The runner's unit is compiled in here because this test
// program links the engine only.
#include "hosts/sim/ext/widget_commands.cpp"

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::Fixture;

class SimWidgets : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    picture("ui/close.png", 40, 20);
  }
  // Adds a button under parent, which then owns it; the returned pointer is good only while it
  // stays there. The position is in the parent's space. An empty name makes a button that can be
  // found only by its picture.
  eng::Button* button(eng::Node* parent, const char* name, int z, eng::Vec2 at) {
    auto b = eng::Button::create("ui/close.png");
    b->setName(name);
    b->setPosition(at);
    return parent->add(std::move(b), z);
  }
};

TEST_F(SimWidgets, PressFindsTheTopmostVisibleEnabledButton) {
  eng::Scene* s = scene();
  auto dialogHolder = std::make_unique<eng::Node>();
  dialogHolder->setPosition(100, 50);
  // The dialog's z of 10 lifts its whole subtree above the scene's other children, whatever the z
  // inside it.
  eng::Node* dialog = s->addChild(std::move(dialogHolder), 10);
  eng::Button* below = button(s, "ok", 0, {10, 10});
  eng::Button* above = button(dialog, "ok", -1, {20, 30});  // z -1 inside a dialog drawn above
  EXPECT_EQ(simext::findPressTarget(s, "ok"), above);
  // The press point is in world space: the dialog's (100, 50) plus the button's (20, 30).
  EXPECT_EQ(simext::pressPoint(*above), eng::Vec2(120, 80));
  above->setEnabled(false);
  EXPECT_EQ(simext::findPressTarget(s, "ok"), below);
  above->setEnabled(true);
  // The upper button itself stays visible and enabled; hiding its ancestor is enough to pass it
  // over.
  dialog->setVisible(false);
  EXPECT_EQ(simext::findPressTarget(s, "ok"), below);
  below->setVisible(false);
  EXPECT_EQ(simext::findPressTarget(s, "ok"), nullptr);
  EXPECT_EQ(simext::findPressTarget(s, "none"), nullptr);

  // A nameless button answers to its picture; a named one does not.
  eng::Button* nameless = button(s, "", 0, {300, 300});
  EXPECT_EQ(simext::findPressTarget(s, "ui/close.png"), nameless);
  EXPECT_TRUE(simext::matchesInspectName(*nameless, "ui/close.png"));
  // This button is hidden by now, but matching looks at the name: it is called ok, so its picture
  // does not count.
  EXPECT_FALSE(simext::matchesInspectName(*below, "ui/close.png"));
}

TEST_F(SimWidgets, DescribesTypeTextEnabledAndWorldPosition) {
  eng::Scene* s = scene();
  auto holder = std::make_unique<eng::Node>();
  holder->setPosition(100, 200);
  holder->setScale(2.f);
  eng::Node* h = s->addChild(std::move(holder));
  auto label = eng::Text::create("Tips here", "", 20.f);
  label->setPosition(5, 6);
  eng::Text* text = h->add(std::move(label));
  auto facts = simext::describeWidget(*text);
  EXPECT_EQ(facts.type, "Text");
  EXPECT_TRUE(facts.hasText);
  EXPECT_EQ(facts.text, "Tips here");
  EXPECT_FALSE(facts.hasEnabled);
  // The parent's scale applies before its offset: 100 + 2 x 5 = 110 and 200 + 2 x 6 = 212.
  EXPECT_EQ(facts.position, eng::Vec2(110, 212));

  eng::Button* b = button(s, "go", 0, {7, 8});
  b->setEnabled(false);
  facts = simext::describeWidget(*b);
  EXPECT_EQ(facts.type, "Button");
  EXPECT_TRUE(facts.hasEnabled);
  EXPECT_FALSE(facts.enabled);
  EXPECT_FALSE(facts.hasText);
  // This button hangs directly on the scene, so the holder's offset and scale do not touch it.
  EXPECT_EQ(facts.position, eng::Vec2(7, 8));

  // Never named and never added to a scene: matching and type lookup need only the node itself.
  auto sprite = eng::Sprite::create("ui/close.png");
  EXPECT_TRUE(simext::matchesInspectName(*sprite, "ui/close.png"));
  EXPECT_EQ(simext::typeName(*sprite), "Sprite");
}

}  // namespace
