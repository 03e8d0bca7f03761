#include "game_scene_setup.h"

#include "engine/runtime.h"
#include "game/game_scene.h"
#include "game/scene_loader.h"
#include "game/ui/game_screens.h"
#include "sdk/crosspromo/cross_promotion_panel.h"

namespace pinwood {

void RegisterLoadingScene(int index, std::function<void()> startSdk, std::function<bool()> sdkReady) {
    engine::Runtime::Get().RegisterScene(index, {"Loading", [startSdk = std::move(startSdk), sdkReady] {
                                                     // The cross-promotion panel is in the first scene
                                                     // and stays: the SDK's configuration step looks
                                                     // for it before it asks for a promoted game.
                                                     vesk::BuildCrossPromotionPanel();
                                                     CreateSceneLoader(startSdk, nullptr, sdkReady);
                                                 }});
}

void RegisterGameScene(int index) {
    // The gameplay's objects with the screens, which live in the UI library above the gameplay.
    engine::Runtime::Get().RegisterScene(index, {"Game", [] { BuildGameSceneWithScreens(AddGameScreens); }});
}

}  // namespace pinwood
