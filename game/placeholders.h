#pragma once
// Stand-ins for the screens, the game analytics component and the ads facade, which later work
// replaces. They keep the gameplay's calls in place, log what was asked, and count it so tests can
// see the calls. None of them shows anything or sends anything.

#include <functional>
#include <string>

#include "engine/object.h"
#include "game/scene_singleton.h"

namespace pinwood {

/// In-game HUD. OnLevelStart / OnFirstInput are called by the level manager and the game manager.
class UIIngame {
  public:
    static UIIngame& Instance();
    void OnLevelStart();
    void OnFirstInput();
    /// The HUD's confetti burst at a win.
    void PlayConfetti();
    int LevelStarts = 0;
    int FirstInputs = 0;
    int Confettis = 0;
};

/// Level-end and chest screens: Activate() is where the win hands over. With no screen to show,
/// the next level is loaded at once.
class UIGameEnd {
  public:
    static UIGameEnd& Instance();
    void Activate();
    int Activations = 0;
};

class UIChest {
  public:
    static UIChest& Instance();
    void Activate();
    int Activations = 0;
};

/// Game analytics. Called with the level's play time.
class AnalyticManager : public SceneSingleton<AnalyticManager> {
  public:
    void OnGameStart();
    void OnGameWon(float levelTime);
    void OnGameLost(float levelTime);
    int Starts = 0;
    int Wins = 0;
    int Losses = 0;
};

/// Ads facade: interstitial requests are logged and counted; onComplete is never called, as the
/// game ignores it anyway.
class VeskAds {
  public:
    static VeskAds& Instance();
    void ShowInterstitial(const std::function<void()>& onComplete, bool ignoreConditions);
    int InterstitialRequests = 0;
};

/// Forget every count (between tests, and at every game scene start).
void ResetPlaceholders();

}  // namespace pinwood
