#pragma once
// The game's configuration: the tunable record (GameConfigModel, stored as JSON under
// "GameConfig" and rewritten from remote tuning before every game scene) and the authored half
// (theme lists, unlockable material ids, the shared materials, the hand template), plus the
// progress-track arithmetic the level end, the chest hand-over and the shop rely on, and the
// colour pass (ChangeColor) that dresses the shared materials before every level.

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

#include "engine/math.h"
#include "game/themes.h"

namespace engine {
class Material;
class Template;
}  // namespace engine

namespace pinwood {

class HandCursorView;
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
    void SetPlayerData(PlayerData* playerData) { _playerData = playerData; }

    /// Load the record from the preference store (defaults when absent or empty; an unreadable
    /// record, or one of another kind, is kept aside under "GameConfig.unreadable[.n]", records::KeepAside,
    /// and the defaults are used). With Model.EnableHand the hand cursor is created under the parent of the
    /// in-game HUD.
    void LoadData();
    void SaveData();
    void Reset();

    int GetProgressGap(int offset) const;
    int GetProgressMod(int offset) const;
    int GetProgressOrder(int offset) const;
    int GetContentUnlockLevel(int indexOf) const;

    // ---- authored half ("Config/GameConfig": theme lists, shared materials, skin ids, hand) ----
    /// Level colours copied by the level authoring operations, for pasting into another level.
    std::vector<engine::Color> COPIEDCOLORS;
    /// The two colour-theme rotations; Model.ColorMode 1 picks the second.
    std::vector<std::shared_ptr<ColorTheme>> ColorThemes;
    std::vector<std::shared_ptr<ColorTheme>> SecondColorThemes;
    /// The theme of the current level (none until the first ChangeColor(true, ...)).
    std::shared_ptr<ColorTheme> ActiveColorTheme;
    /// Shared with every renderer that names the same material path, so recolouring one of these
    /// recolours the whole scene.
    std::shared_ptr<engine::Material> WoodMaterial;
    std::shared_ptr<engine::Material> WoodSnappedMaterial;
    std::shared_ptr<engine::Material> WoodSelectedMaterial;
    std::shared_ptr<engine::Material> FinalMeshMaterial;
    std::shared_ptr<engine::Material> PinMaterial;
    std::shared_ptr<engine::Material> BackgroundMaterial;
    std::shared_ptr<engine::Material> BoardMaterial;
    std::shared_ptr<engine::Material> OutlineMaterial;
    std::shared_ptr<engine::Material> BackgroundWoodMaterial;
    /// Template of the on-screen hand cursor.
    std::shared_ptr<engine::Template> HandActor;
    /// The hand cursor LoadData created (none unless Model.EnableHand).
    engine::Ref<HandCursorView> HandCursor;

    /// The name of the in-game HUD's object; the hand cursor goes under its parent.
    static constexpr const char* kHudName = "UIIngame";

    /// Read the authored half; entries that are missing stay none (and are logged).
    void LoadAuthored(const std::string& path = "Config/GameConfig");
    /// Apply the colour theme, the selected piece material and the selected wallpaper to the
    /// shared materials. nextColor picks the theme of the coming level from the rotation (by
    /// levels passed); false re-applies the active one. colorNumber is not used. When the
    /// material or wallpaper theme is missing, the error is logged and nothing changes.
    void ChangeColor(bool nextColor, int colorNumber);
    /// Index of the active theme in its list.
    int CurrentColor() const { return _currentColor; }

    /// Capture the next drawn frame into "{seconds since start}.png" in the current directory;
    /// returns the file name ("" when there is no screen to capture).
    std::string TakeScreenshot() const;

  private:
    int LevelsPassed() const;
    void CreateHandCursor();
    PlayerData* _playerData = nullptr;
    int _currentColor = 0;
};

}  // namespace pinwood
