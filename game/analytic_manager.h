#pragma once
// AnalyticManager: the game's one place for analytics. Game code reports level results and
// economy actions here; each becomes one call of the SDK's analytics facade (VeskAnalytics), which
// builds, enriches and sends the event. It holds no state: every value is read from the level
// manager, the game manager and the progress at the moment of the call. Created by the game igniter
// as "DefaultAnalyticManager"; reached as AnalyticManager::Instance().

#include <cstdint>

#include "game/scene_singleton.h"

namespace pinwood {

class AnalyticManager : public SceneSingleton<AnalyticManager> {
  public:
    /// A win, before the progress is raised: "level_event" with status Success for the current
    /// level, with "piece_count", "move_count" and "selected_material". `levelTime` is the game
    /// manager's level timer in seconds (handed over; the facade times the level itself).
    virtual void OnGameWon(float levelTime);
    /// A restart: the same as a win with status Fail.
    virtual void OnGameLost(float levelTime);
    /// After each level load: "level_event" with status Start, which starts the facade's level
    /// timer (the result's duration counts from here).
    virtual void OnGameStart();
    /// A material unlocked through a rewarded video, once it is equipped: "unlock_with_rewarded"
    /// with "id", "progress", "progress_gap".
    virtual void OnUnlockWithRewarded();
    /// After each completed rewarded video of one chest screen, `totalWatchCount` counting this one:
    /// "chest_rewarded" with "id", "try_count", "progress", "progress_gap".
    virtual void OnChestOpenWithRewarded(int32_t totalWatchCount);
    /// The shop button, before the shop opens: "market_button_clicked" with "current_id", "progress".
    virtual void OnSkinButtonClicked();

  private:
    void ReportLevel(int32_t status, float levelTime);
};

}  // namespace pinwood
