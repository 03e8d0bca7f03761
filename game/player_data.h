#pragma once
// What the game remembers about the player: levels passed, the level in progress, coins, owned
// and equipped materials and wallpapers, the vibration switch. One record, stored as JSON under
// "PlayerData" after every change.

#include <string>
#include <vector>

#include "engine/object.h"

namespace pinwood {

struct PlayerDataModel {
    /// Far beyond any real play (244 levels), and far enough below the int maximum that LevelsPassed
    /// plus an offset or a level's reward never overflows. A win at the ceiling leaves it there.
    static constexpr int32_t kMaxLevelsPassed = 10'000'000;

    int32_t LevelsPassed = 0;
    int32_t CurrentLevelId = -1;
    bool VibrationDisabled = false;
    std::string CurrentVersion;
    bool IsVIPUser = false;
    int32_t SelectedMaterialId = 0;
    int32_t SelectedBackgroundId = 0;
    std::vector<int32_t> ClaimedThemeIds;       // empty = none stored
    std::vector<int32_t> ClaimedBackgroundIds;  // empty = none stored
    int32_t TotalCoins = 0;

    engine::Json ToJson() const;
    /// Missing keys keep the new-record values; unknown keys are ignored; lists may be null.
    static bool FromText(const std::string& text, PlayerDataModel& out, std::string* why);
    /// Puts values no game writes (LevelsPassed below 0 or above kMaxLevelsPassed, a selected material
    /// or wallpaper with no asset) at the nearest sound value; false with one line per fix when any.
    bool MakeSound(std::vector<std::string>* fixes);
};

class PlayerData {
  public:
    static constexpr const char* kPrefsKey = "PlayerData";

    PlayerDataModel Model;

    /// Load or create the record, and store it (always, so it is written at every start).
    void LoadData();
    void SaveData();
    /// Remove the stored record; the one in memory stays.
    void DeleteData();
    void IncreaseProgress();
    bool IsVipUser() const { return Model.IsVIPUser; }
    int GetClaimedBackgroundCount() const;
    bool IsAllBackgroundsClaimed() const { return GetClaimedBackgroundCount() > 17; }
};

}  // namespace pinwood
