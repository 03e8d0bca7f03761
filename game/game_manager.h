#pragma once
// Game state of the current level: started on the first touch, moves after it, play time, and
// what a restart and a win do to the progress.

#include <functional>

#include "game/scene_singleton.h"

namespace pinwood {

class GameManager : public SceneSingleton<GameManager> {
  public:
    bool IsGameStarted = false;
    int32_t RestartCount = 0;
    int32_t _moveCount = 0;
    float _levelTimer = 0;

    void OnEnable() override;
    void Update() override;

    /// Reset the level state; maybe request an interstitial (every level load comes here).
    void Clear();
    void RestartGame();
    void GameWon();

  private:
    void OnInputDown();
    bool _subscribed = false;
};

}  // namespace pinwood
