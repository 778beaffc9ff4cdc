/*
 * Checks that sprite frames described by plists are installed with the right geometry, texture and
 * names, and that damaged input is refused with a fixed number of log lines. Each test writes its
 * plists and pictures into a temporary folder that becomes the resource root, then asks the shared
 * frame cache to load them. The second half repeats installs with the plist parsed ahead on the
 * texture cache's worker and requires the same outcome as a parse at the install. To prove which
 * parse was used, those tests move or delete the plist between the worker's read and the install,
 * so waiting for the worker must come before the move. The caches, the resource root and the log
 * are global state, which the fixtures reset around each test.
 */
#include "engine/assets/sprite_frame_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>

#include "engine/assets/file_utils.h"
#include "engine/assets/plist.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/services.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/found.h"

namespace {

using lumo_test::found;

// Leaves the plist and its root dict open, so whatever is appended must supply the remaining keys
// and both closing tags.
std::string header() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
}

class SpriteFrameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is saved before it is replaced, so that TearDown can put it back for tests
    // elsewhere in the same process.
    savedRoot_ = eng::FileUtils::instance().getResourceRoot();
    eng::FileUtils::instance().setResourceRoot(dir.path());
    eng::TextureCache::instance().clear();
    eng::SpriteFrameCache::instance().removeAll();
    eng::installLog(&log);
    // Nearly every plist here refers to this 128 x 64 picture, and the bounds cases are worked out
    // against that size.
    picture("ui/atlas.png", 128, 64);
  }
  void TearDown() override {
    eng::SpriteFrameCache::instance().removeAll();
    eng::TextureCache::instance().clear();
    eng::FileUtils::instance().setResourceRoot(savedRoot_);
    // The recorder is a member of the fixture, so the engine must let go of it before the fixture
    // is destroyed.
    eng::installLog(nullptr);
  }
  // Writes a picture of one uniform value, four bytes a pixel, because only its size and name
  // matter to these tests. The parent folders are made first, as names such as "ui/atlas.png"
  // include one. A failed ASSERT leaves only this helper, not the test that called it.
  void picture(const std::string& name, int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 200);
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    ASSERT_TRUE(eng::writePngFile(dir.file(name), w, h, px.data()));
  }
  static void expectRect(const eng::Rect& r, float x, float y, float w, float h) {
    EXPECT_EQ(r.origin.x, x);
    EXPECT_EQ(r.origin.y, y);
    EXPECT_EQ(r.size.width, w);
    EXPECT_EQ(r.size.height, h);
  }

  lumo_test::TempDir dir;
  eng::RecordingLog log;
  std::string savedRoot_;
};

// The body that follows header(), including the two closing tags. Other tests edit it by searching
// for exact substrings, such as the frame rectangles and the picture's name, so a change of
// spelling or spacing here breaks those searches.
const char* kFormat2 = R"(
<key>frames</key>
<dict>
  <key>star_red.png</key>
  <dict>
    <key>frame</key><string>{{2,4},{30,20}}</string>
    <key>offset</key><string>{1,-2}</string>
    <key>rotated</key><false/>
    <key>sourceColorRect</key><string>{{3,0},{30,20}}</string>
    <key>sourceSize</key><string>{34,24}</string>
  </dict>
  <key>star_blue.png</key>
  <dict>
    <key>frame</key><string>{{40,0},{50,20}}</string>
    <key>offset</key><string>{0,0}</string>
    <key>rotated</key><true/>
    <key>sourceSize</key><string>{50,20}</string>
  </dict>
</dict>
<key>metadata</key>
<dict>
  <key>format</key><integer>2</integer>
  <key>size</key><string>{128,64}</string>
  <key>textureFileName</key><string>atlas.png</string>
</dict>
</dict>
</plist>
)";

TEST_F(SpriteFrameCacheTest, ReadsFormat2FramesWithThePictureBesideThePlist) {
  // The metadata says only "atlas.png" while the plist lies in "ui", so the picture is found at
  // "ui/atlas.png" only if the name is taken relative to the plist's folder.
  lumo_test::writeFile(dir.file("ui/stars.plist"), header() + kFormat2);
  auto& frames = eng::SpriteFrameCache::instance();
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/stars.plist"));
  EXPECT_TRUE(frames.isPlistLoaded("ui/stars.plist"));
  auto red = frames.getSpriteFrameByName("star_red.png");
  ASSERT_NE(red, nullptr);
  expectRect(red->rect, 2, 4, 30, 20);
  EXPECT_FALSE(red->rotated);
  EXPECT_EQ(red->offset, eng::Vec2(1, -2));
  EXPECT_EQ(red->originalSize, eng::Size(34, 24));
  EXPECT_EQ(red->name, "star_red.png");
  ASSERT_NE(red->texture, nullptr);
  EXPECT_EQ(eng::TextureCache::instance().getFilePath(*red->texture), "ui/atlas.png");
  auto blue = frames.getSpriteFrameByName("star_blue.png");
  ASSERT_NE(blue, nullptr);
  EXPECT_TRUE(blue->rotated);  // covers 20 x 50 pixels at (40, 0): inside the 128 x 64 picture
  EXPECT_EQ(blue->texture, red->texture);
  EXPECT_EQ(frames.getSpriteFrameByName("star_green.png"), nullptr);
  // The lookup of an unknown name just above must be quiet too: it answers null and writes no
  // line.
  EXPECT_TRUE(log.take().empty());
  frames.removeAll();
  EXPECT_EQ(frames.getSpriteFrameByName("star_red.png"), nullptr);
  EXPECT_FALSE(frames.isPlistLoaded("ui/stars.plist"));
}

TEST_F(SpriteFrameCacheTest, PictureNamesAndFallbacks) {
  // No picture in the metadata: the plist's own name with .png.
  picture("ui/plain.png", 16, 16);
  lumo_test::writeFile(dir.file("ui/plain.plist"),
                       header() + "<key>frames</key><dict><key>a</key><dict><key>frame</key>"
                                  "<string>{{0,0},{16,16}}</string></dict></dict></dict></plist>");
  auto& frames = eng::SpriteFrameCache::instance();
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/plain.plist"));
  EXPECT_EQ(found(frames.getSpriteFrameByName("a"))->texture->getPath(), "ui/plain.png");
  EXPECT_EQ(found(frames.getSpriteFrameByName("a"))->originalSize, eng::Size(16, 16));  // no sourceSize: its own

  // realTextureFileName wins over textureFileName.
  picture("ui/real.png", 16, 16);
  std::string both = kFormat2;
  // 26 is the length of the replaced string element. The new text keeps it and adds a second key
  // naming another picture, so both names are present and the preference between them is tested.
  both.replace(both.find("<string>atlas.png</string>"), 26,
               "<string>atlas.png</string><key>realTextureFileName</key><string>real.png</string>");
  // The second picture is only 16 x 16, so both rectangles are shrunk to 8 x 8 to fit inside it;
  // the original ones reach past its edge and would be skipped.
  both.replace(both.find("{{40,0},{50,20}}"), 16, "{{0,0},{8,8}}");
  both.replace(both.find("{{2,4},{30,20}}"), 15, "{{0,0},{8,8}}");
  lumo_test::writeFile(dir.file("ui/real.plist"), header() + both);
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/real.plist"));
  EXPECT_EQ(found(frames.getSpriteFrameByName("star_red.png"))->texture->getPath(), "ui/real.png");

  // An explicit picture, and a texture handed in.
  lumo_test::writeFile(dir.file("ui/stars.plist"), header() + kFormat2);
  // star_red.png is already installed from the previous plist with ui/real.png. Finding
  // ui/atlas.png afterwards shows that a later install replaces a frame of the same name.
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/stars.plist", "ui/atlas.png"));
  EXPECT_EQ(found(frames.getSpriteFrameByName("star_red.png"))->texture->getPath(), "ui/atlas.png");
  auto tex = eng::TextureCache::instance().addImage("ui/atlas.png");
  ASSERT_TRUE(frames.addSpriteFrames("ui/stars.plist", tex));
  EXPECT_EQ(found(frames.getSpriteFrameByName("star_blue.png"))->texture, tex);
  // A null texture is refused by the return value alone; the check below confirms that no line was
  // logged for it.
  EXPECT_FALSE(frames.addSpriteFrames("ui/stars.plist", nullptr));
  EXPECT_TRUE(log.take().empty());
}

// Covers the two other key layouts. The newer one uses different key names and a list of aliases,
// while the oldest spells each number as its own key. The rectangle of the first ends at 110 by
// 62, just inside the 128 x 64 picture.
TEST_F(SpriteFrameCacheTest, ReadsFormat3WithAliasesAndFormat0) {
  lumo_test::writeFile(dir.file("f3.plist"), header() + R"(
<key>frames</key><dict>
  <key>btn.png</key><dict>
    <key>aliases</key><array><string>button.png</string></array>
    <key>spriteOffset</key><string>{0.5,0}</string>
    <key>spriteSize</key><string>{10,12}</string>
    <key>spriteSourceSize</key><string>{11,12}</string>
    <key>textureRect</key><string>{{100,50},{10,12}}</string>
    <key>textureRotated</key><false/>
  </dict>
</dict>
<key>metadata</key><dict><key>format</key><integer>3</integer>
  <key>textureFileName</key><string>ui/atlas.png</string></dict>
</dict></plist>)");
  lumo_test::writeFile(dir.file("f0.plist"), header() + R"(
<key>frames</key><dict>
  <key>old.png</key><dict>
    <key>x</key><integer>1</integer><key>y</key><integer>2</integer>
    <key>width</key><integer>3</integer><key>height</key><integer>4</integer>
    <key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>
    <key>originalWidth</key><integer>5</integer><key>originalHeight</key><integer>6</integer>
  </dict>
</dict>
<key>metadata</key><dict><key>format</key><integer>0</integer></dict>
</dict></plist>)");
  // The older plist's metadata names no picture, so the loader falls back to the plist's own name
  // and this file has to exist.
  picture("f0.png", 8, 8);
  auto& frames = eng::SpriteFrameCache::instance();
  ASSERT_TRUE(frames.addSpriteFramesWithFile("f3.plist"));
  auto btn = frames.getSpriteFrameByName("btn.png");
  ASSERT_NE(btn, nullptr);
  expectRect(btn->rect, 100, 50, 10, 12);
  EXPECT_EQ(btn->offset, eng::Vec2(0.5f, 0));
  EXPECT_EQ(btn->originalSize, eng::Size(11, 12));
  // Compares pointers: an alias must lead to the very same frame object, not to a copy with equal
  // values.
  EXPECT_EQ(frames.getSpriteFrameByName("button.png"), btn);

  ASSERT_TRUE(frames.addSpriteFramesWithFile("f0.plist"));
  auto old = frames.getSpriteFrameByName("old.png");
  ASSERT_NE(old, nullptr);
  expectRect(old->rect, 1, 2, 3, 4);
  EXPECT_EQ(old->offset, eng::Vec2(0.5f, -1));
  EXPECT_EQ(old->originalSize, eng::Size(5, 6));
}

// The good frame fills the picture exactly, so an edge equal to 128 or 64 is allowed. The outside
// one ends at 100 + 40 = 140, past 128. The rotated one is 70 x 10 but covers 10 x 70 pixels, and
// 70 exceeds the height of 64; without the rotation it would fit, so the bounds check has to swap
// the sides.
TEST_F(SpriteFrameCacheTest, BadFramesAreSkippedWithOneLineAndBadFilesFail) {
  lumo_test::writeFile(dir.file("ui/mixed.plist"), header() + R"(
<key>frames</key><dict>
  <key>good</key><dict><key>frame</key><string>{{0,0},{128,64}}</string></dict>
  <key>outside</key><dict><key>frame</key><string>{{100,0},{40,10}}</string></dict>
  <key>rotated_outside</key><dict><key>frame</key><string>{{0,0},{70,10}}</string><key>rotated</key><true/></dict>
  <key>negative</key><dict><key>frame</key><string>{{-1,0},{4,4}}</string></dict>
  <key>garbled</key><dict><key>frame</key><string>{{0,0},{4}}</string></dict>
  <key>notadict</key><string>x</string>
</dict>
<key>metadata</key><dict><key>textureFileName</key><string>atlas.png</string></dict>
</dict></plist>)");
  auto& frames = eng::SpriteFrameCache::instance();
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/mixed.plist"));
  EXPECT_NE(frames.getSpriteFrameByName("good"), nullptr);
  for (const char* name : {"outside", "rotated_outside", "negative", "garbled", "notadict"})
    EXPECT_EQ(frames.getSpriteFrameByName(name), nullptr) << name;
  // Five frames were skipped, yet the whole file accounts for a single line.
  EXPECT_EQ(log.take().size(), 1u);

  // Whole-file failures: one log line each, nothing added.
  std::string full = header() + kFormat2;
  lumo_test::writeFile(dir.file("ui/cut.plist"), full.substr(0, full.size() / 2));
  lumo_test::writeFile(dir.file("ui/noframes.plist"), header() + "<key>x</key><integer>1</integer></dict></plist>");
  std::string noPicture = kFormat2;
  noPicture.replace(noPicture.find("atlas.png"), 9, "gone.png");
  lumo_test::writeFile(dir.file("ui/nopic.plist"), header() + noPicture);
  // The count is taken after the first install, so the final comparison shows that the failed
  // files neither added frames nor removed the one already there.
  std::size_t before = frames.frameCount();
  for (const char* name : {"ui/cut.plist", "ui/noframes.plist", "ui/nopic.plist", "ui/missing.plist"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(frames.addSpriteFramesWithFile(name));
    EXPECT_EQ(log.take().size(), 1u);
    EXPECT_FALSE(frames.isPlistLoaded(name));
  }
  EXPECT_EQ(frames.frameCount(), before);
}

// What an atlas's install leaves: its answer, the log lines, and every frame its plist names (with aliases).
struct Installed {
  bool added = false;
  bool loaded = false;
  std::size_t count = 0;
  std::vector<std::string> lines;
  std::vector<std::string> frames;
  // The comparison covers each member, so a field added to this struct is compared between the
  // paths without further work. The printing operator below needs the field added by hand to show
  // it in a failure.
  bool operator==(const Installed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Installed& i) {
  os << "added " << i.added << " loaded " << i.loaded << " count " << i.count << "\n";
  for (const auto& l : i.lines) os << "  log " << l << "\n";
  for (const auto& f : i.frames) os << "  " << f << "\n";
  return os;
}

class BackgroundParseTest : public SpriteFrameCacheTest {
 protected:
  // The base part runs first in SetUp and last in TearDown. The worker mode belongs to the shared
  // texture cache, so it is saved here and restored for later tests.
  void SetUp() override {
    SpriteFrameCacheTest::SetUp();
    savedMode_ = eng::TextureCache::instance().getAsyncMode();
  }
  void TearDown() override {
    eng::TextureCache::instance().setAsyncMode(savedMode_);
    SpriteFrameCacheTest::TearDown();
  }

  // The last path installs at once after asking for the parse, when the worker may not have
  // started, may be midway or may be done. The outcome must not depend on which it is.
  enum class Path { Synchronous, Worker, WorkerNotWaitedFor };

  // Installs the plist with its picture, parsed at the install or ahead of it on the worker. After the
  // worker's parse the file is removed, so only that parse can serve the install.
  Installed install(const std::string& plistName, const std::string& pictureName, Path path) {
    auto& frames = eng::SpriteFrameCache::instance();
    auto& textures = eng::TextureCache::instance();
    frames.removeAll();
    // The names are collected while the plist is still in its place, because the worker path moves
    // it away later.
    const std::string names = names_(plistName);
    std::shared_ptr<eng::Texture> texture = textures.addImage(pictureName);
    // An ASSERT cannot be used in a function that returns a value, so the check is an EXPECT
    // followed by an explicit return.
    EXPECT_NE(texture, nullptr) << pictureName;
    if (!texture) return {};
    // Drops whatever was logged so far, so that the recorded lines belong to the install alone.
    log.take();
    const std::string file = dir.file(plistName);
    const std::string moved = file + ".away";
    bool away = false;
    if (path != Path::Synchronous) {
      textures.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
      frames.parseInBackground(plistName);
      if (path == Path::Worker) {
        // The wait has to precede the rename; otherwise the worker could look for the file after
        // it was moved and find nothing.
        textures.waitForWorker();
        // Some cases have no file at all, and renaming a file that does not exist would throw.
        away = std::filesystem::exists(file);
        if (away) std::filesystem::rename(file, moved);
      }
    }
    Installed out;
    out.added = frames.addSpriteFrames(plistName, texture);
    // Put back straight after the install, so that the next call finds the same folder as this one
    // did.
    if (away) std::filesystem::rename(moved, file);
    out.loaded = frames.isPlistLoaded(plistName);
    out.count = frames.frameCount();
    out.lines = log.take();
    std::istringstream in(names);
    for (std::string name; std::getline(in, name);) {
      auto f = frames.getSpriteFrameByName(name);
      char buf[256];
      if (f) {
        // Each frame becomes one line of text: rectangle, rotation flag, offset, original size,
        // the frame's own name, and whether it holds the given texture. For an alias the line
        // starts with the alias but shows the name stored in the frame. The texture is recorded as
        // same or not, since its address says nothing useful across installs.
        std::snprintf(buf, sizeof buf, " %g %g %g %g r%d %g %g %g %g %s t%d", f->rect.origin.x, f->rect.origin.y,
                      f->rect.size.width, f->rect.size.height, f->rotated, f->offset.x, f->offset.y,
                      f->originalSize.width, f->originalSize.height, f->name.c_str(), f->texture == texture);
      } else {
        std::snprintf(buf, sizeof buf, " none");
      }
      out.frames.push_back(name + buf);
    }
    return out;
  }

  // The frame names and aliases the plist holds, one a line (read before the install, quietly).
  std::string names_(const std::string& plistName) {
    std::string out;
    // For a damaged or absent plist the lookups chain through an empty value, so the loop runs
    // zero times and the result is an empty string. The line logged for the failure is discarded
    // before returning.
    eng::plist::Value doc = eng::plist::parseFile(plistName);
    for (const auto& [name, entry] : doc["frames"].dict()) {
      out += name + "\n";
      for (const auto& alias : entry["aliases"].array()) out += alias.asString() + "\n";
    }
    log.take();
    return out;
  }

  // The install without a worker gives the reference, and each worker path must equal it in full,
  // log lines included. Failing plists can go through here as well, because equal failures compare
  // equal.
  void expectSameOnEveryPath(const std::string& plistName, const std::string& pictureName) {
    SCOPED_TRACE(plistName);
    const Installed now = install(plistName, pictureName, Path::Synchronous);
    EXPECT_EQ(install(plistName, pictureName, Path::Worker), now);
    EXPECT_EQ(install(plistName, pictureName, Path::WorkerNotWaitedFor), now);
  }

  eng::TextureCache::AsyncMode savedMode_ = eng::TextureCache::AsyncMode::Worker;
};

TEST_F(BackgroundParseTest, TheGamesAtlasesInstallTheSameFramesFromTheWorker) {
  // Every atlas of the game: a plist with its picture beside it, copied into the test's own root.
  namespace fs = std::filesystem;
  std::vector<std::string> atlases;
  const fs::path root(LUMO_RESOURCE_DIR);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".plist") continue;
    fs::path picture = entry.path();
    picture.replace_extension(".png");
    // A plist with no picture of the same name beside it is not treated as an atlas and is passed
    // over.
    if (!fs::exists(picture)) continue;
    const std::string name = fs::relative(entry.path(), root).string();
    for (const fs::path& from : {entry.path(), picture}) {
      const fs::path to = dir.file(fs::relative(from, root).string());
      fs::create_directories(to.parent_path());
      // SetUp has already written a ui/atlas.png into this root, and copying over an existing file
      // is an error without this option.
      fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    atlases.push_back(name);
  }
  // Guards against an empty or wrong resource folder, with which the loop below would check
  // nothing and still pass.
  ASSERT_GE(atlases.size(), 10u);
  for (const std::string& plistName : atlases) {
    // 6 is the length of ".plist", so "ui/stars.plist" becomes "ui/stars" and then "ui/stars.png".
    const std::string picture = plistName.substr(0, plistName.size() - 6) + ".png";
    expectSameOnEveryPath(plistName, picture);
    // The three paths would also agree if all of them failed, so success is demanded separately.
    EXPECT_TRUE(install(plistName, picture, Path::Worker).added) << plistName;
  }
}

TEST_F(BackgroundParseTest, DamagedAtlasesFailTheSameWayFromTheWorker) {
  const std::string full = header() + kFormat2;
  std::string aliased = kFormat2;
  // The first match lies in star_red.png, which therefore gains the alias "red"; the other frame
  // has its rotated flag set to true and does not match.
  aliased.replace(aliased.find("<key>rotated</key><false/>"), 26,
                  "<key>rotated</key><false/><key>aliases</key><array><string>red</string></array>");
  const struct {
    const char* name;
    std::string text;  // empty: no file
  } cases[] = {
      {"ui/good.plist", full},
      {"ui/aliased.plist", header() + aliased},
      {"ui/cut.plist", full.substr(0, full.size() / 2)},
      {"ui/notutf8.plist", header() + "<key>\xff</key><integer>1</integer></dict></plist>"},
      {"ui/noframes.plist", header() + "<key>x</key><integer>1</integer></dict></plist>"},
      {"ui/empty.plist", header() + "<key>frames</key><dict/></dict></plist>"},
      {"ui/outside.plist", header() + R"(<key>frames</key><dict>
  <key>in</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict>
  <key>out</key><dict><key>frame</key><string>{{120,0},{40,10}}</string></dict>
  <key>in</key><dict><key>frame</key><string>{{1,1},{4,4}}</string></dict>
</dict></dict></plist>)"},
      {"ui/missing.plist", ""},
  };
  for (const auto& c : cases)
    if (!c.text.empty()) lumo_test::writeFile(dir.file(c.name), c.text);
  // The texture is handed to the install directly, so a plist without picture metadata can still
  // succeed here and the differences come from the plist text alone.
  for (const auto& c : cases) expectSameOnEveryPath(c.name, "ui/atlas.png");
  // The cases fail as they always have: nothing added, one log line.
  for (const char* name : {"ui/cut.plist", "ui/notutf8.plist", "ui/noframes.plist", "ui/empty.plist",
                           "ui/missing.plist"}) {
    const Installed i = install(name, "ui/atlas.png", Path::Worker);
    EXPECT_FALSE(i.added) << name;
    EXPECT_EQ(i.count, 0u) << name;
    EXPECT_EQ(i.lines.size(), 1u) << name;
  }
  const Installed outside = install("ui/outside.plist", "ui/atlas.png", Path::Worker);
  // The text reads as rectangle 1 1 4 4, not rotated, offset 0 0, original size 4 4 taken from the
  // frame itself, name "in", and the given texture. The entry "out" reaches 120 + 40 = 160, past
  // the width of 128, which accounts for the one line checked next.
  EXPECT_EQ(outside.frames.front(), "in 1 1 4 4 r0 0 0 4 4 in t1");  // the later entry of a name holds
  EXPECT_EQ(outside.lines.size(), 1u);
}

TEST_F(BackgroundParseTest, WithoutAWorkerTheInstallParsesTheFileAsItIsThen) {
  lumo_test::writeFile(dir.file("ui/stars.plist"), header() + kFormat2);
  auto& frames = eng::SpriteFrameCache::instance();
  auto& textures = eng::TextureCache::instance();
  auto texture = textures.addImage("ui/atlas.png");
  ASSERT_NE(texture, nullptr);
  textures.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  frames.parseInBackground("ui/stars.plist");
  // The file goes after the request but before the install. The install must fail, which shows
  // that the request read nothing ahead in this mode.
  std::filesystem::remove(dir.file("ui/stars.plist"));
  EXPECT_FALSE(frames.addSpriteFrames("ui/stars.plist", texture));
  EXPECT_EQ(log.take().size(), 1u);

  // removeAll forgets a parse made ahead: the install after it reads the file again.
  lumo_test::writeFile(dir.file("ui/stars.plist"), header() + kFormat2);
  textures.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
  frames.parseInBackground("ui/stars.plist");
  // Waiting first makes sure there is a finished parse for removeAll to forget; with the file
  // deleted as well, an install that still succeeded could only have used it.
  textures.waitForWorker();
  frames.removeAll();
  std::filesystem::remove(dir.file("ui/stars.plist"));
  EXPECT_FALSE(frames.addSpriteFrames("ui/stars.plist", texture));
}

// The value a document parsed to, as text (kinds, keys and values in order).
std::string dump(const eng::plist::Value& v) {
  using eng::plist::Type;
  // Nested values are written by recursion, so two documents give equal text only when their
  // structure and order agree. The number of the type is put before a scalar because asString
  // alone would turn the integer 5 and the string "5" into the same text.
  switch (v.type()) {
    case Type::None: return "none";
    case Type::Dict: {
      std::string out = "{";
      for (const auto& [key, value] : v.dict()) out += key + "=" + dump(value) + ";";
      return out + "}";
    }
    case Type::Array: {
      std::string out = "[";
      for (const auto& value : v.array()) out += dump(value) + ",";
      return out + "]";
    }
    default: return std::to_string(static_cast<int>(v.type())) + ":" + v.asString();
  }
}

// A property list read ahead on the worker is what its next parseFile answers, with the same line for a
// damaged or missing file written at that parseFile; that parseFile takes it, so the one after reads the
// file as it is then. (After the worker's read the file is moved away, so only that read can serve.)
TEST_F(BackgroundParseTest, APlistReadAheadIsWhatItsNextParseFileAnswers) {
  struct Case {
    std::string name, text;
  };
  const std::vector<Case> cases = {
      {"ui/stars.plist", header() + kFormat2},
      {"ui/cut.plist", (header() + kFormat2).substr(0, 300)},
      {"ui/empty.plist", ""},
      {"ui/text.plist", "frames: none\n"},
      {"ui/missing.plist", ""},
  };
  auto& textures = eng::TextureCache::instance();
  for (const Case& c : cases) {
    // The empty file and the absent one share the same empty text, so the absent one is told apart
    // by its name.
    if (c.name != "ui/missing.plist") lumo_test::writeFile(dir.file(c.name), c.text);
    SCOPED_TRACE(c.name);
    textures.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
    eng::plist::parseFileInBackground(c.name);  // nothing without a worker
    const std::string now = dump(eng::plist::parseFile(c.name));
    const std::vector<std::string> lines = log.take();
    // Only the first case is a sound document; each of the others must log exactly one line, and
    // that line is the reference for the worker passes.
    ASSERT_EQ(lines.size(), c.name == "ui/stars.plist" ? 0u : 1u);
    for (const bool waited : {true, false}) {
      textures.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
      eng::plist::parseFileInBackground(c.name);
      const std::string file = dir.file(c.name), moved = file + ".away";
      const bool away = waited && std::filesystem::exists(file);
      if (waited) textures.waitForWorker();
      // Moved only once the worker has finished, so the parseFile below cannot be answered from
      // the disk.
      if (away) std::filesystem::rename(file, moved);
      EXPECT_TRUE(log.take().empty()) << "the line waits for the parseFile";
      EXPECT_EQ(dump(eng::plist::parseFile(c.name)), now);
      EXPECT_EQ(log.take(), lines);
      if (away) {
        EXPECT_EQ(dump(eng::plist::parseFile(c.name)), "none");  // taken: the file is read again
        EXPECT_EQ(log.take().size(), 1u);
        // Restored so that the pass without waiting, and the checks after the loop, find the file
        // again.
        std::filesystem::rename(moved, file);
      }
    }
  }
  // A read ahead under another resource root, or forgotten, serves nothing.
  textures.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
  // A second, empty root. Since it has no such plist, a parse that succeeds under it could only
  // come from the read made under the first root.
  lumo_test::TempDir other;
  for (const bool forget : {false, true}) {
    eng::plist::parseFileInBackground("ui/stars.plist");
    textures.waitForWorker();
    if (forget) {
      eng::plist::forgetBackgroundParses();
      std::filesystem::rename(dir.file("ui/stars.plist"), dir.file("ui/stars.plist.away"));
    } else {
      eng::FileUtils::instance().setResourceRoot(other.path());
    }
    EXPECT_EQ(dump(eng::plist::parseFile("ui/stars.plist")), "none");
    EXPECT_EQ(log.take().size(), 1u);
    if (forget) std::filesystem::rename(dir.file("ui/stars.plist.away"), dir.file("ui/stars.plist"));
    eng::FileUtils::instance().setResourceRoot(dir.path());
  }
  // An atlas added by its plist's name reads the plist once: from the worker's read here.
  eng::plist::parseFileInBackground("ui/stars.plist");
  textures.waitForWorker();
  std::filesystem::rename(dir.file("ui/stars.plist"), dir.file("ui/stars.plist.away"));
  auto& frames = eng::SpriteFrameCache::instance();
  EXPECT_TRUE(frames.addSpriteFramesWithFile("ui/stars.plist"));
  EXPECT_EQ(frames.frameCount(), 2u);
  // With the plist moved away, a second read of it during the install would have failed and logged
  // a line, so an empty log shows that the worker's read served the whole install.
  EXPECT_TRUE(log.take().empty());
}

TEST(PlistGeometry, ParsesTheBracedShapesOnly) {
  eng::Rect r;
  EXPECT_TRUE(eng::parsePlistRect("{{1,2},{3,4}}", r));
  // Blanks are accepted around each brace, comma and number, and numbers may carry a fraction, a
  // sign or an exponent: 3e1 is read as the width 30.
  EXPECT_TRUE(eng::parsePlistRect(" { { 1.5 , -2 } , { 3e1 , 4 } } ", r));
  EXPECT_EQ(r.origin.x, 1.5f);
  EXPECT_EQ(r.size.width, 30.f);
  // Each text breaks one rule: empty, too few or too many numbers, no braces, an unclosed or
  // surplus brace, an empty number, a letter, or a value that is not finite.
  for (const char* bad : {"", "{{1,2},{3}}", "{{1,2},{3,4,5}}", "1,2,3,4", "{{1,2},{3,4}", "{{1,,2},{3,4}}",
                          "{{a,2},{3,4}}", "{{1,2},{3,4}}}", "{{1,2},{3,nan}}"})
    EXPECT_FALSE(eng::parsePlistRect(bad, r)) << bad;
  eng::Vec2 p;
  EXPECT_TRUE(eng::parsePlistPoint("{-3,4}", p));
  EXPECT_EQ(p, eng::Vec2(-3, 4));
  // A complete point followed by more text is refused, so the whole string has to be consumed, not
  // just a valid beginning.
  EXPECT_FALSE(eng::parsePlistPoint("{1,2},{3,4}", p));
  eng::Size s;
  EXPECT_TRUE(eng::parsePlistSize("{720,1280}", s));
  EXPECT_EQ(s, eng::Size(720, 1280));
}

}  // namespace
