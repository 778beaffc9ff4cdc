#pragma once
// The weighted choice of an opening pattern.
#include <vector>

#include "Classes/Common/Records.h"

// A weighted random pick of an `id` from `list`, drawing one value of the game's lrand48 generator:
// r = value mod (sum of weights); the first record whose running sum exceeds r wins. -1 for an empty list.
// A list whose weights add up to 0 (or less) has no defined pick; it is treated as if every record had
// weight 1, and the repair is logged.
int Gen(const std::vector<_tagWeights>& list);
