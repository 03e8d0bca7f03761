#include "game/player_data.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "game/records.h"

namespace pinwood {

using engine::Json;

Json PlayerDataModel::ToJson() const {
    Json j = Json::object();
    j["LevelsPassed"] = LevelsPassed;
    j["CurrentLevelId"] = CurrentLevelId;
    j["VibrationDisabled"] = VibrationDisabled;
    j["CurrentVersion"] = CurrentVersion;
    j["IsVIPUser"] = IsVIPUser;
    j["SelectedMaterialId"] = SelectedMaterialId;
    j["SelectedBackgroundId"] = SelectedBackgroundId;
    j["ClaimedThemeIds"] = ClaimedThemeIds;
    j["ClaimedBackgroundIds"] = ClaimedBackgroundIds;
    j["TotalCoins"] = TotalCoins;
    return j;
}

bool PlayerDataModel::FromText(const std::string& text, PlayerDataModel& out, std::string* why) {
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (why) *why = "not a JSON object";
        return false;
    }
    PlayerDataModel m;
    records::Reader r{j, {}};
    r.Int("LevelsPassed", m.LevelsPassed);
    r.Int("CurrentLevelId", m.CurrentLevelId);
    r.Bool("VibrationDisabled", m.VibrationDisabled);
    r.String("CurrentVersion", m.CurrentVersion);
    r.Bool("IsVIPUser", m.IsVIPUser);
    r.Int("SelectedMaterialId", m.SelectedMaterialId);
    r.Int("SelectedBackgroundId", m.SelectedBackgroundId);
    r.IntList("ClaimedThemeIds", m.ClaimedThemeIds);
    r.IntList("ClaimedBackgroundIds", m.ClaimedBackgroundIds);
    r.Int("TotalCoins", m.TotalCoins);
    if (!r.Ok()) {
        if (why) *why = r.error;
        return false;
    }
    out = std::move(m);
    return true;
}

void PlayerData::LoadData() {
    const std::string text = engine::PlayerPrefs::GetString(kPrefsKey, "");
    const std::string& version = engine::Application::Version();
    bool created = text.empty();
    if (!created) {
        std::string why;
        if (!PlayerDataModel::FromText(text, Model, &why)) {
            // Keep what could not be read so nothing is lost, and start over.
            engine::Debug::LogError("PlayerData: the stored record can't be read (" + why +
                                    "); it is kept under \"PlayerData.unreadable\" and a new record is used");
            engine::PlayerPrefs::SetString(std::string(kPrefsKey) + ".unreadable", text);
            created = true;
        } else if (Model.CurrentVersion != version) {
            Model.CurrentVersion = version;
            SaveData();
        }
    }
    if (created) {
        Model = PlayerDataModel{};
        Model.CurrentVersion = version;
        SaveData();
    }
    if (Model.ClaimedThemeIds.empty()) Model.ClaimedThemeIds = {0, Model.SelectedMaterialId};
    if (Model.ClaimedBackgroundIds.empty()) Model.ClaimedBackgroundIds = {0};
    SaveData();
}

void PlayerData::SaveData() {
    engine::PlayerPrefs::SetString(kPrefsKey, Model.ToJson().dump());
    engine::PlayerPrefs::Save();
}

void PlayerData::DeleteData() {
    engine::PlayerPrefs::DeleteKey(kPrefsKey);
    engine::PlayerPrefs::Save();
}

void PlayerData::IncreaseProgress() {
    Model.LevelsPassed += 1;
    SaveData();
}

int PlayerData::GetClaimedBackgroundCount() const {
    return static_cast<int>(
        std::set<int32_t>(Model.ClaimedBackgroundIds.begin(), Model.ClaimedBackgroundIds.end()).size());
}

}  // namespace pinwood
