#pragma once
// Stand-in for the game analytics component (AnalyticManager) until it exists: it is created
// with the other managers, logs the level results it is given and counts every call; it sends
// nothing.

#include "game/scene_singleton.h"

namespace pinwood {

class AnalyticManager : public SceneSingleton<AnalyticManager> {
  public:
    void OnGameStart();
    /// With the level's play time in seconds.
    void OnGameWon(float levelTime);
    void OnGameLost(float levelTime);
    int Starts = 0;
    int Wins = 0;
    int Losses = 0;
};

}  // namespace pinwood
