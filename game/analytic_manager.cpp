/*
 * Turns level results and economy actions into calls on the SDK's analytics facade. Each report
 * first finds its sources and gives up before reading anything if a required one is missing, so a
 * caller never has to check whether analytics is running. The three level reports share
 * ReportLevel and differ only in status and time, while the others send a named event with their
 * own parameters. Values are read during the call, so where a caller places it relative to changes
 * in progress or selection decides what is sent.
 */
#include "game/analytic_manager.h"

#include <string>

#include "engine/log.h"
#include "game/game_config.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/level_manager.h"
#include "game/player_data.h"
#include "sdk/analytics/vesk_analytics.h"

namespace pinwood {

namespace {

using vesk::analytics::ExtraParams;
using vesk::analytics::LevelStatus;
using vesk::analytics::VeskAnalytics;

// The progress and configuration every report reads; null (with one line in the log) when the
// game scene has no igniter, and so nothing to report from.
GameIgniter* Igniter(const char* operation) {
    GameIgniter* igniter = GameIgniter::Instance();
    // Tested left to right, so the fields are read only through an igniter that exists. Callers
    // rely on the result to use PlayerData and Config without checks of their own.
    if (!igniter || !igniter->PlayerData || !igniter->Config)
        engine::Debug::LogWarning(std::string("AnalyticManager: ") + operation +
                                  " not reported: the game has no progress loaded");
    return igniter && igniter->PlayerData && igniter->Config ? igniter : nullptr;
}

// Asked for after the igniter, so a report that lacks both logs only the igniter's warning.
VeskAnalytics* Facade(const char* operation) {
    VeskAnalytics* facade = VeskAnalytics::Instance();
    if (!facade)
        engine::Debug::LogWarning(std::string("AnalyticManager: ") + operation +
                                  " not reported: the SDK's analytics is not running");
    return facade;
}

}  // namespace

void AnalyticManager::OnGameWon(float levelTime) {
    ReportLevel(static_cast<int32_t>(LevelStatus::Success), levelTime);
}

void AnalyticManager::OnGameLost(float levelTime) {
    ReportLevel(static_cast<int32_t>(LevelStatus::Fail), levelTime);
}

// The facade times a level from its start: without one every result would report a duration of
// nothing. So each level load reports a start (status Start, no moves yet), and the result that
// follows carries the time the level was played.
void AnalyticManager::OnGameStart() {
    ReportLevel(static_cast<int32_t>(LevelStatus::Start), 0.0f);
}

// The header names no SDK type, so the status travels as an integer and is cast back here. The
// operation name serves only the warnings.
void AnalyticManager::ReportLevel(int32_t status, float levelTime) {
    const LevelStatus levelStatus = static_cast<LevelStatus>(status);
    const char* operation = levelStatus == LevelStatus::Success ? "OnGameWon"
                            : levelStatus == LevelStatus::Fail  ? "OnGameLost"
                                                                : "OnGameStart";
    GameIgniter* igniter = Igniter(operation);
    LevelManager* levels = LevelManager::Instance();
    // A missing level manager drops the report without a log line; a missing igniter has already
    // been logged.
    if (!igniter || !levels) return;
    VeskAnalytics* facade = Facade(operation);
    if (!facade) return;
    // The game manager and the level are optional: without them the event still goes out, with a
    // move_count or piece_count of 0.
    const GameManager* game = GameManager::Instance();
    const LevelData* level = levels->Level.Get();
    const PlayerDataModel& player = igniter->PlayerData->Model;
    const ExtraParams extra{
        {"piece_count", static_cast<int32_t>(level ? level->PieceTransforms.size() : 0)},
        {"move_count", game ? game->_moveCount : 0},
        {"selected_material", player.SelectedMaterialId},
    };
    // LevelsPassed must not have been raised yet: with 4 levels passed, a win sends 4, but
    // reported after the raise it would send 5.
    facade->LogLevelEvent(player.LevelsPassed, levels->CurrentLevelId, levelStatus,
                          static_cast<double>(levelTime), extra);
}

void AnalyticManager::OnUnlockWithRewarded() {
    GameIgniter* igniter = Igniter("OnUnlockWithRewarded");
    if (!igniter) return;
    VeskAnalytics* facade = Facade("OnUnlockWithRewarded");
    if (!facade) return;
    const PlayerDataModel& player = igniter->PlayerData->Model;
    // The id is the material selected now, so the unlocked one must be equipped before this call.
    facade->LogGenericEventWithParams(
        "unlock_with_rewarded",
        ExtraParams{
            {"id", player.SelectedMaterialId},
            {"progress", player.LevelsPassed},
            {"progress_gap", static_cast<int32_t>(igniter->Config->GetProgressGap(0))},
        });
}

void AnalyticManager::OnChestOpenWithRewarded(int32_t totalWatchCount) {
    GameIgniter* igniter = Igniter("OnChestOpenWithRewarded");
    if (!igniter) return;
    VeskAnalytics* facade = Facade("OnChestOpenWithRewarded");
    if (!facade) return;
    const PlayerDataModel& player = igniter->PlayerData->Model;
    facade->LogGenericEventWithParams(
        "chest_rewarded", ExtraParams{
                              {"id", player.SelectedMaterialId},
                              {"try_count", totalWatchCount},
                              {"progress", player.LevelsPassed},
                              {"progress_gap", static_cast<int32_t>(igniter->Config->GetProgressGap(0))},
                          });
}

// Sends nothing from Config, yet is still dropped when Config is missing, because Igniter requires
// it.
void AnalyticManager::OnSkinButtonClicked() {
    GameIgniter* igniter = Igniter("OnSkinButtonClicked");
    if (!igniter) return;
    VeskAnalytics* facade = Facade("OnSkinButtonClicked");
    if (!facade) return;
    const PlayerDataModel& player = igniter->PlayerData->Model;
    facade->LogGenericEventWithParams("market_button_clicked", ExtraParams{
                                                                   {"current_id", player.SelectedMaterialId},
                                                                   {"progress", player.LevelsPassed},
                                                               });
}

}  // namespace pinwood
