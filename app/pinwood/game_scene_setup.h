#pragma once
// The loading scene and the game scene of the pinwood executable.

#include <functional>

namespace pinwood {

/// Register the loading scene at this index: it fetches the remote tuning, stores the
/// configuration, calls `startSdk` and then loads the game scene (SceneLoader::kGameSceneIndex).
void RegisterLoadingScene(int index, std::function<void()> startSdk, std::function<bool()> sdkReady);

/// Register the game scene at this index in the current runtime. Add the build's resources root
/// (levels, prefabs, materials) to Resources before the scene loads.
void RegisterGameScene(int index);

}  // namespace pinwood
