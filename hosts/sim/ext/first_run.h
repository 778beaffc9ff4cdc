#pragma once
// The player data is built on its first use and loads the profile then. A dump before the app has run
// reads the round and so builds it early, before the script's `store` lines: the app's first run in the
// runner (`start`, or `play` without it) loads it afresh, as a launch does.
namespace sim_ext {

void loadPlayerDataAtFirstRun();

}  // namespace sim_ext
