// Bitmap fonts: parsing, glyph placement of bitmap-font labels, and rejection of damaged descriptions.
#include "engine/assets/bitmap_font.h"
#include "engine/ui/label.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::Fixture;
using uitest::RecordingRenderer;

// No kerning block at the end, so that every cut of this text is incomplete.
const char* const kFont =
    "info face=\"Small Face\" size=16 bold=0 italic=0 charset=\"\" unicode=1 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=2 packed=0\n"
    "page id=0 file=\"small_0.png\"\n"
    "page id=1 file=\"small_1.png\"\n"
    "chars count=3\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
    "char id=65 x=1 y=1 width=10 height=14 xoffset=1 yoffset=2 xadvance=12 page=0 chnl=15\n"
    "char id=66 x=12 y=1 width=9 height=14 xoffset=1 yoffset=2 xadvance=11 page=1 chnl=15\n";

// Kerning belongs to an ordered pair: 65 then 66 is A followed by B. The block stands apart from
// kFont so that a test can take the description with or without it.
const char* const kKerning = "kernings count=1\nkerning first=65 second=66 amount=-2\n";

// Puts a complete description and both of its 64 by 64 pages under the temporary resource root.
// The page names inside the description carry no folder, so the pictures have to stand beside
// small.fnt to be found.
class FontTest : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    picture("fonts/small_0.png", 64, 64);
    picture("fonts/small_1.png", 64, 64);
    write("fonts/small.fnt", std::string(kFont) + kKerning);
  }
};

TEST_F(FontTest, ParsesMetricsGlyphsPagesAndKerning) {
  auto font = eng::loadBitmapFont("fonts/small.fnt");
  ASSERT_NE(font, nullptr);
  // A good font logs nothing, which lets the other tests count a single line as exactly one
  // failure.
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_EQ(font->getLineHeight(), 20.f);
  EXPECT_EQ(font->getBase(), 16.f);
  EXPECT_EQ(font->glyphCount(), 3u);
  const eng::BMGlyph* b = font->glyph('B');
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->source.origin, eng::Vec2(12, 1));
  EXPECT_EQ(b->source.size, eng::Size(9, 14));
  EXPECT_EQ(b->page, 1);
  EXPECT_EQ(font->glyph('C'), nullptr);
  EXPECT_EQ(font->kerning('A', 'B'), -2.f);
  // The reversed pair has no entry and answers 0, so the pair must be looked up in reading order.
  EXPECT_EQ(font->kerning('B', 'A'), 0.f);
  // Pages come from the folder of the description.
  ASSERT_NE(font->page(1), nullptr);
  EXPECT_EQ(found(font->page(1))->getPath(), "fonts/small_1.png");
  // This compares shared pointers, so the second load must hand back the very same object, not
  // merely an equal font.
  EXPECT_EQ(eng::loadBitmapFont("fonts/small.fnt"), font);  // cached
}

TEST_F(FontTest, LabelPlacesGlyphsWithOffsetsAdvanceAndKerning) {
  auto label = eng::Label::createWithBMFont("fonts/small.fnt", "AB");
  ASSERT_NE(label, nullptr);
  // A: pen 0, right edge 12; kerning -2 puts B's pen at 10, its advance ends at 21.
  EXPECT_EQ(label->getContentSize(), eng::Size(21, 20));
  RecordingRenderer r;
  label->draw(r, eng::Affine{}, 1.f);
  // One image is recorded for each glyph, and the two come from different textures because A lies
  // on page 0 and B on page 1.
  ASSERT_EQ(r.images.size(), 2u);
  EXPECT_EQ(r.images[0].texture, "fonts/small_0.png");
  EXPECT_EQ(r.images[0].source.origin, eng::Vec2(1, 1));
  EXPECT_EQ(r.images[0].world.tx, 1.f);
  EXPECT_EQ(r.images[0].world.ty, 4.f);  // line top 20, yoffset 2, height 14
  EXPECT_EQ(r.images[1].texture, "fonts/small_1.png");
  // B's pen stands at 10 after the kerning, and its xoffset of 1 moves the picture to 11.
  EXPECT_EQ(r.images[1].world.tx, 11.f);
  EXPECT_EQ(r.images[1].quad, eng::Size(9, 14));

  // Two lines, centred: the shorter line starts halfway into the spare width; the first line is on top.
  label->setString("AB\nA");
  // The width stays that of the wider line, 21, and the height is two lines of 20.
  EXPECT_EQ(label->getContentSize(), eng::Size(21, 40));
  // The first drawing's images are dropped here, so the indexes below count from the new drawing.
  r.images.clear();
  label->draw(r, eng::Affine{}, 1.f);
  ASSERT_EQ(r.images.size(), 3u);
  // The first line's top is at 40, so A's lower edge is 40 - 2 - 14 = 24.
  EXPECT_EQ(r.images[0].world.ty, 24.f);
  // The second line is 12 wide, which leaves 21 - 12 = 9 spare. Half of that is 4.5, and A's
  // xoffset adds 1.
  EXPECT_EQ(r.images[2].world.tx, 4.5f + 1.f);
  EXPECT_EQ(r.images[2].world.ty, 4.f);
}

TEST_F(FontTest, MissingFontGivesNullLabelAndOneLine) {
  EXPECT_EQ(eng::Label::createWithBMFont("fonts/none.fnt", "1"), nullptr);
  EXPECT_EQ(eng::TextBMFont::create("1", "fonts/none.fnt"), nullptr);
  // Two failed creations leave one line between them, so the second must be answered without
  // reporting the same missing file again.
  EXPECT_EQ(log_.take().size(), 1u);
  auto fallback = eng::TextBMFont::createOrFallback("12", "fonts/none.fnt");
  ASSERT_NE(fallback, nullptr);
  // The fallback is still a TextBMFont object but holds no bitmap font, so callers that keep the
  // type go on working and the text is kept.
  EXPECT_FALSE(fallback->isBitmapFont());
  EXPECT_EQ(fallback->getString(), "12");
}

// `what` also becomes the test's name, so it may hold only letters, digits and underscores and
// must be unique in the table. `text` is a std::string so that rows can be put together with +.
struct BadFont {
  const char* what;
  std::string text;
};
// GoogleTest finds this by the argument's type and prints the row's name in messages in place of
// the raw bytes of the struct.
void PrintTo(const BadFont& c, std::ostream* os) { *os << c.what; }

class FontErrors : public Fixture, public ::testing::WithParamInterface<BadFont> {};

TEST_P(FontErrors, RejectWithOneLine) {
  // The text is parsed directly and no file is written; the path serves here to show that the log
  // line names its source.
  EXPECT_EQ(eng::BitmapFont::parse(GetParam().text, "fonts/bad.fnt"), nullptr);
  auto lines = log_.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("fonts/bad.fnt"), std::string::npos);
}

// A valid start with one page, numbered 0. A row that begins with it therefore fails because of
// what the row adds or leaves out after it.
const std::string kHead = "common lineHeight=20 base=16 pages=1\npage id=0 file=\"a.png\"\n";

// Each row breaks one rule. For example, char_count_mismatch promises 2 characters and gives 1,
// char_on_missing_page asks for page 1 where only page 0 exists, and cut_off_last_line lacks just
// the final newline, which is how a file cut short is recognised.
INSTANTIATE_TEST_SUITE_P(
    Table, FontErrors,
    ::testing::Values(
        BadFont{"no_common", "page id=0 file=\"a.png\"\nchars count=0\n"},
        BadFont{"two_commons", kHead + "common lineHeight=20\nchars count=0\n"},
        BadFont{"zero_line_height", "common lineHeight=0 pages=1\npage id=0 file=\"a.png\"\nchars count=0\n"},
        BadFont{"page_missing", "common lineHeight=20 pages=2\npage id=0 file=\"a.png\"\nchars count=0\n"},
        BadFont{"page_id_out_of_range", "common lineHeight=20 pages=1\npage id=1 file=\"a.png\"\nchars count=0\n"},
        BadFont{"page_without_file", "common lineHeight=20 pages=1\npage id=0\nchars count=0\n"},
        BadFont{"no_chars_line", kHead},
        BadFont{"char_count_mismatch", kHead + "chars count=2\nchar id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"},
        BadFont{"char_missing_key", kHead + "chars count=1\nchar id=65 x=0 y=0 width=1 height=1 xoffset=0 xadvance=1\n"},
        BadFont{"char_bad_number", kHead + "chars count=1\nchar id=65 x=0 y=0 width=1x height=1 xoffset=0 yoffset=0 xadvance=1\n"},
        BadFont{"char_on_missing_page", kHead + "chars count=1\nchar id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=1\n"},
        BadFont{"kerning_count_mismatch", kHead + "chars count=0\nkernings count=2\nkerning first=1 second=2 amount=1\n"},
        BadFont{"unterminated_quote", "common lineHeight=20 pages=1\npage id=0 file=\"a.png\nchars count=0\n"},
        BadFont{"cut_off_last_line", kHead + "chars count=0"},
        BadFont{"empty", ""}),
    [](const auto& info) { return std::string(info.param.what); });

// A font read ahead on the loader's worker loads as one read at its load: the same font and pages, and
// for a missing or damaged file the same line, written at the load. (After the worker's read the file is
// moved away, so only that read can serve.) One asked for under another resource root serves nothing.
TEST_F(FontTest, AFontReadAheadLoadsAsAFontReadAtItsLoad) {
  const std::string full = std::string(kFont) + kKerning;
  // The 200-character cut ends inside the second page line, before its file key. The last entry's
  // text is not used, since that file is never written.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fonts/small.fnt", full},
      {"fonts/cut.fnt", full.substr(0, 200)},
      {"fonts/empty.fnt", ""},
      {"fonts/nopage.fnt", kHead + "chars count=0\n"},
      {"fonts/none.fnt", ""},
  };
  // Fonts are compared by content because the caches are cleared between loads and the pointers
  // differ. The small font reads "20.000000 3 pages y y", with y or n for each page that could or
  // could not be had.
  auto summary = [](const std::shared_ptr<eng::BitmapFont>& f) {
    if (!f) return std::string("none");
    std::string out = std::to_string(f->getLineHeight()) + " " + std::to_string(f->glyphCount()) + " pages";
    for (int i = 0; i < static_cast<int>(f->pageFiles().size()); ++i) out += f->page(i) ? " y" : " n";
    return out;
  };
  eng::TextureCache& cache = eng::TextureCache::instance();
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    if (name != "fonts/none.fnt") write(name, text);
    eng::clearBitmapFontCache();
    // The reference result and its log lines, taken with an empty font cache and no read ahead.
    const std::string now = summary(eng::loadBitmapFont(name));
    const std::vector<std::string> lines = log_.take();
    // With true the worker has finished before the load; with false the load may come at any
    // moment of the worker's read and must still give the same answer.
    for (const bool waited : {true, false}) {
      eng::clearBitmapFontCache();
      eng::TextureCache::instance().clear();
      cache.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
      eng::loadBitmapFontInBackground(name);
      const std::filesystem::path file = root_ / name, moved = root_ / (name + ".away");
      // The missing font has nothing to move, and std::filesystem::rename throws when its source
      // does not exist.
      const bool away = waited && std::filesystem::exists(file);
      if (waited) cache.waitForWorker();
      if (away) std::filesystem::rename(file, moved);
      EXPECT_TRUE(log_.take().empty()) << "the line waits for the load";
      EXPECT_EQ(summary(eng::loadBitmapFont(name)), now);
      EXPECT_EQ(log_.take(), lines);
      // The file goes back so that the next round, which does not wait, can read it.
      if (away) std::filesystem::rename(moved, file);
      cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
    }
  }
  eng::clearBitmapFontCache();
  cache.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
  eng::loadBitmapFontInBackground("fonts/small.fnt");
  cache.waitForWorker();
  lumo_test::TempDir other;
  // The read finished under the old root. Serving it now would give a font that the new, empty
  // root does not hold.
  eng::FileUtils::instance().setResourceRoot(other.path());
  EXPECT_EQ(eng::loadBitmapFont("fonts/small.fnt"), nullptr);
  EXPECT_EQ(log_.take().size(), 1u);
  // The old root returns before `other` goes out of scope, so the file utilities are not left
  // pointing at its folder.
  eng::FileUtils::instance().setResourceRoot(root_.string());
  cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
}

TEST_F(FontTest, TruncatedAtEveryOffsetIsRejectedWithOneLine) {
  const std::string full = kFont;
  // The whole text must parse first, or the rejections below would prove nothing about the cuts.
  ASSERT_NE(eng::BitmapFont::parse(full, "full.fnt"), nullptr);
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    // The view has no terminator at its end: the rest of the text follows it in memory, so a
    // parser that reads past the given length could accept a cut text. The last cut removes only
    // the final newline.
    EXPECT_EQ(eng::BitmapFont::parse(std::string_view(full.data(), cut), "cut.fnt"), nullptr) << "cut " << cut;
    EXPECT_EQ(log_.take().size(), 1u) << "cut " << cut;
  }
}

TEST_F(FontTest, SystemFontLabelMeasuresWithoutARenderer) {
  auto label = eng::Label::createWithSystemFont("Tips", "DPCarved", 24.f);
  // No renderer is involved, so the label must take its size from the same estimate that is called
  // here.
  EXPECT_EQ(label->getContentSize(), eng::estimateTextSize("Tips", 24.f));
  EXPECT_GT(label->getContentSize().width, 0.f);
  label->setString("Tips, longer");
  EXPECT_GT(label->getContentSize().width, eng::estimateTextSize("Tips", 24.f).width);
}

}  // namespace
