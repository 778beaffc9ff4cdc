#pragma once
// The trio of twinkling stars that decorates the game screen's corner, the main menu and the free-coin gift.
#include <array>

#include "engine/core/node.h"

// Adds the three stars to `parent` at `at` (one position per star) with z-order `z` and `tag`; each star
// loops its own scale pattern forever. A star whose picture is missing is left out.
void AddTwinkles(eng::Node* parent, const std::array<eng::Vec2, 3>& at, int z, int tag = eng::kNoTag);
