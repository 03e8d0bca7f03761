/*
 * Passes control from a level's end straight to LevelManager::LoadLevel, or nowhere without a
 * manager, and counts each call on one shared instance.
 */
#include "game/ui_game_end.h"

#include "engine/log.h"
#include "game/level_manager.h"

namespace pinwood {

UIGameEnd& UIGameEnd::Instance() {
    static UIGameEnd s;
    return s;
}

void UIGameEnd::Activate() {
    ++Activations;
    engine::Debug::Log("UIGameEnd: no level-end screen yet; loading the next level");
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
}

}  // namespace pinwood
