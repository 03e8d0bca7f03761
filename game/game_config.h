#pragma once
// The game's configuration: the tunable record (GameConfigModel, stored as JSON under
// "GameConfig" and rewritten from remote tuning before every game scene) and the authored half
// (theme lists, unlockable material ids, the hand template), plus the progress-track arithmetic
// the level end, the chest hand-over and the shop rely on.

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {
class Material;
}

namespace pinwood {

class PlayerData;

struct GameConfigModel {
    std::vector<int32_t> LevelOrder = DefaultLevelOrder();
    std::vector<int32_t> ProgressGaps = DefaultProgressGaps();
    bool EnableHand = false;
    bool MarketingColor = false;
    int32_t ProgressGap = 7;
    int32_t ChestGap = 3;
    int32_t CoinRewardGap = 5;
    int32_t CoinRewardMultiplier = 5;
    float PieceForce = 120;
    bool IsEditorMode = false;
    float PositionTolerance = 0.25f;
    float RotationTolerance = 10;
    float CameraFOV = 45;
    float CameraAngle = -5;
    float CameraY = -1.1f;
    float CameraZ = -10;
    int32_t ParticleMode = 1;
    int32_t WoodMode = 0;
    int32_t AdMode = 0;
    int32_t LevelEndSpriteEnabled = 1;
    int32_t ColorMode = 0;
    int32_t ChestSecondTryChance = 70;
    int32_t ChestFirstTryChance = 25;
    int32_t HapticMode = 0;
    int32_t HardMode = 0;
    int32_t CoinRewardByLevel = 50;
    int32_t BackgroundCost = 50;
    int32_t BackgroundCostIncrease = 50;
    int32_t CoinFromChest = 50;
    int32_t CoinFromRewarded = 100;
    int32_t InterTimer = 20;
    bool AndroidVibrationEnabled = false;
    int32_t SkipLevelRestartCount = 2;
    int32_t WaitXLevelsForInter = 0;

    static std::vector<int32_t> DefaultLevelOrder();
    static std::vector<int32_t> DefaultProgressGaps();

    /// Every field under its own name, in declaration order.
    engine::Json ToJson() const;
    /// Parse stored text. Missing keys keep the defaults, unknown keys are ignored. False (with
    /// the reason) when the text is not JSON or a field has the wrong type. An empty LevelOrder or
    /// a ProgressGaps entry below 1 reads as no value: the default list.
    static bool FromText(const std::string& text, GameConfigModel& out, std::string* why);
};

class GameConfig {
  public:
    static constexpr const char* kPrefsKey = "GameConfig";

    GameConfigModel Model;
    int ThemeCount = 0;
    std::vector<int32_t> ChestSkinIds;
    std::vector<int32_t> ProgressSkinIds;

    /// Where LevelsPassed comes from; the igniter sets it.
    void SetPlayerData(PlayerData* playerData) { playerData_ = playerData; }

    /// Load the record from the preference store (defaults when absent or empty; an unreadable
    /// record is kept under "GameConfig.unreadable" and the defaults are used).
    void LoadData();
    void SaveData();
    void Reset();

    int GetProgressGap(int offset) const;
    int GetProgressMod(int offset) const;
    int GetProgressOrder(int offset) const;
    int GetContentUnlockLevel(int indexOf) const;

    // ---- authored half ("Config/GameConfig": shared materials, skin ids, hand template) ----
    std::shared_ptr<engine::Material> WoodMaterial;
    std::shared_ptr<engine::Material> WoodSelectedMaterial;
    std::shared_ptr<engine::Material> WoodSnappedMaterial;
    std::shared_ptr<engine::Material> FinalMeshMaterial;
    std::shared_ptr<engine::Material> BackgroundWoodMaterial;
    std::string HandActor;
    /// Read the authored half; entries that are missing stay none (and are logged).
    void LoadAuthored(const std::string& path = "Config/GameConfig");
    /// Pick and apply the colour theme for the coming level. The themes come with the shop;
    /// until then the authored colours stay.
    void ChangeColor(bool pickNew, int themeIndex);

  private:
    int LevelsPassed() const;
    PlayerData* playerData_ = nullptr;
};

}  // namespace pinwood
