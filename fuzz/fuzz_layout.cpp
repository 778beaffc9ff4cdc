// Layout files from arbitrary bytes: parsing and building must never crash, hang or leak; a parsed file
// must build a tree and its timeline must step without trouble.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/layout.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static eng::RecordingLog quiet;
  eng::installLog(&quiet);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = eng::parseLayout(text, "fuzz.csb");
  if (doc) {
    eng::NodePtr root = eng::buildLayout(*doc);
    if (auto tl = eng::makeTimeline(doc)) {
      tl->startWithTarget(root.get());
      tl->gotoFrameAndPlay(0, true);
      for (int i = 0; i < 8; ++i) tl->step(1.f / 7.f);
    }
  }
  quiet.take();
  return 0;
}
