#pragma once
// The game's options in the debug options panel (development builds and --debug-panel): ads to
// trigger, the privacy settings, a restart, a wipe of the progress, and the gameplay, loop, player and camera
// values of the configuration and the progress. Each write goes straight to the running game's record and is
// saved at once; the panel hears of it through PropertyChanged, and so it does of a value the game changes
// itself (a won level, a scene load) while the panel is open.
//
//   InstallDebugOptions();   // once the engine runs: adds the process's DebugOptions to the panel

#include <memory>
#include <vector>

#include "engine/debug/debug_panel.h"
#include "engine/object.h"
#include "game/game_igniter.h"

namespace pinwood {

class DebugOptions final : public engine::OptionsContainer {
  public:
    /// The process's instance.
    static const std::shared_ptr<DebugOptions>& Instance();

    DebugOptions();

    // "Ads"
    void TryShowInter();
    void TryShowRewarded();
    void HideBanner();
    void DestroyBanner();
    void ShowBanner();
    // "GDPR"
    /// The consent screens' privacy settings, for users with or without ads consent as the
    /// consent flow's outcome says (without ads consent before there is one).
    void ShowGDPRSettings();
    // "Utilities"
    /// Stops every running tween, then reloads the active scene by name.
    void Restart();
    void DeletePlayerData();

    /// Announces every property whose value differs from the one last announced (the first call
    /// announces them all). Run each frame while the panel is open.
    void AnnounceChanges();

  private:
    /// The running game's records; null (and options read 0) outside the game scene.
    GameConfig* Config();
    PlayerData* Player();
    engine::Ref<GameIgniter> _igniter;
    /// Per option, the value last announced (NaN: never).
    std::vector<double> _announced;
};

/// Adds DebugOptions::Instance() to the current runtime's debug panel (once per runtime), and
/// keeps the open panel up to date with the game's values.
void InstallDebugOptions();

}  // namespace pinwood
