/*
 * Checks how the shared file access object turns resource names into paths and contents. The
 * fixture builds a small temporary tree, points the resource root at its res folder and puts the
 * former root back afterwards. One test runs a table of names through fullPath, exists and
 * getContents and expects them to agree; the other reads files of several kinds and sizes under
 * different open modes.
 */
#include "engine/assets/file_utils.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = eng::FileUtils::instance().getResourceRoot();
    lumo_test::writeFile(root.file("res/xml/conf.xml"), "<data/>\n");
    // The explicit length is needed: built from the bare literal, the string would end at the
    // first NUL and hold 8 bytes, not 10.
    lumo_test::writeFile(root.file("res/stars/red.png"), std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    lumo_test::writeFile(root.file("res/..hidden"), "dots in a name are fine");
    lumo_test::writeFile(root.file("res/empty.txt"), "");
    lumo_test::writeFile(root.file("secret.txt"), "outside the root");
    eng::FileUtils::instance().setResourceRoot(root.file("res/"));
  }
  void TearDown() override { eng::FileUtils::instance().setResourceRoot(saved_); }

  lumo_test::TempDir root;
  std::string saved_;
};

TEST_F(FileUtilsTest, ResolvesNamesInsideTheRootOnly) {
  const struct {
    const char* name;
    bool found;
  } cases[] = {
      {"xml/conf.xml", true},
      {"./xml/conf.xml", true},
      {"xml//conf.xml", true},
      {"..hidden", true},
      {"xml/missing.xml", false},
      {"xml", false},  // a folder is not a resource
      {"", false},
      {"../secret.txt", false},
      {"xml/../../secret.txt", false},
      {"xml/../conf.xml", false},  // any climbing component is refused, even one that stays inside
      {"..", false},
      {"xml/..", false},
      {nullptr, false},  // placeholder for the absolute path below
  };
  for (const auto& c : cases) {
    // The absolute path is known only once the temporary folder exists. The file it names does
    // exist, so a refusal comes from the rule about names, not from a missing file.
    std::string name = c.name ? c.name : root.file("secret.txt");
    SCOPED_TRACE(name);
    std::string full = eng::FileUtils::instance().fullPath(name);
    EXPECT_EQ(!full.empty(), c.found);
    EXPECT_EQ(eng::FileUtils::instance().exists(name), c.found);
    if (!c.found) {
      EXPECT_EQ(eng::FileUtils::instance().getContents(name), "");
    }
  }
  EXPECT_EQ(eng::FileUtils::instance().fullPath("xml/conf.xml"), root.file("res/xml/conf.xml"));
}

TEST_F(FileUtilsTest, ReadsWholeFilesInBothModes) {
  auto& fu = eng::FileUtils::instance();
  EXPECT_EQ(fu.getContents("xml/conf.xml", "r"), "<data/>\n");
  EXPECT_EQ(fu.getContents("xml/conf.xml", "rb"), "<data/>\n");
  std::string png = fu.getContents("stars/red.png");
  EXPECT_EQ(png.size(), 10u);  // embedded NULs survive
  EXPECT_EQ(fu.getBytes("stars/red.png").size(), 10u);
  EXPECT_EQ(fu.getContents("empty.txt"), "");
  // An empty file and a refused name both read as "", so exists has to tell them apart.
  EXPECT_TRUE(fu.exists("empty.txt"));
  std::string big(300000, 'z');
  lumo_test::writeFile(root.file("res/big.bin"), big);
  EXPECT_EQ(fu.getContents("big.bin"), big);
  // A write mode never opens the file for writing.
  EXPECT_EQ(fu.getContents("xml/conf.xml", "w"), "<data/>\n");
  EXPECT_EQ(lumo_test::readFile(root.file("res/xml/conf.xml")), "<data/>\n");
}

}  // namespace
