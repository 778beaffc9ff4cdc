// Property lists from arbitrary bytes: the parser must never crash, hang or recurse without bound, must
// log exactly one line for what it rejects, and every value it hands out must answer every conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/assets/plist.h"
#include "engine/assets/sprite_frame_cache.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"

namespace {

void walk(const eng::plist::Value& v, int depth) {
  if (depth > eng::plist::kMaxDepth + 1) std::abort();  // the depth limit did not hold
  (void)v.asInt();
  (void)v.asReal();
  (void)v.asBool();
  std::string s = v.asString();
  eng::Rect r;
  eng::Vec2 p;
  eng::Size z;
  eng::parsePlistRect(s, r);
  eng::parsePlistPoint(s, p);
  eng::parsePlistSize(s, z);
  if (v.type() == eng::plist::Type::Data) {
    std::vector<std::uint8_t> bytes;
    eng::plist::decodeBase64(s, bytes);
  }
  for (const auto& child : v.array()) walk(child, depth + 1);
  for (const auto& [key, child] : v.dict()) {
    if (v.find(key) == nullptr) std::abort();
    walk(child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static eng::RecordingLog log;
  eng::installLog(&log);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::plist::Value root = eng::plist::parse(text, "fuzz.plist");
  std::size_t lines = log.take().size();
  if (root.isNone() ? lines != 1 : lines != 0) std::abort();  // one line per rejected file, none otherwise
  walk(root, 0);
  return 0;
}
