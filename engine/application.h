#pragma once
// Application facts as game and SDK code read them: product, version, bundle identifier, the
// persistent data directory, whether the application runs, and quitting. Backed by the runtime.

#include <string>

namespace engine::Application {

const std::string& ProductName();
const std::string& Version();
const std::string& Identifier();
/// Build number baked in by the build.
int BuildNumber();
/// The player's data directory (created when missing): --data-dir, or the XDG data directory.
const std::string& PersistentDataPath();
bool IsPlaying();
void Quit();

}  // namespace engine::Application
