/*
 * Times a level attempt and counts its moves: touches arrive through the input manager's event, so
 * that manager must exist when this object is enabled. Restarting or winning reports the elapsed
 * time, and Clear zeroes timer and moves for the next attempt.
 */
#include "game/game_manager.h"

#include "engine/time.h"
#include "game/analytic_manager.h"
#include "game/game_igniter.h"
#include "game/haptic.h"
#include "game/input_manager.h"
#include "game/level_manager.h"
#include "game/screens.h"
#include "game/ui_context.h"
#include "sdk/ads/vesk_ads.h"

namespace pinwood {

void GameManager::OnEnable() {
    // Subscribed once for the life of the scene; a re-enable must not double the handler.
    if (_subscribed) return;
    // Without an input manager _subscribed stays false, so a later enable tries again.
    if (InputManager* input = InputManager::Instance()) {
        engine::Ref<GameManager> self(this);
        input->InputDownEvent.Add([self](engine::Vec2) {
            if (GameManager* gm = self.Get()) gm->OnInputDown();
        });
        _subscribed = true;
    }
}

void GameManager::OnInputDown() {
    // The first touch only starts the clock: three touches leave _moveCount at 2.
    if (!IsGameStarted) {
        IsGameStarted = true;
        if (IngameScreen* hud = UIContext::GetElement<IngameScreen>()) hud->OnFirstInput();
    } else {
        ++_moveCount;
    }
}

void GameManager::Update() {
    if (IsGameStarted) _levelTimer += engine::Time::DeltaTime();
}

void GameManager::Clear() {
    _levelTimer = 0;
    _moveCount = 0;
    IsGameStarted = false;
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;
    const GameConfigModel& config = igniter->Config->Model;
    // With WaitXLevelsForInter at 0 requests begin at LevelsPassed 1; at 2, they begin at 3.
    if (config.AdMode == 0 && igniter->PlayerData->Model.LevelsPassed >= config.WaitXLevelsForInter + 1) {
        static const std::function<void()> kIgnored = [] {};
        vesk::ads::VeskAds::Instance().ShowInterstitial(kIgnored, false);
    }
}

void GameManager::RestartGame() {
    // Reported before LoadLevel, since loading goes through Clear, which zeroes _levelTimer.
    if (AnalyticManager* a = AnalyticManager::Instance()) a->OnGameLost(_levelTimer);
    ++RestartCount;
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
}

void GameManager::GameWon() {
    if (AnalyticManager* a = AnalyticManager::Instance()) a->OnGameWon(_levelTimer);
    if (GameIgniter* igniter = GameIgniter::Instance()) {
        igniter->PlayerData->IncreaseProgress();
        igniter->PlayerData->Model.CurrentLevelId = -1;
        igniter->PlayerData->SaveData();
    }
    // Clear leaves this count alone, so restarts add up until a win.
    RestartCount = 0;
    HapticRequest(HapticType::MediumImpact);
}

}  // namespace pinwood
