#pragma once
// The sprite atlases the app keeps loaded from launch on: the mascot's colour poses, the burst effect
// of the colour brush and the waiting spinner.
void LoadStartupAtlases();
