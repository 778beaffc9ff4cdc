#pragma once
// Plain records shared by the board, the configuration store and the game screen.

// A weighted choice of an opening pattern.
struct _tagWeights {
  int id = 0;
  int weight = 0;
};

// A board cell; `order` is the star's place in its group's removal order (0 where unused).
struct _tagStarPos {
  int row = 0;
  int col = 0;
  int order = 0;
};
