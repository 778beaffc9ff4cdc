/*
 * Turns configured weights into one random record id in two passes, a total and then a running
 * sum; Lumo::init checks the id before using it as the opening pattern.
 */
#include "Classes/Board/Gen.h"

#include <cstdlib>

#include "engine/platform/log.h"

int Gen(const std::vector<_tagWeights>& list) {
  if (list.empty()) return -1;
  long long total = 0;
  for (const _tagWeights& w : list) total += w.weight;
  const bool repaired = total <= 0;
  if (repaired) {
    eng::logf(eng::LogLevel::Warning, "Gen: weights add up to %lld, every record counts as weight 1", total);
    total = static_cast<long long>(list.size());
  }
  const long long r = static_cast<long long>(lrand48()) % total;
  long long sum = 0;
  for (const _tagWeights& w : list) {
    sum += repaired ? 1 : w.weight;
    // With weights 2, 0, 3, r of 0 or 1 picks the first record and 2 to 4 the third; the zero
    // weight never wins.
    if (r < sum) return w.id;
  }
  return 0;
}
