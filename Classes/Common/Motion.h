#pragma once
// The player's reduced-motion setting, the stored bool "reduced_motion" (false when never set). When it is
// on the game keeps its rules and timings but calms what only decorates: openings place their stars at
// once, stars go straight to their cells, twinkles and bobbing stay still, bursts are short.
bool ReducedMotion();
void SetReducedMotion(bool on);
