#include "game_scene_setup.h"

#include "engine/runtime.h"
#include "game/game_scene.h"
#include "game/scene_loader.h"
#include "game/ui/game_screens.h"

namespace pinwood {

void RegisterLoadingScene(int index, std::function<void()> startSdk, std::function<bool()> sdkReady) {
    engine::Runtime::Get().RegisterScene(index, {"Loading", [startSdk = std::move(startSdk), sdkReady] {
                                                     CreateSceneLoader(startSdk, nullptr, sdkReady);
                                                 }});
}

void RegisterGameScene(int index) {
    // The gameplay's objects with the screens, which live in the UI library above the gameplay.
    engine::Runtime::Get().RegisterScene(index, {"Game", [] { BuildGameSceneWithScreens(AddGameScreens); }});
}

}  // namespace pinwood
