/*
 * Keeps one process-wide font preparer in an atomic pointer and passes calls to it on to the
 * texture cache's worker.
 */
#include "engine/render/text_rasterizer.h"

#include <atomic>
#include <string>

#include "engine/assets/texture_cache.h"

namespace eng {

namespace {
std::atomic<FontPreparer> hostFontPreparer{nullptr};
}  // namespace

void installFontPreparer(FontPreparer prepare) { hostFontPreparer.store(prepare); }
FontPreparer installedFontPreparer() { return hostFontPreparer.load(); }

void prepareFontInBackground(std::string_view font, int size, std::string_view sample) {
  const FontPreparer prepare = installedFontPreparer();
  if (prepare == nullptr) return;
  // The job owns copies of both strings, since the caller's views may dangle by the time it runs.
  TextureCache::instance().runOnWorker(
      [prepare, font = std::string(font), size, sample = std::string(sample)] { prepare(font, size, sample); });
}

}  // namespace eng
