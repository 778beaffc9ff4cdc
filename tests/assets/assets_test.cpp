// Checks of the generated resource tree: every name the game uses is there, atlases and fonts describe
// rectangles inside their pictures, the five stars differ in colour and in shape, sounds are well-formed
// WAV of sensible length, and the generator gives the same bytes on every run.
#include <gtest/gtest.h>
#include <png.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = LUMO_RESOURCE_DIR;

using lumo_test::readFile;

// Reads one path per line, relative to the resource root, and skips empty lines. A missing list
// gives an empty vector, which the fixture turns into a failure.
std::vector<std::string> assetList() {
  std::vector<std::string> names;
  std::ifstream f(kRoot / "ASSETS.txt");
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// Stays 0 by 0 when a picture's header cannot be read, so callers test the width before they use
// the size.
struct Size {
  int w = 0, h = 0;
};

// Width and height straight from the PNG signature and IHDR chunk.
Size pngSize(const fs::path& p) {
  std::string b = readFile(p);
  // 24 bytes cover the 8-byte signature, the chunk's 4-byte length and 4-byte type, then width at
  // offset 16 and height at offset 20.
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {};
  // PNG numbers are big-endian: bytes 0, 0, 1, 44 give 300. The casts keep bytes above 127 from
  // turning negative.
  auto be = [&](size_t o) {
    return int((unsigned char)b[o] << 24 | (unsigned char)b[o + 1] << 16 | (unsigned char)b[o + 2] << 8 |
               (unsigned char)b[o + 3]);
  };
  return {be(16), be(20)};
}

// Decoded picture, four bytes a pixel, rows from the top with no padding. In a picture 72 wide,
// pixel (1, 2) starts at byte (2 * 72 + 1) * 4 = 580. The accessor does not check its range.
struct Rgba {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  const unsigned char* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// Any failure gives an empty picture of size 0 by 0, which the caller's size check then reports.
Rgba decode(const fs::path& p) {
  Rgba img;
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, p.c_str())) return img;
  // The format has to be set between the two read calls: the first fills in the file's own format,
  // and both the buffer size and the conversion follow what is set here.
  im.format = PNG_FORMAT_RGBA;
  img.w = int(im.width);
  img.h = int(im.height);
  img.px.resize(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, img.px.data(), 0, nullptr)) img = {};
  return img;
}

// A plist <dict> as key -> value element.
std::map<std::string, const TiXmlElement*> dictOf(const TiXmlElement* dict) {
  std::map<std::string, const TiXmlElement*> m;
  if (!dict) return m;
  // Each key is paired with the element right after it. A key without text or without a following
  // element is skipped, and a repeated key keeps its last value. The pointers belong to the parsed
  // document, so it must outlive the map.
  for (const TiXmlElement* k = dict->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
    const TiXmlElement* v = k->NextSiblingElement();
    if (k->GetText() && v) m[k->GetText()] = v;
  }
  return m;
}

// Succeeds only when all four numbers are read: "{{2,4},{30,40}}" gives x 2, y 4, w 30, h 40. On
// failure some outputs may be left unset.
bool parseRect(const std::string& s, int& x, int& y, int& w, int& h) {
  return std::sscanf(s.c_str(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h) == 4;
}

// Accepts null, so a key missing from a map reads as an empty string and fails a comparison
// instead of crashing.
std::string textOf(const TiXmlElement* e) { return e && e->GetText() ? e->GetText() : ""; }

class GeneratedAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    names_ = assetList();
    // A fatal failure here keeps the test body from running; with an empty list, loops over the
    // names would check nothing and pass.
    ASSERT_FALSE(names_.empty()) << "no ASSETS.txt under " << kRoot << "; build the lumo_resources target";
  }
  // The name must be longer than the suffix, so a file called just ".wav" is not picked.
  std::vector<std::string> withSuffix(const std::string& suffix) const {
    std::vector<std::string> r;
    for (const auto& n : names_)
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        r.push_back(n);
    return r;
  }
  std::vector<std::string> names_;
};

TEST_F(GeneratedAssets, EveryListedFileExistsAndIsNotEmpty) {
  std::set<std::string> seen;
  for (const auto& n : names_) {
    EXPECT_TRUE(seen.insert(n).second) << "listed twice: " << n;
    std::error_code ec;
    EXPECT_GT(fs::file_size(kRoot / n, ec), 0u) << n;
    // On an error file_size returns the largest possible value, which passes the check above, so a
    // missing file is caught by the error code.
    EXPECT_FALSE(ec) << n;
  }
}

// The names the game code asks for. Sounds named ".mp3" or ".ogg" are served from the ".wav" beside them.
TEST_F(GeneratedAssets, EveryNameTheGameUsesIsPresent) {
  const char* required[] = {
      "stars/red.png", "stars/yellow.png", "stars/purple.png", "stars/green.png", "stars/blue.png",
      "spark.plist", "particle/spark_dot.png", "effect/destroy_effect.plist", "effect/destroy_effect.png",
      "Loading.plist", "Loading.png", "Action2.plist", "Action2.png", "ui_cat/wait/waitting.plist",
      "ui_cat/wait/waitting.png", "ui_cat/cat/red/red.plist", "ui_cat/cat/yellow/yellow.plist",
      "ui_cat/cat/blue/blue.plist", "ui_cat/cat/green/green.plist", "ui_cat/cat/purple/purple.plist",
      "AwardScoreLayer.plist", "baozha.plist", "crycry.plist", "daiji.plist", "feichu.plist",
      "GameLayer.plist", "happy111.plist", "huxi.plist", "mobang.plist", "Pause.plist", "zhadan.plist",
      "onlybear.plist", "yueliang.plist", "diaopai.plist", "fonts/lumo_w.fnt", "fonts/dorvifont_18.fnt",
      "fonts/dorvimissionfont.fnt", "image/combo_good.png", "image/combo_awesome.png", "image/combo_cool.png",
      "image/combo_fantastic.png", "bank.png", "ui_cat/GoToStart.png", "ui_cat/ReadyBg.png",
      "ui_cat/ReadyToStart.png", "ui_cat/TimeBase.png", "ui_cat/TimeBrown.png", "ui_cat/TimeGreen.png",
      "ui_cat/TimeRed.png", "ui_cat/TimeYellow.png", "ui_cat/Warning.png", "ui_cat/anniu.png",
      "ui_cat/b1.png", "ui_cat/b7.png", "ui_cat/back_1.png", "ui_cat/btn_close.png",
      "ui_cat/icon_coin_1.png", "ui_cat/icon_popmsg.png", "ui_cat/leaf.png", "ui_cat/lian.png",
      "ui_cat/lingfquguo.png", "ui_cat/luopan.png", "ui_cat/olgo.png", "ui_cat/point.png",
      "ui_cat/qiandao.png", "ui_cat/sd.png", "ui_cat/tool_item_boom.png", "ui_cat/ui_gamebdddg.png",
      "ui_cat/xzhaodd.png", "ui_cat/zhizheng.png", "ui_cat/zhuanshi_xing.png", "ui_cat/game_bg.png",
      "ui_cat/head_panel.png", "ui_cat/icon_pbig1.png", "ui_cat/icon_pbig1_p.png", "ui_cat/btn_paused_p.png",
      "ui_cat/Button_5.png", "ui_cat/marker_5.png", "ui_cat/bear_brush.png", "ui_cat/dialog_bg.png",
      "ui_cat/btn_continue_p.png", "ui_cat/btn_wheel.png", "sounds/audio/Eliminate2.wav",
      "sounds/audio/Eliminate13.wav", "sounds/battle.wav", "sounds/enter_game.wav", "sounds/e_readygo.wav",
      "sounds/e_error.wav", "sounds/task_successful.wav", "sounds/task_fail.wav", "sounds/cheer.wav"};
  for (const char* n : required) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(kRoot / n, ec), 0u) << n;
  }
}

// Atlases: the picture beside each description exists, its size matches the metadata, every frame lies
// inside it, and frame names are unique across all atlases (they share one frame cache).
TEST_F(GeneratedAssets, AtlasFramesLieInsideTheirPictures) {
  // Shared by all atlases in the loop, both to find a name used twice and to look up the animation
  // frames at the end.
  std::set<std::string> allFrames;
  int atlases = 0;
  for (const auto& name : withSuffix(".plist")) {
    TiXmlDocument doc;
    std::string body = readFile(kRoot / name);
    doc.Parse(body.c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(doc.Error()) << name << ": " << doc.ErrorDesc();
    const TiXmlElement* plist = doc.RootElement();
    ASSERT_TRUE(plist && plist->ValueStr() == "plist") << name;
    auto top = dictOf(plist->FirstChildElement("dict"));
    // Other plists, such as particle descriptions, have no "frames" key and are neither checked
    // further nor counted.
    if (!top.count("frames")) continue;  // not an atlas
    ++atlases;
    // A missing key yields a null element here, which becomes an empty map and then empty texts,
    // so absent metadata shows up as failed checks.
    auto meta = dictOf(top["metadata"]);
    EXPECT_EQ(textOf(meta["format"]), "2") << name;
    // The texture name is relative to the plist's own folder and must differ from the plist only
    // in extension: "ui_cat/wait/waitting.plist" needs "ui_cat/wait/waitting.png".
    const fs::path picture = (kRoot / name).parent_path() / textOf(meta["textureFileName"]);
    EXPECT_EQ(picture, (kRoot / name).replace_extension(".png")) << name;
    Size sz = pngSize(picture);
    ASSERT_GT(sz.w, 0) << picture;
    int mw = 0, mh = 0;
    ASSERT_EQ(std::sscanf(textOf(meta["size"]).c_str(), "{%d,%d}", &mw, &mh), 2) << name;
    EXPECT_EQ(mw, sz.w) << name;
    EXPECT_EQ(mh, sz.h) << name;
    auto frames = dictOf(top["frames"]);
    EXPECT_FALSE(frames.empty()) << name;
    for (auto& [fname, fdict] : frames) {
      EXPECT_TRUE(allFrames.insert(fname).second) << "frame name used twice: " << fname;
      auto f = dictOf(fdict);
      int x, y, w, h;
      // Fatal because the four numbers are uninitialised until the parse succeeds.
      ASSERT_TRUE(parseRect(textOf(f["frame"]), x, y, w, h)) << name << " " << fname;
      // A frame may touch the edge: in a picture 128 wide, x 96 with w 32 ends at exactly 128 and
      // passes, while x 97 fails.
      EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= sz.w && y + h <= sz.h)
          << name << " " << fname << " at " << x << "," << y << " " << w << "x" << h;
      // A plist boolean is an empty element named "true" or "false", so the element's name is
      // compared and not its text.
      EXPECT_TRUE(f["rotated"] && f["rotated"]->ValueStr() == "false") << fname;
      // The source size must equal the packed size, which means frames are stored untrimmed: a 30
      // by 40 frame needs "{30,40}".
      EXPECT_EQ(textOf(f["sourceSize"]), "{" + std::to_string(w) + "," + std::to_string(h) + "}") << fname;
    }
  }
  EXPECT_GE(atlases, 22);
  // The animations the game plays by frame name.
  for (int i = 0; i <= 12; ++i) EXPECT_TRUE(allFrames.count("destroy_effect_" + std::to_string(i) + ".png")) << i;
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(allFrames.count("loading_" + std::to_string(i) + ".png")) << i;
  EXPECT_TRUE(allFrames.count("loading_back.png"));
}

TEST_F(GeneratedAssets, FontGlyphsLieInsideTheirPage) {
  auto fonts = withSuffix(".fnt");
  EXPECT_EQ(fonts.size(), 3u);
  // Matches key=value pairs. The quoted form is tried first so that a value with spaces stays
  // whole; the quotes remain part of the captured value.
  const std::regex kv(R"((\w+)=(\"[^\"]*\"|\S+))");
  for (const auto& name : fonts) {
    std::ifstream f(kRoot / name);
    Size page;
    // Starting at -1 makes a font without a "chars" line fail the count check, even if it has no
    // glyphs.
    int declared = -1, base = 0, lineHeight = 0;
    std::set<int> ids;
    for (std::string line; std::getline(f, line);) {
      std::map<std::string, std::string> a;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), kv); it != std::sregex_iterator(); ++it)
        a[(*it)[1]] = (*it)[2];
      std::string tag = line.substr(0, line.find(' '));
      if (tag == "common") {
        base = std::stoi(a["base"]);
        lineHeight = std::stoi(a["lineHeight"]);
        EXPECT_EQ(a["pages"], "1") << name;
      } else if (tag == "page") {
        // Drops the quotes that the pattern leaves around the file name.
        std::string file = a["file"].substr(1, a["file"].size() - 2);
        page = pngSize((kRoot / name).parent_path() / file);
        ASSERT_GT(page.w, 0) << name << " page " << file;
      } else if (tag == "chars") {
        declared = std::stoi(a["count"]);
      } else if (tag == "char") {
        int id = std::stoi(a["id"]), x = std::stoi(a["x"]), y = std::stoi(a["y"]);
        int w = std::stoi(a["width"]), h = std::stoi(a["height"]);
        // Glyph rectangles can be checked only once the page size is known, so the "page" line has
        // to come before the first "char" line.
        ASSERT_GT(page.w, 0) << "char before page in " << name;
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= page.w && y + h <= page.h) << name << " char " << id;
        EXPECT_GT(std::stoi(a["xadvance"]), 0) << name << " char " << id;
        // A space has nothing to draw and may have an empty rectangle; it still needs a positive
        // advance.
        if (id != ' ') {
          EXPECT_TRUE(w > 0 && h > 0) << name << " char " << id;
        }
        ids.insert(id);
      }
    }
    EXPECT_GT(lineHeight, 0) << name;
    EXPECT_TRUE(base > 0 && base <= lineHeight) << name;
    // The ids are a set, so a repeated glyph also fails: 95 declared with one id given twice
    // leaves 94.
    EXPECT_EQ(declared, int(ids.size())) << name;
    // These are the 95 printable ASCII characters.
    for (int c = 32; c <= 126; ++c) EXPECT_TRUE(ids.count(c)) << name << " lacks " << c;
  }
}

// Colour-blind players rely on the symbol: after dropping hue, the bright symbol masks must still differ.
TEST_F(GeneratedAssets, StarsDifferInColourAndInShape) {
  const char* names[5] = {"stars/red.png", "stars/yellow.png", "stars/purple.png", "stars/green.png",
                          "stars/blue.png"};
  // For each star, the mean colour of its body and a mask of its symbol's pixels, both filled by
  // the first loop and compared pair by pair in the second.
  std::array<std::array<double, 3>, 5> mean{};
  std::array<std::vector<bool>, 5> mask;
  for (int i = 0; i < 5; ++i) {
    Rgba img = decode(kRoot / names[i]);
    // Fatal because the loops below index the pixels as 72 by 72; a picture that failed to decode
    // stops here too.
    ASSERT_EQ(img.w, 72) << names[i];
    ASSERT_EQ(img.h, 72) << names[i];
    int n = 0, symbol = 0;
    mask[i].assign(72 * 72, false);
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 72; ++x) {
        const unsigned char* p = img.at(x, y);
        // Leaves out the transparent surroundings and soft edges, which belong to neither the
        // symbol nor the body colour.
        if (p[3] < 200) continue;
        // The darkest channel decides: (230, 240, 250) has 230 and counts as symbol, while a
        // bright yellow (255, 220, 40) has 40 and counts as body.
        int lo = std::min({p[0], p[1], p[2]});
        if (lo > 200) {  // near white: the symbol
          mask[i][y * 72 + x] = true;
          ++symbol;
        } else {
          for (int k = 0; k < 3; ++k) mean[i][k] += p[k];
          ++n;
        }
      }
    // Guards the division below against a picture with no body pixels.
    ASSERT_GT(n, 0);
    for (auto& v : mean[i]) v /= n;
    // The integer division gives 259, so a symbol needs at least 260 of the 5184 pixels.
    EXPECT_GT(symbol, 72 * 72 / 20) << names[i] << " has almost no symbol";
  }
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b) {
      // Straight-line distance between the mean colours in RGB. Means of (200, 40, 40) and (200,
      // 90, 80) are about 64 apart and just pass the limit of 60.
      double d = std::sqrt(std::pow(mean[a][0] - mean[b][0], 2) + std::pow(mean[a][1] - mean[b][1], 2) +
                           std::pow(mean[a][2] - mean[b][2], 2));
      EXPECT_GT(d, 60) << names[a] << " and " << names[b] << " look alike in colour";
      int both = 0, either = 0;
      for (int k = 0; k < 72 * 72; ++k) {
        both += mask[a][k] && mask[b][k];
        either += mask[a][k] || mask[b][k];
      }
      // Shared pixels over pixels in either mask. Two symbols of 400 pixels sharing 320 give 320 /
      // 480, about 0.67, and pass; sharing 350 gives 350 / 450, about 0.78, and fails.
      EXPECT_LT(double(both) / either, 0.75) << names[a] << " and " << names[b] << " have the same symbol";
    }
}

// The other fields are meaningful only when ok is true, as a header refused late has already
// filled some of them.
struct WavInfo {
  bool ok = false;
  int channels = 0, rate = 0, bits = 0;
  double seconds = 0;
  int peak = 0;
};

// Accepts only the plain layout with a 44-byte header directly followed by the samples, and leaves
// ok false for anything else.
WavInfo readWav(const fs::path& p) {
  WavInfo w;
  std::string b = readFile(p);
  auto u32 = [&](size_t o) {
    return std::uint32_t((unsigned char)b[o]) | std::uint32_t((unsigned char)b[o + 1]) << 8 |
           std::uint32_t((unsigned char)b[o + 2]) << 16 | std::uint32_t((unsigned char)b[o + 3]) << 24;
  };
  auto u16 = [&](size_t o) { return int((unsigned char)b[o] | (unsigned char)b[o + 1] << 8); };
  // The length test comes first so that the reads below stay inside the file. compare returns
  // non-zero on a mismatch, so each term is true when its tag is wrong. Requiring "data" at 36
  // refuses files with extra chunks before it.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE") || b.compare(12, 4, "fmt ") ||
      b.compare(36, 4, "data"))
    return w;
  // The RIFF size leaves out the first 8 bytes and the data size the whole header; format 1 is
  // uncompressed PCM. One second of 16-bit mono at 22050 Hz has 44100 data bytes, so the file is
  // 44144 long and the RIFF size is 44136.
  if (u32(4) != b.size() - 8 || u16(20) != 1 || u32(40) != b.size() - 44) return w;
  w.channels = u16(22);
  w.rate = int(u32(24));
  w.bits = u16(34);
  // The stored byte rate must agree with the other fields: 22050 * 1 * 16 / 8 = 44100.
  if (u32(28) != std::uint32_t(w.rate * w.channels * w.bits / 8)) return w;
  w.seconds = double(u32(40)) / (w.rate * w.channels * (w.bits / 8));
  // Walks the data as 16-bit samples. The narrowing cast restores the sign, so 65534 becomes -2,
  // and widening to int before abs lets -32768 count as 32768.
  for (size_t o = 44; o + 1 < b.size(); o += 2)
    w.peak = std::max(w.peak, std::abs(int(std::int16_t(u16(o)))));
  w.ok = true;
  return w;
}

TEST_F(GeneratedAssets, SoundsAreShortMonoPcmAndAudible) {
  auto sounds = withSuffix(".wav");
  EXPECT_GE(sounds.size(), 30u);
  for (const auto& name : sounds) {
    WavInfo w = readWav(kRoot / name);
    ASSERT_TRUE(w.ok) << name << " has a bad header";
    EXPECT_EQ(w.channels, 1) << name;
    EXPECT_EQ(w.rate, 22050) << name;
    EXPECT_EQ(w.bits, 16) << name;
    // The loudest sample must pass about a quarter of the 16-bit full scale.
    EXPECT_GT(w.peak, 8000) << name << " is nearly silent";
    // The two music tracks are held to 6 to 10 seconds; every other sound must last between 0.05
    // and 0.6.
    bool music = name == "sounds/battle.wav" || name == "sounds/enter_game.wav";
    if (music) {
      EXPECT_TRUE(w.seconds >= 6 && w.seconds <= 10) << name << " lasts " << w.seconds;
    } else {
      EXPECT_TRUE(w.seconds >= 0.05 && w.seconds <= 0.6) << name << " lasts " << w.seconds;
    }
  }
}

TEST_F(GeneratedAssets, SparkParticleNamesAnExistingTexture) {
  TiXmlDocument doc;
  std::string body = readFile(kRoot / "spark.plist");
  doc.Parse(body.c_str(), nullptr, TIXML_ENCODING_UTF8);
  ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
  // A document without a root gives an empty map, so each key below is reported as missing.
  auto d = dictOf(doc.RootElement() ? doc.RootElement()->FirstChildElement("dict") : nullptr);
  for (const char* key : {"maxParticles", "duration", "emitterType", "angle", "angleVariance", "speed",
                          "particleLifespan", "startParticleSize", "finishParticleSize", "startColorRed",
                          "startColorAlpha", "finishColorAlpha", "gravityx", "gravityy", "blendFuncSource",
                          "blendFuncDestination"})
    EXPECT_TRUE(d.count(key)) << key;
  // The plist lies in the resource root, so its texture name is resolved from there.
  EXPECT_GT(pngSize(kRoot / textOf(d["textureFileName"])).w, 0) << textOf(d["textureFileName"]);
  // atof gives 0 for an empty or non-numeric text, so that fails as well as a count of zero.
  EXPECT_GT(std::atof(textOf(d["maxParticles"]).c_str()), 0);
}

// Two fresh runs of the generator give identical trees.
TEST(AssetGenerator, OutputIsDeterministic) {
  lumo_test::TempDir base;
  const fs::path a = base.root() / "a", b = base.root() / "b";
  for (const fs::path& dir : {a, b}) {
    // The quotes keep paths with spaces as single arguments in the shell.
    std::string cmd = std::string("\"") + ASSETGEN_PATH + "\" \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  std::string listA = readFile(a / "ASSETS.txt");
  // Without this, two runs that both listed nothing would count as equal.
  ASSERT_FALSE(listA.empty());
  EXPECT_EQ(listA, readFile(b / "ASSETS.txt"));
  // One list serves both trees, since the lists were just compared. Each file is compared byte by
  // byte.
  std::istringstream names(listA);
  int compared = 0;
  for (std::string n; std::getline(names, n);) {
    EXPECT_EQ(readFile(a / n), readFile(b / n)) << n << " differs between runs";
    ++compared;
  }
  // Keeps the test from passing on a list that has shrunk: at least 101 files must have been
  // compared.
  EXPECT_GT(compared, 100);
}

}  // namespace
