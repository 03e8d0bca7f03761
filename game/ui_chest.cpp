/*
 * Counts each activation on one shared instance, then asks the level manager, if there is one, to
 * load a level.
 */
#include "game/ui_chest.h"

#include "engine/log.h"
#include "game/level_manager.h"

namespace pinwood {

UIChest& UIChest::Instance() {
    static UIChest s;
    return s;
}

void UIChest::Activate() {
    ++Activations;
    engine::Debug::Log("UIChest: no chest screen yet; loading the next level");
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
}

}  // namespace pinwood
