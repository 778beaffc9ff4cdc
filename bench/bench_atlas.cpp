// Loading an atlas: parsing its property list, decoding its picture and registering its frames; and a
// frame lookup by name, as sprites do when they are built.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/file_utils.h"
#include "engine/assets/plist.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"

namespace {

// A 1024 x 1024 atlas of 14 x 14 frames of 72 x 72 pixels (196 frames), some of them rotated.
struct AtlasFixture {
  // Writes the picture and its property list into a temporary folder, then makes that folder the
  // resource root, so the benchmarks can load them by relative path. The benchmarks build it
  // before their timed loops, so none of this is measured.
  AtlasFixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
    dir = mkdtemp(tmpl.data()) ? tmpl : std::string(".");
    constexpr int kSize = 1024;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kSize) * kSize * 4);
    // Varied bytes keep the PNG from shrinking to almost nothing, as one flat colour could. Byte
    // 1, for instance, is 2654435761 >> 13 = 324027, cut to its low 8 bits: 187.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    std::filesystem::create_directories(dir + "/atlas");
    eng::writePngFile(dir + "/atlas/stars.png", kSize, kSize, px.data());
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (int r = 0; r < 14; ++r)
      for (int c = 0; c < 14; ++c) {
        // A step of 73 leaves one pixel between frames; the last starts at 13 * 73 = 949 and ends
        // at 1021, inside the 1024. Row 5, column 7 gives star_77 at {511,365}, rotated because 5
        // + 7 divides by 3.
        plist += "<key>star_" + std::to_string(r * 14 + c) + ".png</key>\n<dict>\n<key>frame</key><string>{{" +
                 std::to_string(c * 73) + "," + std::to_string(r * 73) +
                 "},{72,72}}</string>\n<key>offset</key><string>{0,0}</string>\n<key>rotated</key>" +
                 ((r + c) % 3 == 0 ? "<true/>" : "<false/>") +
                 "\n<key>sourceSize</key><string>{72,72}</string>\n</dict>\n";
      }
    plist += "</dict>\n<key>metadata</key>\n<dict><key>format</key><integer>2</integer><key>textureFileName</key>"
             "<string>stars.png</string><key>size</key><string>{1024,1024}</string></dict>\n</dict>\n</plist>\n";
    // The temporary stream closes at the end of this statement, so the list is on disk before a
    // benchmark loads it.
    std::ofstream(dir + "/atlas/stars.plist") << plist;
    text = plist;
    savedRoot = eng::FileUtils::instance().getResourceRoot();
    eng::FileUtils::instance().setResourceRoot(dir);
    eng::installLog(&log);
  }
  // The body runs before the members are destroyed, so the log is uninstalled while it still
  // exists. The caches and the resource root are shared by the process, and the next fixture would
  // otherwise inherit them.
  ~AtlasFixture() {
    eng::SpriteFrameCache::instance().removeAll();
    eng::TextureCache::instance().clear();
    eng::FileUtils::instance().setResourceRoot(savedRoot);
    eng::installLog(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir, text, savedRoot;
  eng::RecordingLog log;
};

void BM_LoadAtlas(benchmark::State& state) {
  AtlasFixture f;
  for (auto _ : state) {
    // Both caches are emptied in each pass: with the picture still cached, the decoding would drop
    // out of the time.
    eng::SpriteFrameCache::instance().removeAll();
    eng::TextureCache::instance().removeAll();
    if (!eng::SpriteFrameCache::instance().addSpriteFramesWithFile("atlas/stars.plist")) {
      state.SkipWithError("the atlas did not load");
      break;
    }
  }
  state.counters["frames"] = static_cast<double>(eng::SpriteFrameCache::instance().frameCount());
}
BENCHMARK(BM_LoadAtlas)->Unit(benchmark::kMillisecond);

// The same with the picture already decoded: what the property list and the frames cost.
void BM_AddFramesOfCachedPicture(benchmark::State& state) {
  AtlasFixture f;
  auto texture = eng::TextureCache::instance().addImage("atlas/stars.png");
  for (auto _ : state) {
    eng::SpriteFrameCache::instance().removeAll();
    eng::SpriteFrameCache::instance().addSpriteFrames("atlas/stars.plist", texture);
  }
}
BENCHMARK(BM_AddFramesOfCachedPicture)->Unit(benchmark::kMicrosecond);

void BM_ParsePlist(benchmark::State& state) {
  AtlasFixture f;
  // Parses the copy kept in memory, so no file reading is timed.
  for (auto _ : state) benchmark::DoNotOptimize(eng::plist::parse(f.text, "stars.plist"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_ParsePlist)->Unit(benchmark::kMicrosecond);

void BM_FrameLookup(benchmark::State& state) {
  AtlasFixture f;
  // Loaded once before the loop, so only the search by name is timed.
  eng::SpriteFrameCache::instance().addSpriteFramesWithFile("atlas/stars.plist");
  for (auto _ : state) benchmark::DoNotOptimize(eng::SpriteFrameCache::instance().getSpriteFrameByName("star_77.png"));
}
BENCHMARK(BM_FrameLookup);

}  // namespace
