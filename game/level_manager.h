#pragma once
// Which level to play, building it, noticing the win and handing over to the next screen.

#include <memory>

#include "engine/object.h"
#include "engine/resources.h"
#include "game/board_actor.h"
#include "game/level_data.h"
#include "game/scene_singleton.h"

namespace pinwood {

class GameConfig;
class PlayerData;

class LevelManager : public SceneSingleton<LevelManager> {
  public:
    engine::Ref<LevelData> Level;
    engine::Ref<engine::GameObject> QuadMask;
    engine::Ref<BoardActor> Board;
    int TotalLevels = 0;
    int32_t CurrentLevelId = 0;
    bool IsLevelsShuffled = false;

    /// Seconds (real time) from the win to the next screen.
    static constexpr float kHandOverDelay = 2.8f;
    /// Seconds (real time) from the win to reading the next level's template and picture.
    static constexpr float kPreloadDelay = 1.0f;

    void Awake() override;

    void LoadLevel();
    void CheckGameEnd();
    void WinGame();
    void SetScales();
    int32_t GetCurrentLevelId();
    void ClearLevel();
    void GameWonAnim();
    /// Read the template and picture of the level the next load will pick and keep them until it
    /// does (the win animation calls it, so the next level loads without touching the disk).
    void PreloadNextLevel();
    /// True when the win should open the chest screen rather than the level end.
    static bool ShouldOpenChest(const GameConfig& config, const PlayerData& player);
    /// The level order as the next pick sees it: reshuffled (in memory, without level 0) once
    /// every level of it has been passed.
    static void ReshuffleIfExhausted(GameConfig& config, int32_t levelsPassed, bool& shuffled);

  private:
    std::shared_ptr<const engine::Template> _levelTemplate;
    std::shared_ptr<engine::Texture> _levelPicture;
    std::shared_ptr<const engine::Template> _nextTemplate;
    std::shared_ptr<engine::Texture> _nextPicture;
};

}  // namespace pinwood
