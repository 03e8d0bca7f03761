#pragma once
// The game scene of the pinwood executable.

namespace pinwood {

/// Register the game scene at this index in the current runtime. Add the build's resources root
/// (levels, prefabs, materials) to Resources before the scene loads.
void RegisterGameScene(int index);

}  // namespace pinwood
