// Layouts read and parsed on the loader's worker ahead of their first load build the same nodes, and fail
// with the same line at the same call, as a layout parsed at that load.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "engine/render/text_rasterizer.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "tests/ui/ui_fixture.h"

namespace {

namespace fs = std::filesystem;

// Everything a build decides about a node, its subtree in draw order.
void describe(const eng::Node& n, int depth, std::string& out) {
  char buf[512];
  const eng::Vec2 p = n.getPosition(), a = n.getAnchorPoint();
  const eng::Size s = n.getContentSize();
  const eng::Color3B c = n.getColor();
  // The width argument with an empty string indents by two spaces a level, so equal nodes under
  // different parents give different text.
  std::snprintf(buf, sizeof buf, "%*s%s tag=%d z=%d at=%g,%g anchor=%g,%g size=%g,%g scale=%g,%g rot=%g op=%d vis=%d rgb=%d,%d,%d",
                depth * 2, "", n.getName().c_str(), n.getTag(), n.getLocalZOrder(), p.x, p.y, a.x, a.y, s.width,
                s.height, n.getScaleX(), n.getScaleY(), n.getRotation(), n.getOpacity(), n.isVisible(), c.r, c.g, c.b);
  out += buf;
  if (auto* b = dynamic_cast<const eng::Button*>(&n)) {
    out += " button normal=" + b->getNormalImage() + " title=" + b->getTitleText() +
           " enabled=" + std::to_string(b->isEnabled());
  } else if (auto* sp = dynamic_cast<const eng::Sprite*>(&n)) {
    // A sprite may have no frame, and "none" keeps that case apart from a frame whose name is
    // empty.
    const auto& f = sp->getSpriteFrame();
    out += " sprite " + sp->getResourceName() + " frame=" + (f ? f->name : std::string("none")) +
           " flip=" + std::to_string(sp->isFlippedX()) + std::to_string(sp->isFlippedY());
  } else if (auto* l = dynamic_cast<const eng::Label*>(&n)) {
    // A TextBMFont is a Label too, so the inner cast tells them apart; otherwise a build that
    // mixed up the two types could pass.
    out += std::string(dynamic_cast<const eng::TextBMFont*>(&n) ? " bmtext '" : " text '") + l->getString() +
           "' font=" + l->getFontName() + " size=" + std::to_string(l->getSystemFontSize());
  }
  // One newline a node: a test below counts them to learn how many nodes were built.
  out += '\n';
  for (const eng::Node* child : n.getChildren()) describe(*child, depth + 1, out);
}

// One load's whole outcome as plain values, so that loads made on different threads and from
// different caches can be compared with ==.
struct Loaded {
  std::string nodes;  // "null" when the load failed
  std::string timeline;
  // Collected over both layout loads and the timeline load, so a repeated report shows up as an
  // extra line.
  std::vector<std::string> lines;
  bool operator==(const Loaded&) const = default;
};

// What the fonts of layouts parsed ahead asked to be opened, and on which thread.
std::mutex gPreparedMutex;
struct Prepared {
  std::string font;
  int size;
  std::string sample;
  bool operator==(const Prepared&) const = default;
};
// The worker appends while the test thread clears and copies, so each access holds gPreparedMutex.
std::vector<Prepared> gPrepared;
std::atomic<bool> gPreparedOnMain{false};
// Set in SetUp before a test starts background work, so recordFont can read it without a lock.
std::thread::id gMainThread;

// Runs on the thread that parses the layout. The views are copied into strings because the record
// is read later, after the call has returned.
void recordFont(std::string_view font, int size, std::string_view sample) {
  std::lock_guard lock(gPreparedMutex);
  gPrepared.push_back({std::string(font), size, std::string(sample)});
  if (std::this_thread::get_id() == gMainThread) gPreparedOnMain = true;
}

// Changes the global texture cache mode and may install a font preparer, so TearDown puts both
// back for the tests that follow.
class LayoutAheadTest : public uitest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    gMainThread = std::this_thread::get_id();
    savedMode_ = eng::TextureCache::instance().getAsyncMode();
  }
  void TearDown() override {
    eng::installFontPreparer(nullptr);
    // Jobs still running must end before the mode changes and before the base fixture takes down
    // what they may be using.
    eng::TextureCache::instance().waitForWorker();
    eng::TextureCache::instance().setAsyncMode(savedMode_);
    Fixture::TearDown();
  }

  // Inline has no parse ahead. Ahead waits for the worker to finish. AheadNotWaitedFor loads at
  // once, while the job may be waiting, running or done.
  enum class Path { Inline, Ahead, AheadNotWaitedFor };

  // The layout loaded twice (the second from the cache) after a parse at the load or on the worker. After
  // the worker's parse the file is damaged, so only that parse can serve the load.
  Loaded load(const std::string& name, Path path) {
    // Without an empty cache the load would be answered by an earlier call and the chosen path
    // would not be exercised.
    eng::clearLayoutCache();
    log_.take();
    auto& textures = eng::TextureCache::instance();
    const fs::path file = root_ / name;
    std::optional<std::string> kept;
    if (path != Path::Inline) {
      textures.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
      eng::parseLayoutInBackground(name);
      if (path == Path::Ahead) {
        textures.waitForWorker();
        // A missing file stays missing: `kept` remains empty, and nothing is written over it or
        // put back.
        if (fs::exists(file)) {
          kept = readAll(file);
          write(name, "Node name=Overwritten\n  Bad line\n");
        }
      }
    }
    Loaded out;
    // The first round uses the parse and the second the cache; both must describe the same tree,
    // or both "null".
    for (int i = 0; i < 2; ++i) {
      eng::NodePtr root = eng::loadLayout(name);
      std::string nodes = "null";
      if (root) {
        nodes.clear();
        describe(*root, 0, nodes);
      }
      if (i == 0) out.nodes = nodes;
      else EXPECT_EQ(nodes, out.nodes) << name << ": a second build of the cached layout differs";
    }
    std::unique_ptr<eng::Timeline> tl = eng::loadTimeline(name);
    out.timeline = tl ? std::to_string(tl->getEndFrame()) + "@" + std::to_string(tl->getTimeSpeed()) : "none";
    out.lines = log_.take();
    // The original text returns for the next path, which has to start from the same file.
    if (kept) write(name, *kept);
    // The path that did not wait can still have a job under way here, so the wait comes before the
    // change of mode.
    textures.waitForWorker();
    textures.setAsyncMode(savedMode_);
    return out;
  }

  // The inline load is the reference for both paths ahead, so a difference points at the
  // background parse.
  void expectSameOnEveryPath(const std::string& name) {
    const Loaded inlined = load(name, Path::Inline);
    EXPECT_EQ(load(name, Path::Ahead), inlined) << name;
    EXPECT_EQ(load(name, Path::AheadNotWaitedFor), inlined) << name;
  }

  static std::string readAll(const fs::path& p) {
    // Binary mode keeps each byte, line endings included, so the file written back equals the one
    // that was read.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  eng::TextureCache::AsyncMode savedMode_{};
};

TEST_F(LayoutAheadTest, TheGamesLayoutsBuildTheSameNodesFromTheWorker) {
  // The game's resources, with every atlas installed so that sprites named by frame find their pictures.
  const fs::path game(LUMO_RESOURCE_DIR);
  // The tests overwrite layouts while they run, so they work on a copy in the temporary root and
  // leave the real resources alone.
  fs::copy(game, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(root_))
    if (entry.path().extension() == ".plist")
      eng::SpriteFrameCache::instance().addSpriteFramesWithFile(entry.path().filename().string());
  std::vector<std::string> layouts;
  for (const auto& entry : fs::directory_iterator(root_ / "res"))
    if (entry.path().extension() == ".csb") layouts.push_back("res/" + entry.path().filename().string());
  // Directory order is unspecified; sorting gives each run the same sequence.
  std::sort(layouts.begin(), layouts.end());
  // Guards against an empty or wrong folder, with which the loop below would pass without checking
  // anything.
  ASSERT_GE(layouts.size(), 20u);
  for (const std::string& name : layouts) {
    expectSameOnEveryPath(name);
    // Three equal failures would satisfy the comparison above, so this load also shows that the
    // layout really built, with at least one node below the root.
    const Loaded ahead = load(name, Path::Ahead);
    EXPECT_NE(ahead.nodes, "null") << name;
    EXPECT_GT(std::count(ahead.nodes.begin(), ahead.nodes.end(), '\n'), 1) << name;
  }
  // The frame cache is global; frames left in it could satisfy lookups in later tests.
  eng::SpriteFrameCache::instance().removeAll();
}

TEST_F(LayoutAheadTest, DamagedLayoutsFailTheSameWayAtTheirFirstLoad) {
  const struct {
    const char* name;
    const char* text;  // null: no file
  } cases[] = {
      {"res/good.csb", "Node name=Root\n  Text name=t text=\"hi\" size=30\ntimeline duration=10\n  track node=t property=x\n    0 1\n"},
      {"res/cut.csb", "Node name=Root\n  Sprite name=s"},
      {"res/empty.csb", ""},
      {"res/tab.csb", "Node name=Root\n\tSprite name=s\n"},
      {"res/badkey.csb", "Node name=Root\n  Sprite name=s colour=300,0,0\n"},
      {"res/twice.csb", "Node name=A\nNode name=B\n"},
      {"res/track.csb", "Node name=Root\ntimeline duration=5\n  track node=Nobody property=x\n    0 1\n"},
      {"res/missing.csb", nullptr},
  };
  for (const auto& c : cases)
    if (c.text != nullptr) write(c.name, c.text);
  // The good layout goes through too, so the comparison covers a timeline that loads as well as
  // failures.
  for (const auto& c : cases) expectSameOnEveryPath(c.name);
  for (const auto& c : cases) {
    if (std::string(c.name) == "res/good.csb") continue;
    const Loaded ahead = load(c.name, Path::Ahead);
    EXPECT_EQ(ahead.nodes, "null") << c.name;
    // One line at the first load; the failure is cached, the second load and the timeline say nothing.
    ASSERT_EQ(ahead.lines.size(), 1u) << c.name;
    EXPECT_NE(ahead.lines[0].find(c.name), std::string::npos) << ahead.lines[0];
  }
}

TEST_F(LayoutAheadTest, WithoutAWorkerOrAfterAClearTheLoadReadsTheFileAsItIsThen) {
  write("res/a.csb", "Node name=Before\n");
  auto& textures = eng::TextureCache::instance();
  textures.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  // In Deterministic mode this call must leave nothing behind for the load to use, so the text
  // written next is what counts.
  eng::parseLayoutInBackground("res/a.csb");
  write("res/a.csb", "Node name=After\n");
  eng::NodePtr root = eng::loadLayout("res/a.csb");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "After");

  eng::clearLayoutCache();
  textures.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
  eng::parseLayoutInBackground("res/a.csb");
  // Waiting makes sure that a finished parse exists when the cache is cleared; the clear must then
  // drop it, and the load reads "Later".
  textures.waitForWorker();
  eng::clearLayoutCache();
  write("res/a.csb", "Node name=Later\n");
  root = eng::loadLayout("res/a.csb");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "Later");
}

TEST_F(LayoutAheadTest, TheFontsOfItsTextsAreOpenedOnTheWorker) {
  write("res/texts.csb",
        "Node name=Root\n"
        "  Text name=a text=\"one\" size=28\n"
        "  Text name=b text=\"two\" size=27.6\n"  // drawn at 28 pixels too
        "  Text name=c text=\"three\" font=Arial size=30\n"
        "  Text name=d text=\"\"\n"  // the default size
        "  Button name=e title=\"OK\" titleSize=40\n"
        "  Button name=f\n"  // no title: no text
        "  TextBMFont name=g text=12 fnt=fonts/none.fnt\n");
  // The bare word makes the file invalid, so its size 50 must not appear among the fonts asked
  // for, although its line names a size.
  write("res/broken.csb", "Node name=Root\n  Text name=a size=50 nokey\n");
  write("res/quiet.csb", "Node name=Root\n  Text name=a text=\"parsed only\" size=60\n");
  {
    std::lock_guard lock(gPreparedMutex);
    // The record is global and could still hold entries from an earlier run of the test.
    gPrepared.clear();
  }
  gPreparedOnMain = false;
  eng::installFontPreparer(&recordFont);
  auto& textures = eng::TextureCache::instance();
  textures.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
  eng::parseLayoutInBackground("res/texts.csb");
  eng::parseLayoutInBackground("res/broken.csb");
  // With false the layout is parsed ahead but its fonts are not asked for, so size 60 is absent
  // below while the layout still loads.
  eng::parseLayoutInBackground("res/quiet.csb", false);
  textures.waitForWorker();
  std::vector<Prepared> asked;
  {
    std::lock_guard lock(gPreparedMutex);
    asked = gPrepared;
  }
  // Once a font and size, with the digits and the characters of its texts.
  const std::vector<Prepared> expected = {{"", 28, "0123456789onetwo"},
                                          {"Arial", 30, "0123456789three"},
                                          {"", 24, "0123456789"},
                                          {"", 40, "0123456789OK"}};
  // Order is that of first use. Sizes 28 and 27.6 share one entry, so "one" and "two" are joined
  // after the digits, repeated letters included. The empty text asks for the default 24 with
  // digits alone. The button without a title and the bitmap text add nothing.
  EXPECT_EQ(asked, expected);
  EXPECT_FALSE(gPreparedOnMain);
  EXPECT_NE(eng::loadLayout("res/texts.csb"), nullptr);
  EXPECT_EQ(eng::loadLayout("res/broken.csb"), nullptr);
  EXPECT_NE(eng::loadLayout("res/quiet.csb"), nullptr);
}

}  // namespace
