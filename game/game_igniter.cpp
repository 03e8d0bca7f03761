#include "game/game_igniter.h"

#include "engine/time.h"
#include "game/analytic_manager.h"
#include "game/game_manager.h"
#include "game/input_manager.h"
#include "game/level_manager.h"
#include "game/particle_manager.h"
#include "game/player_controller.h"
#include "game/ui_context.h"

namespace pinwood {

namespace {
template <class T>
void CreateManager(const char* name) {
    engine::GameObject::Create(name)->AddComponent<T>();
}
}  // namespace

void GameIgniter::Awake() {
    engine::Time::SetTargetFrameRate(60);
    UIContext::UpdateElements();
    Config->SetPlayerData(PlayerData.get());
    Config->LoadAuthored();
    Config->LoadData();
    PlayerData->LoadData();
    // Order matters: each set-up runs as it is added, and later managers subscribe to the input
    // manager or need the level manager's board.
    CreateManager<AnalyticManager>(kManagerNames[0]);
    CreateManager<DefaultInputManager>(kManagerNames[1]);
    CreateManager<GameManager>(kManagerNames[2]);
    CreateManager<LevelManager>(kManagerNames[3]);
    CreateManager<PlayerController>(kManagerNames[4]);
    CreateManager<ParticleManager>(kManagerNames[5]);
}

void GameIgniter::Start() {
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
}

GameConfig* ActiveGameConfig() {
    GameIgniter* igniter = GameIgniter::Instance();
    return igniter ? igniter->Config.get() : nullptr;
}

}  // namespace pinwood
