#include "game/placeholders.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/level_manager.h"

namespace pinwood {

UIIngame& UIIngame::Instance() {
    static UIIngame s;
    return s;
}
void UIIngame::OnLevelStart() {
    ++LevelStarts;
}
void UIIngame::OnFirstInput() {
    ++FirstInputs;
}
void UIIngame::PlayConfetti() {
    ++Confettis;
}

UIGameEnd& UIGameEnd::Instance() {
    static UIGameEnd s;
    return s;
}
void UIGameEnd::Activate() {
    ++Activations;
    engine::Debug::Log("UIGameEnd: no level-end screen yet; loading the next level");
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
}

UIChest& UIChest::Instance() {
    static UIChest s;
    return s;
}
void UIChest::Activate() {
    ++Activations;
    engine::Debug::Log("UIChest: no chest screen yet; loading the next level");
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
}

void AnalyticManager::OnGameStart() {
    ++Starts;
}
void AnalyticManager::OnGameWon(float levelTime) {
    ++Wins;
    engine::Debug::Log("AnalyticManager: level won in " + std::to_string(levelTime) + " s");
}
void AnalyticManager::OnGameLost(float levelTime) {
    ++Losses;
    engine::Debug::Log("AnalyticManager: level restarted after " + std::to_string(levelTime) + " s");
}

VeskAds& VeskAds::Instance() {
    static VeskAds s;
    return s;
}
void VeskAds::ShowInterstitial(const std::function<void()>&, bool ignoreConditions) {
    ++InterstitialRequests;
    engine::Debug::Log(std::string("VeskAds: interstitial requested (ignoreConditions ") +
                       (ignoreConditions ? "true" : "false") + ")");
}

void ResetPlaceholders() {
    UIIngame::Instance() = {};
    UIGameEnd::Instance() = {};
    UIChest::Instance() = {};
    VeskAds::Instance() = {};
}

}  // namespace pinwood
