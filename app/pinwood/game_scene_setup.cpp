#include "game_scene_setup.h"

#include "engine/runtime.h"
#include "game/game_igniter.h"
#include "game/game_scene.h"
#include "game/ui/ui_context.h"

namespace pinwood {

void RegisterGameScene(int index) {
    // The igniter gathers the scene's screens, which live in the UI library above the gameplay.
    GameIgniter::RegisterScreens = [] { UIContext::UpdateElements(); };
    engine::Runtime::Get().RegisterScene(index, {"Game", BuildGameScene});
}

}  // namespace pinwood
