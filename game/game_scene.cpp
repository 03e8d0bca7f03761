#include "game/game_scene.h"

#include "engine/layers.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "game/background_actor.h"
#include "game/camera_controller.h"
#include "game/components.h"
#include "game/game_igniter.h"
#include "game/game_layers.h"
#include "game/materials.h"

namespace pinwood {

void BuildGameSceneWithScreens(const std::function<void()>& addScreens) {
    DefineGameLayers();
    RegisterGameComponents();

    engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    const GameConfigModel defaults;
    // Where the framing settles for a first level on a 9:16 screen, so the game opens framed; the
    // controller takes it from there.
    camGo->transform()->SetPosition({0, -1.4f, -15.5f});
    camGo->transform()->SetEulerAngles({defaults.CameraAngle, 0, 0});
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->SetFieldOfView(defaults.CameraFOV);
    if (auto sky = LoadMaterial("Materials/Background")) cam->SetBackgroundMaterial(sky);
    auto* framing = camGo->AddComponent<CameraController>();
    // A gain that settles a new level's framing in about a third of a second without overshoot.
    framing->Speed = 6.0f;
    framing->BottomPos = {0, -1.1f, 0};
    camGo->AddComponent<BackgroundActor>();

    // The plane finger positions are projected on: in front of the pieces' faces, seen by rays only.
    engine::GameObject* plane = engine::GameObject::Create("HitPlane");
    plane->SetLayer(engine::Layers::NameToLayer("HitPlane"));
    plane->transform()->SetPosition({0, 0, -0.1f});
    plane->AddComponent<engine::BoxCollider>()->SetSize({200, 200, 0.01f});
    const int planeLayer = engine::Layers::NameToLayer("HitPlane");
    for (int layer = 0; layer < engine::Layers::kCount; ++layer)
        engine::Physics::IgnoreLayerCollision(planeLayer, layer);
    // Scattered pieces overlap (each turns about its own pin through the others), so pieces,
    // snapped or not, never push one another.
    const int piece = engine::Layers::NameToLayer("Piece"), snapped = engine::Layers::NameToLayer("Snapped");
    engine::Physics::IgnoreLayerCollision(piece, piece);
    engine::Physics::IgnoreLayerCollision(piece, snapped);
    engine::Physics::IgnoreLayerCollision(snapped, snapped);

    engine::EventSystem::Get();  // touches on the screens route from the first frame
    if (addScreens) addScreens();

    // Last: its creation registers the screens and loads the configuration (which may put the
    // hand cursor beside the HUD).
    engine::GameObject::Create("GameIgniter")->AddComponent<GameIgniter>();
}

void BuildGameScene() {
    BuildGameSceneWithScreens({});
}

}  // namespace pinwood
