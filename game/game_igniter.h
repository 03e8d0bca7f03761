#pragma once
// The game scene's entry object: frame rate, screens, configuration and progress, then the six
// managers in the order their set-ups need; the first level loads on the first frame.

#include <functional>
#include <memory>

#include "game/game_config.h"
#include "game/player_data.h"
#include "game/scene_singleton.h"

namespace pinwood {

class GameIgniter : public SceneSingleton<GameIgniter> {
  public:
    /// Everything else reaches the configuration and the progress through these two.
    std::shared_ptr<GameConfig> Config = std::make_shared<GameConfig>();
    std::shared_ptr<::pinwood::PlayerData> PlayerData = std::make_shared<::pinwood::PlayerData>();

    /// The names of the created managers, in creation order.
    static constexpr const char* kManagerNames[6] = {"DefaultAnalyticManager", "DefaultInputManager",
                                                     "DefaultGameManager",     "DefaultLevelManager",
                                                     "PlayerController",       "ParticleManager"};

    void Awake() override;
    void Start() override;
};

/// The running game's configuration (the igniter's); null when there is no game scene.
GameConfig* ActiveGameConfig();

}  // namespace pinwood
