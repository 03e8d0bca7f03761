#pragma once
// What the game calls itself: product name, bundle identifier, the folder of the player's data
// under the XDG data directory ($XDG_DATA_HOME/pinwood) and the window title. The engine's own
// defaults are placeholders; the executable starts its runtime with these.

#include <string>

#include "engine/runtime.h"

namespace pinwood {

inline constexpr const char* kProductName = "Pinwood";
inline constexpr const char* kBundleIdentifier = "com.pinwood.game";
inline constexpr const char* kDataFolderName = "pinwood";
inline constexpr const char* kWindowTitle = "Pinwood";

/// The game's application facts; an empty data directory means the XDG one.
engine::ApplicationInfo GameApplicationInfo(std::string dataDirectory = {});

}  // namespace pinwood
