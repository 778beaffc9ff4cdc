#include "engine/render/text_rasterizer.h"

#include <atomic>

namespace eng {

namespace {
std::atomic<FontPreparer> hostFontPreparer{nullptr};
}  // namespace

void installFontPreparer(FontPreparer prepare) { hostFontPreparer.store(prepare); }
FontPreparer installedFontPreparer() { return hostFontPreparer.load(); }

}  // namespace eng
