/*
 * Exercises the property-list parser and its base64 decoder on documents held in memory. Most
 * tests go through a fixture that routes the engine's log into a recorder, so a test checks both
 * the returned value and how many lines were written: none for a good document, exactly one for a
 * refused one. One large sample document serves both the test of value types and the test that
 * cuts it at every length, so changing it affects both.
 */
#include "engine/assets/plist.h"

#include <gtest/gtest.h>

#include "engine/platform/services.h"

namespace {

using eng::plist::Type;

// The repeated "count" key and the data split over two indented lines are deliberate, as tests
// below rely on them. The text must keep ending in the closing dict and plist tags plus one
// newline, because the truncation test computes its limit from that tail.
const char* kDoc = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- a comment is ignored -->
  <key>name</key><string>red &amp; blue</string>
  <key>count</key><integer>-12</integer>
  <key>big</key><integer>9000000000</integer>
  <key>scale</key><real>0.25</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>empty</key><string></string>
  <key>when</key><date>2026-12-31T23:59:58Z</date>
  <key>blob</key><data>
    aGVs
    bG8=
  </data>
  <key>list</key><array><integer>1</integer><dict><key>x</key><real>2.5</real></dict><array/></array>
  <key>count</key><integer>13</integer>
</dict>
</plist>
)";

class PlistTest : public ::testing::Test {
 protected:
  // The engine is handed a pointer to a member of the fixture, so TearDown must uninstall it
  // before the fixture is destroyed.
  void SetUp() override { eng::installLog(&log); }
  void TearDown() override { eng::installLog(nullptr); }
  eng::RecordingLog log;
};

TEST_F(PlistTest, ReadsEveryValueType) {
  auto v = eng::plist::parse(kDoc, "test.plist");
  ASSERT_TRUE(v.isDict());
  EXPECT_EQ(v["name"].asString(), "red & blue");
  EXPECT_EQ(v["count"].asInt(), 13);  // a repeated key: the last one wins
  // 9000000000 is beyond the 32-bit maximum of 2147483647, so a narrower integer anywhere on the
  // way would fail here.
  EXPECT_EQ(v["big"].asInt(), 9000000000LL);
  EXPECT_EQ(v["scale"].type(), Type::Real);
  EXPECT_DOUBLE_EQ(v["scale"].asReal(), 0.25);
  EXPECT_TRUE(v["on"].asBool());
  EXPECT_EQ(v["off"].type(), Type::Bool);
  // The fallback is the opposite of the stored value, so a false answer shows that the element was
  // read and the fallback was not used. The empty string below is checked the same way.
  EXPECT_FALSE(v["off"].asBool(true));
  EXPECT_EQ(v["empty"].type(), Type::String);
  EXPECT_EQ(v["empty"].asString("x"), "");
  EXPECT_EQ(v["when"].asString(), "2026-12-31T23:59:58Z");
  ASSERT_EQ(v["blob"].type(), Type::Data);
  std::vector<std::uint8_t> bytes;
  // The two data lines join to "aGVsbG8=", which decodes to "hello"; the line break and indent
  // between them must not count as foreign characters.
  ASSERT_TRUE(eng::plist::decodeBase64(v["blob"].asString(), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
  const auto& list = v["list"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].asInt(), 1);
  EXPECT_DOUBLE_EQ(list[1]["x"].asReal(), 2.5);
  EXPECT_TRUE(list[2].isArray());
  EXPECT_EQ(list[2].size(), 0u);
  EXPECT_TRUE(list[3].isNone());                 // past the end
  EXPECT_TRUE(v["missing"]["deeper"].isNone());  // lookups chain through absent keys
  EXPECT_EQ(v["missing"].asInt(7), 7);
  EXPECT_TRUE(log.take().empty());
}

TEST_F(PlistTest, ConversionsBetweenTypes) {
  using V = eng::plist::Value;
  EXPECT_EQ(V::makeReal(-2.9).asInt(), -2);  // toward zero
  EXPECT_EQ(V::makeString("42").asInt(), 42);
  EXPECT_EQ(V::makeString("3.75").asInt(), 3);
  EXPECT_DOUBLE_EQ(V::makeString("3.75").asReal(), 3.75);
  EXPECT_EQ(V::makeString("x").asInt(-1), -1);
  EXPECT_TRUE(V::makeString("true").asBool());
  EXPECT_TRUE(V::makeInteger(2).asBool());
  EXPECT_FALSE(V::makeString("0").asBool(true));
  EXPECT_EQ(V::makeInteger(5).asString(), "5");
  EXPECT_EQ(V::makeBool(true).asString(), "true");
  EXPECT_EQ(V::makeReal(1e300 * 1e10).asInt(9), 9);  // infinity has no integer reading
  EXPECT_EQ(V::makeDict().asString("fb"), "fb");
}

TEST_F(PlistTest, BareDictDocumentIsAccepted) {
  auto v = eng::plist::parse("<dict><key>a</key><integer>1</integer></dict>");
  EXPECT_EQ(v["a"].asInt(), 1);
}

TEST_F(PlistTest, MalformedDocumentsGiveAnEmptyResultAndOneLogLine) {
  std::string deep;
  // The 5000 opened arrays are never closed, so the text must be refused however deep the parser
  // goes, again with a single log line.
  for (int i = 0; i < 5000; ++i) deep += "<array>";
  const char* cases[] = {
      "",
      "not xml at all",
      "<plist><dict><key>a</key></dict></plist>",                        // key without value
      "<plist><dict><string>a</string><string>b</string></dict></plist>",  // value where a key belongs
      "<plist><dict><key>a</key><integer>12x</integer></dict></plist>",
      "<plist><dict><key>a</key><real>fast</real></dict></plist>",
      "<plist><dict><key>a</key><widget/></dict></plist>",
      "<plist></plist>",
      "<plist><dict/><dict/></plist>",
      "<plist><dict><key>a</key><string>open",
      "<plist><dict><key>a</key><integer>1</integer></dict>",  // unclosed plist
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto v = eng::plist::parse(text, "bad.plist");
    EXPECT_TRUE(v.isNone());
    auto lines = log.take();
    // This has to be an ASSERT, since the next line reads the first element and an empty vector
    // has none.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("bad.plist"), std::string::npos);
  }
  EXPECT_TRUE(eng::plist::parse(deep, "deep.plist").isNone());
  EXPECT_EQ(log.take().size(), 1u);
}

TEST_F(PlistTest, EveryTruncationOfADocumentIsHandled) {
  std::string doc = kDoc;
  std::string tail = "</dict>\n</plist>\n";
  // The tail is 17 characters and its form without the final newline is 16, so the limit is the
  // document's size less one. Every shorter prefix must fail, and only the one lacking just the
  // last newline must parse.
  std::size_t complete = doc.size() - tail.size() + std::string("</dict>\n</plist>").size();
  for (std::size_t len = 0; len < doc.size(); ++len) {
    auto v = eng::plist::parse(doc.substr(0, len), "cut.plist");
    auto lines = log.take();
    if (len < complete) {
      EXPECT_TRUE(v.isNone()) << "length " << len;
      EXPECT_EQ(lines.size(), 1u) << "length " << len;
    } else {
      EXPECT_TRUE(v.isDict()) << "length " << len;
      EXPECT_TRUE(lines.empty()) << "length " << len;
    }
  }
}

TEST(Base64, RejectsForeignCharacters) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(eng::plist::decodeBase64("TWFu", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "Man");
  EXPECT_TRUE(eng::plist::decodeBase64("TWE=", out));
  // The same vector held "Man" from the previous call, so "Ma" also shows that a decode replaces
  // the old contents and does not append to them.
  EXPECT_EQ(std::string(out.begin(), out.end()), "Ma");
  EXPECT_FALSE(eng::plist::decodeBase64("TW*u", out));
  EXPECT_FALSE(eng::plist::decodeBase64("TQ==TQ==", out));
}

}  // namespace
