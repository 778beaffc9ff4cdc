// Saved board texts from arbitrary bytes: decoding never crashes, fills only colours 0..5, and a text that
// passes the board-text check survives a round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Classes/Board/BoardRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const rules::Grid g = rules::decodeGrid(text);
  for (const auto& row : g) {
    for (int v : row) {
      if (v < 0 || v > 5) std::abort();
    }
  }
  const std::string again = rules::encodeGrid(g);
  if (again.size() != 100 || !rules::isBoardText(again)) std::abort();
  if (rules::isBoardText(text) && again != text) std::abort();
  // The rules run on whatever board the text gives.
  (void)rules::noGroupLeft(g);
  rules::Grid settled = g;
  (void)rules::fall(settled);
  (void)rules::closeColumns(settled);
  if (rules::isNeedHoriAdjust(settled)) std::abort();
  if (rules::countStars(settled) != rules::countStars(g)) std::abort();
  if (size > 0) (void)rules::findGroup(g, data[0] % 10, (size > 1 ? data[1] : 0) % 10);
  return 0;
}
