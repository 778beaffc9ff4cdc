// Particle descriptions from arbitrary bytes: the property-list reader and the emitter reader must never
// crash or hang, and a system built from what they accept must run and draw-count without trouble.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/plist.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/ui/particle_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static eng::RecordingLog quiet;
  eng::installLog(&quiet);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::plist::Value root = eng::plist::parse(text, "fuzz.plist");
  eng::ParticleConfig cfg;
  if (eng::readParticleConfig(root, "fuzz.plist", cfg)) {
    cfg.textureFile.clear();  // no file access from the fuzzer
    auto ps = eng::ParticleSystem::createWithConfig(cfg);
    for (int i = 0; i < 30; ++i) ps->update(1.f / 60.f);
  }
  quiet.take();
  return 0;
}
