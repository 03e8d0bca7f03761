#include "game_scene_setup.h"

#include "engine/runtime.h"
#include "game/game_igniter.h"
#include "game/game_scene.h"

namespace pinwood {

void RegisterGameScene(int index) {
    engine::Runtime::Get().RegisterScene(index, {"Game", BuildGameScene});
}

}  // namespace pinwood
