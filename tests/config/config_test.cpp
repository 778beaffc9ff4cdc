/*
 * Checks how GameStringData turns six XML files into lookup tables, from single number attributes
 * up to the data the game ships. Files are found through the resource root of the process-wide
 * FileUtils, so both fixtures replace that root and put the old one back afterwards. Tests of the
 * loading order write files into a scratch folder and call LoadConf, where a failure in one of the
 * first two files ends the loading and a later one costs just its own table. Tests of single
 * entries pass text straight to LoadFromBuffer and need no files. The last group loads the real
 * resources and checks the properties the game depends on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Classes/Config/GameStringData.h"
#include "engine/assets/file_utils.h"
#include "tests/platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A throw-away resource root with an "xml/" folder; the files a test does not write are missing.
class ConfigFiles : public ::testing::Test {
 protected:
  // The old root is saved before the switch because it belongs to the whole process; TearDown
  // needs it so that later tests do not look into a deleted folder.
  void SetUp() override {
    oldRoot_ = eng::FileUtils::instance().getResourceRoot();
    fs::create_directories(root_ / "xml");
    eng::FileUtils::instance().setResourceRoot(root_.string());
  }
  void TearDown() override {
    eng::FileUtils::instance().setResourceRoot(oldRoot_);
  }

  // The name is relative to the root and includes the "xml/" part. Binary mode keeps the bytes as
  // given on every platform, and the temporary stream closes at the end of the statement, so the
  // file is complete before anything loads it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  static std::string doc(const std::string& entries) { return "<?xml version=\"1.0\"?>\n<data>\n" + entries + "</data>\n"; }

  // Valid content in all six files, so a test can break one and watch which others still load.
  void writeAllValid() {
    write("xml/stringdata.xml", doc("<Param Key=\"1\" Name=\"one\"/>"));
    write("xml/conf.xml", doc("<Param IP=\"10.0.0.1\"/>"));
    write("xml/error.xml", doc("<Error ID=\"4\" Name=\"e4\" Des=\"four\"/>"));
    write("xml/starttype.xml", doc("<Param ID=\"3\" Weights=\"9\"/>"));
    write("xml/starttype1pos.xml", doc("<Param x=\"3\" y=\"7\"/>"));
    write("xml/gamelogic.xml", doc("<Param name=\"n\" value=\"5\"/>"));
  }

  GameStringData data;
  // This must stay declared before root_, whose initialiser reads it: members are initialised in
  // the order of declaration.
  lumo_test::TempDir scratch_;
  const fs::path root_ = scratch_.root();
  std::string oldRoot_;
};

// ---- number attributes ----

TEST(ConfNumber, TakesTheLeadingDecimalNumberTruncatedTowardZero) {
  // A 1 followed by 400 zeros lies beyond the range of a double, so it has to end at INT_MAX like
  // any other too large number. The string is a named variable because the table below keeps a
  // pointer into it.
  const std::string manyDigits = "1" + std::string(400, '0');
  // The exponent counts before the cut: ".75e1" is 7.5 and gives 7, "12e-1" is 1.2 and gives 1. An
  // exponent without digits is ignored, so "1e+" is 1. "0x1A" stops at the x and gives 0, and the
  // words inf and nan are not numbers. Values outside the int range stick to the nearer limit.
  const std::pair<const char*, int> cases[] = {
      {"12.9", 12},      {"-3.7", -3},        {"-0.9", 0},         {"7", 7},           {"+5", 5},
      {"  42abc", 42},   {"3.5.6", 3},        {".75e1", 7},          {"5.", 5},          {"1e3", 1000},
      {"2.5e1x", 25},    {"1e", 1},           {"1e+", 1},          {"12e-1", 1},       {"", 0},
      {"abc", 0},        {"-", 0},            {".", 0},            {"0x1A", 0},        {"inf", 0},
      {"nan", 0},        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483647.9", INT_MAX},
      {"-2147483648.9", INT_MIN}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
      {"1e400", INT_MAX}, {"-1e400", INT_MIN}, {"1e-400", 0},  {manyDigits.c_str(), INT_MAX},
      {"0.000000001e9", 1},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseConfNumber(text), expected) << "text: \"" << text << "\"";
  }
  EXPECT_EQ(ParseConfNumber(nullptr), 0);
}

// ---- the loading order and its stopping rules ----

TEST_F(ConfigFiles, LoadsEveryFileWhenAllAreValid) {
  writeAllValid();
  data.LoadConf();
  EXPECT_EQ(data.GetData(1), "one");
  EXPECT_EQ(data.GetServerIp(), "10.0.0.1");
  EXPECT_EQ(data.GetErrorDes(4), "four");
  ASSERT_EQ(data.GetWeightsVec()->size(), 1u);
  EXPECT_EQ((*data.GetWeightsVec())[0].id, 3);
  EXPECT_EQ((*data.GetWeightsVec())[0].weight, 9);
  ASSERT_EQ(data.GetStarPos1()->size(), 1u);
  EXPECT_EQ(data.GetConfData("n"), 5);
}

TEST_F(ConfigFiles, StringsWithoutDataRootStopEverything) {
  writeAllValid();
  // The strings come first in the loading order, so a wrong top element here leaves the other five
  // tables empty although their files are valid.
  write("xml/stringdata.xml", "<strings><Param Key=\"1\" Name=\"one\"/></strings>");
  data.LoadConf();
  EXPECT_EQ(data.GetData(1), "");
  EXPECT_EQ(data.GetServerIp(), "");
  EXPECT_EQ(data.GetErrorDes(4), "");
  EXPECT_TRUE(data.GetWeightsVec()->empty());
  EXPECT_TRUE(data.GetStarPos1()->empty());
  EXPECT_EQ(data.GetConfData("n"), 0);
}

TEST_F(ConfigFiles, ConfWithoutDataRootKeepsTheStringsButStopsTheRest) {
  writeAllValid();
  // An empty file has no top element either. The strings were loaded before it and stay; the four
  // files after it are never reached.
  write("xml/conf.xml", "");
  data.LoadConf();
  EXPECT_EQ(data.GetData(1), "one");
  EXPECT_TRUE(data.GetErrorTable().empty());
  EXPECT_TRUE(data.GetWeightsVec()->empty());
  EXPECT_TRUE(data.GetLogicConfList().empty());
}

TEST_F(ConfigFiles, LaterFilesWithoutDataRootAreSkippedOneByOne) {
  writeAllValid();
  // Two kinds of failure are mixed here, a wrong top element and a missing file. The weights lie
  // between the two and the logic values after both, so their presence shows that each failure
  // skips one file alone.
  write("xml/error.xml", "<errors><Error ID=\"4\" Name=\"e4\" Des=\"four\"/></errors>");
  std::remove((root_ / "xml/starttype1pos.xml").c_str());
  data.LoadConf();
  EXPECT_EQ(data.GetErrorDes(4), "");
  EXPECT_EQ(data.GetWeightsVec()->size(), 1u);
  EXPECT_TRUE(data.GetStarPos1()->empty());
  EXPECT_EQ(data.GetConfData("n"), 5);
}

TEST_F(ConfigFiles, StringsWithDataRootButNoEntriesDoNotStopLoading) {
  writeAllValid();
  // The top element decides whether loading goes on, not the number of entries found below it.
  write("xml/stringdata.xml", doc("<Text Key=\"1\" Name=\"one\"/>"));
  data.LoadConf();
  EXPECT_EQ(data.GetData(1), "");  // no "Param" entry starts the list
  EXPECT_EQ(data.GetServerIp(), "10.0.0.1");
  EXPECT_EQ(data.GetConfData("n"), 5);
}

TEST_F(ConfigFiles, NoFilesAtAllLeaveEveryTableEmpty) {
  data.LoadConf();
  EXPECT_EQ(data.GetData(16), "");
  EXPECT_TRUE(data.GetWeightsVec()->empty());
  EXPECT_TRUE(data.GetStarPos1()->empty());
}

TEST_F(ConfigFiles, LoadConfReadsThroughTheResourceRoot) {
  // The function-local singleton is the same object on every call.
  EXPECT_EQ(getGameStringData(), getGameStringData());
  writeAllValid();
  // The singleton outlives the test, so it is emptied before loading to drop earlier content and
  // again at the end to keep the scratch texts from other tests.
  getGameStringData()->Clear();
  getGameStringData()->LoadConf();
  EXPECT_EQ(getGameStringData()->GetData(1), "one");
  getGameStringData()->Clear();
  EXPECT_EQ(getGameStringData()->GetData(1), "");
}

// ---- entries ----

TEST_F(ConfigFiles, RepeatedIdsKeepTheLastButRepeatedNamesTheFirst) {
  // Tables keyed by number let a later entry replace an earlier one, and so does the server
  // address. A lookup by name answers with the first match, so "speed" stays 1 although a 2
  // follows.
  ASSERT_TRUE(data.LoadFromBuffer(ConfFile::StringData,
                                  doc("<Param Key=\"5\" Name=\"old\"/><Param Key=\"5\" Name=\"new\"/>")));
  ASSERT_TRUE(data.LoadFromBuffer(ConfFile::Conf, doc("<Param IP=\"1.1.1.1\"/><Param IP=\"2.2.2.2\"/>")));
  ASSERT_TRUE(data.LoadFromBuffer(
      ConfFile::Error, doc("<Error ID=\"9\" Name=\"a\" Des=\"first\"/><Error ID=\"9\" Name=\"b\" Des=\"second\"/>")));
  ASSERT_TRUE(data.LoadFromBuffer(ConfFile::GameLogic,
                                  doc("<Param name=\"speed\" value=\"1\"/><Param name=\"speed\" value=\"2\"/>")));
  EXPECT_EQ(data.GetData(5), "new");
  EXPECT_EQ(data.GetServerIp(), "2.2.2.2");
  EXPECT_EQ(data.GetErrorDes(9), "second");
  EXPECT_EQ(data.GetErrorTable().at(9).name, "b");
  EXPECT_EQ(data.GetConfData("speed"), 1);
  EXPECT_EQ(data.GetConfData(std::string("speed")), 1);
  EXPECT_EQ(data.GetConfData("Speed"), 0);  // names are case-sensitive
  // The cast selects the overload taking a character pointer; a bare nullptr would fit the
  // std::string overload as well. A null name answers 0, like an unknown one.
  EXPECT_EQ(data.GetConfData(static_cast<const char*>(nullptr)), 0);
}

TEST_F(ConfigFiles, NumberKeysAreTruncated) {
  // Truncation goes toward zero, not down: -3.7 is stored under -3, where rounding down would have
  // given -4.
  data.LoadFromBuffer(ConfFile::StringData, doc("<Param Key=\"12.9\" Name=\"twelve\"/><Param Key=\"-3.7\" Name=\"minus\"/>"));
  EXPECT_EQ(data.GetData(12), "twelve");
  EXPECT_EQ(data.GetData(13), "");
  EXPECT_EQ(data.GetData(-3), "minus");
  EXPECT_EQ(data.GetData(-4), "");
}

TEST_F(ConfigFiles, EveryElementAfterTheFirstEntryIsAnEntry) {
  // An element of another name before the first "Param" is not read; one after it is.
  data.LoadFromBuffer(ConfFile::StringData, doc("<Note Key=\"0\" Name=\"before\"/>"
                                                "<Param Key=\"1\" Name=\"a\"/>"
                                                "<Other Key=\"2\" Name=\"b\"/>"
                                                "<!-- a comment is not an element -->"
                                                "<Param Key=\"3\" Name=\"c\"/>"));
  EXPECT_EQ(data.GetData(0), "");
  EXPECT_EQ(data.GetData(1), "a");
  EXPECT_EQ(data.GetData(2), "b");
  EXPECT_EQ(data.GetData(3), "c");
}

TEST_F(ConfigFiles, StarPositionsMapXToColumnAndYToRowInFileOrder) {
  // The first entry, x 3 and y 7, must become row 7 and column 3. Unequal values are used so that
  // a swap of the two would show.
  data.LoadFromBuffer(ConfFile::StartType1Pos, doc("<Param x=\"3\" y=\"7\"/><Param x=\"9\" y=\"0\"/>"));
  const std::deque<_tagStarPos>& cells = *data.GetStarPos1();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].row, 7);
  EXPECT_EQ(cells[0].col, 3);
  EXPECT_EQ(cells[0].order, 0);
  EXPECT_EQ(cells[1].row, 0);
  EXPECT_EQ(cells[1].col, 9);
}

TEST_F(ConfigFiles, MissingAttributesReadAsEmptyText) {
  // A missing key reads as empty text, which parses to 0, so the first entry is found under id 0.
  // The second keeps its id 4 with an empty name.
  data.LoadFromBuffer(ConfFile::StringData, doc("<Param Name=\"no key\"/><Param Key=\"4\"/>"));
  data.LoadFromBuffer(ConfFile::Error, doc("<Error Name=\"n\"/>"));
  data.LoadFromBuffer(ConfFile::StartType, doc("<Param ID=\"2\"/>"));
  data.LoadFromBuffer(ConfFile::GameLogic, doc("<Param value=\"8\"/>"));
  EXPECT_EQ(data.GetData(0), "no key");
  EXPECT_EQ(data.GetData(4), "");
  // An unknown id also answers with an empty description, so the count is needed to prove that the
  // entry was stored at all.
  EXPECT_EQ(data.GetErrorTable().count(0), 1u);
  EXPECT_EQ(data.GetErrorDes(0), "");
  ASSERT_EQ(data.GetWeightsVec()->size(), 1u);
  EXPECT_EQ((*data.GetWeightsVec())[0].weight, 0);
  // The entry without a name is kept and can be found under the empty name.
  EXPECT_EQ(data.GetConfData(""), 8);
}

TEST_F(ConfigFiles, DamagedDocumentsNeverFailLoudly) {
  // The zero byte sits in the middle of the text, so the string is later built with an explicit
  // length; building it from the pointer alone would stop after "<data>". The 1 taken off the size
  // is the literal's own terminator.
  static const char kWithZero[] = "<data>\0<Param Key=\"1\"/></data>";
  const std::string full = doc("<Param Key=\"1\" Name=\"a\"/><Param Key=\"2\" Name=\"b\"/>");
  const std::string cases[] = {
      "",                               // empty
      "not xml at all",                 // no element
      "<data",                          // cut inside the top tag
      "<data><Param Key=\"1\" Name=\"a", // cut inside a value
      std::string(kWithZero, sizeof kWithZero - 1),
      "<data><Param Key=\"1\" Name=\"a\"/></wrong>",
      "\xEF\xBB\xBF<data><Param Key=\"1\" Name=\"\xC3\xA9\"/></data>",  // byte order mark, UTF-8 text
  };
  for (const std::string& text : cases) {
    GameStringData d;
    d.LoadFromBuffer(ConfFile::StringData, text);
    // The longest name in these cases is one accented letter, two bytes in UTF-8. Whether loading
    // succeeds is left open; a longer answer would mean text that was never in the value.
    EXPECT_LE(d.GetData(1).size(), 2u) << text;
  }
  // Every cut of a valid file keeps at most the entries before the cut, never anything invented.
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    // A new object for each cut keeps entries of the previous round from hiding a wrong result.
    // The cuts run from the empty text to the whole document.
    GameStringData d;
    d.LoadFromBuffer(ConfFile::StringData, full.substr(0, cut));
    const std::string one = d.GetData(1), two = d.GetData(2);
    EXPECT_TRUE(one.empty() || one == "a") << "cut " << cut;
    EXPECT_TRUE(two.empty() || two == "b") << "cut " << cut;
  }
  GameStringData utf8;
  // The index refers to the last case above, the one with the byte order mark, and must follow if
  // the list is reordered.
  utf8.LoadFromBuffer(ConfFile::StringData, cases[6]);
  EXPECT_EQ(utf8.GetData(1), "\xC3\xA9");
}

TEST_F(ConfigFiles, AbsurdNestingIsRefusedButLongFlatFilesLoad) {
  std::string deep;
  // A parser that calls itself for each level could run out of stack at 200000 open tags, so the
  // depth has to be refused before it gets that far.
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  writeAllValid();
  write("xml/stringdata.xml", "<data><Param Key=\"1\" Name=\"x\">" + deep + "</Param></data>");
  data.LoadConf();
  EXPECT_EQ(data.GetData(1), "");
  EXPECT_EQ(data.GetServerIp(), "");  // treated as unreadable, so loading stops

  // A long flat file whose texts hold '>' and "/>" inside quotes and comments is read in full.
  std::string entries;
  // A depth check that counted raw characters would be misled here: each comment holds an <x> that
  // is never closed, which would add up to 1000 levels, and the quoted "/>" would seem to close a
  // tag early.
  for (int i = 0; i < 1000; ++i) {
    entries += "<Param Key=\"" + std::to_string(i) + "\" Name=\"a > b /> c\"/><!-- <x> -->\n";
  }
  GameStringData flat;
  ASSERT_TRUE(flat.LoadFromBuffer(ConfFile::StringData, doc(entries)));
  // The last key proves that reading went on to the end of the file.
  EXPECT_EQ(flat.GetData(999), "a > b /> c");
}

// ---- the files the game ships ----

class ShippedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    oldRoot_ = eng::FileUtils::instance().getResourceRoot();
    // The path is joined by placing two literals side by side, so LUMO_SOURCE_DIR must be defined
    // as a quoted string.
    eng::FileUtils::instance().setResourceRoot(LUMO_SOURCE_DIR "/resources");
    data.LoadConf();
  }
  void TearDown() override { eng::FileUtils::instance().setResourceRoot(oldRoot_); }
  GameStringData data;
  std::string oldRoot_;
};

TEST_F(ShippedFiles, HoldEveryTextTheGameAsksFor) {
  std::vector<int> ids = {16, 140, 141, 142, 143, 145, 146, 170, 192, 193};
  for (int id = 184; id <= 191; ++id) ids.push_back(id);
  // A missing id answers with empty text, so this one check catches both an absent entry and a
  // blank one.
  for (int id : ids) EXPECT_FALSE(data.GetData(id).empty()) << "text " << id;
  EXPECT_FALSE(data.GetServerIp().empty());
  EXPECT_FALSE(data.GetErrorTable().empty());
  EXPECT_FALSE(data.GetLogicConfList().empty());
}

TEST_F(ShippedFiles, LevelTextTakesOneNumberAndFitsItsBuffer) {
  const std::string format = data.GetData(16);
  // Exactly one conversion, and it is %d: anything else would read a missing argument.
  const std::size_t pct = format.find('%');
  // The test has to stop here when there is no percent sign, because substr throws on a position
  // beyond the end.
  ASSERT_NE(pct, std::string::npos);
  EXPECT_EQ(format.substr(pct, 2), "%d");
  // This also rules out an escaped percent sign after the number, since any second one fails.
  EXPECT_EQ(format.find('%', pct + 2), std::string::npos);
  // The return value is the full length without the terminator, even if the text had been cut, so
  // the limit of 31 characters is checked reliably. The longest numbers here, 999999999 and
  // -99999999, take nine characters each, which leaves 22 for the words around them.
  for (int level : {1, 9, 10, 12345, 999999999, -99999999}) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), level);
    EXPECT_LT(n, 32) << "level " << level;
    EXPECT_NE(std::string(buffer).find(std::to_string(level)), std::string::npos);
  }
}

TEST_F(ShippedFiles, EveryOpeningPatternHasAWeight) {
  std::set<int> seen;
  for (const _tagWeights& w : *data.GetWeightsVec()) {
    EXPECT_GT(w.weight, 0) << "pattern " << w.id;
    EXPECT_TRUE(seen.insert(w.id).second) << "pattern " << w.id << " listed twice";
  }
  // Comparing whole sets catches a gap as well as an extra id: the patterns must be exactly 0 to
  // 8.
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ShippedFiles, SpiralVisitsEveryCellOnceFromTheOutsideIn) {
  const std::deque<_tagStarPos>& cells = *data.GetStarPos1();
  // A hundred entries, all inside the board and none repeated, can only be the full 10 by 10 grid,
  // so no separate search for missing cells is needed.
  ASSERT_EQ(cells.size(), 100u);
  std::set<std::pair<int, int>> seen;
  int ring = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const _tagStarPos& c = cells[i];
    ASSERT_TRUE(c.row >= 0 && c.row < 10 && c.col >= 0 && c.col < 10) << i;
    EXPECT_TRUE(seen.insert({c.row, c.col}).second) << "cell " << c.row << "," << c.col << " twice";
    // The ring is the distance to the nearest edge: a corner gives 0, the cell at row 2, column 7
    // gives 2, and the four middle cells give 4. It may stay or grow along the path but not
    // shrink.
    const int r = std::min(std::min(c.row, c.col), std::min(9 - c.row, 9 - c.col));
    EXPECT_GE(r, ring) << "step " << i << " goes back outwards";
    ring = r;
    if (i > 0) {
      // Rows and columns moved are added, so 1 means a neighbour sharing a side; a diagonal move
      // would give 2. The first cell has no predecessor and is left out.
      const int step = std::abs(c.row - cells[i - 1].row) + std::abs(c.col - cells[i - 1].col);
      EXPECT_EQ(step, 1) << "step " << i << " jumps";
    }
  }
}

}  // namespace
