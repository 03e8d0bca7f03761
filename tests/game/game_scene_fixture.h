#pragma once
// The game scene headless, for scene tests: its own small content (materials, prefabs, a
// two-square level baked from level data), the scene built and started on a manual clock, and a
// bot that plays through real touches (input state, input manager, player controller, physics).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "analytics_recorder.h"
#include "engine/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/board_actor.h"
#include "game/components.h"
#include "game/game_igniter.h"
#include "game/game_layers.h"
#include "game/game_scene.h"
#include "game/level_manager.h"
#include "game/mover_actor.h"
#include "game/piece_actor.h"
#include "game/pin_actor.h"
#include "game/ui_context.h"
#include "recording_screens.h"
#include "tests/support/test_dir.h"
#include "tools/levelbake/level_bake.h"

namespace pinwood_test {

namespace fs = std::filesystem;
using engine::Json;

/// A fresh folder for one test, under the build's test folder when the test runner names one.
inline fs::path SceneTestDir(const std::string& name) {
    return FreshDir("game_scene", name);
}

inline void WriteJson(const fs::path& root, const std::string& path, const Json& j) {
    const fs::path file = root / (path + ".json");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << j.dump(1);
}

inline Json Square(float cx, float cy, float half) {
    return Json::array({Json::array({cx - half, cy - half}), Json::array({cx + half, cy - half}),
                        Json::array({cx + half, cy + half}), Json::array({cx - half, cy + half})});
}

/// Two unit squares well apart (centres x = -1.2 and 1.2), each on a pin at its centre. The piece
/// `riding` (0 or 1) depends on the other and rides on it: the other starts turned 90 degrees,
/// which carries the riding piece round the other's pin, and the riding piece is turned a further
/// 200 degrees about its own.
inline Json TwoSquareLevel(const std::string& name, int riding = 1) {
    riding = riding == 0 ? 0 : 1;
    const float cx[2] = {-1.2f, 1.2f};
    const int parent = 1 - riding;
    auto piece = [&](int id) {
        const bool rides = id == riding;
        // The parent turned 90 degrees about its pin carries (dx, 0) to (0, dx).
        const float startX = cx[parent], startY = rides ? cx[id] - cx[parent] : 0.0f;
        return Json{{"Id", id},
                    {"Polygon", Square(cx[id], 0, 0.5f)},
                    {"Pin", {cx[id], 0}},
                    {"Z", -0.02},
                    {"CorrectTransform", {{"Position", {cx[id], 0, -0.02}}, {"Rotation", {0, 0, 0}}}},
                    {"StartTransform",
                     {{"Position", {rides ? startX : cx[id], startY, -0.02}},
                      {"Rotation", {0, 0, rides ? 290 : 90}}}},
                    {"DependentPiece", rides ? parent : -1}};
    };
    return Json{{"Format", 1},
                {"LevelName", name},
                {"Thickness", 0.2},
                {"Outline", Json::array({Square(0, 0, 1.8f)})},
                {"Pieces", Json::array({piece(0), piece(1)})},
                {"FixedParts", Json::array()},
                {"PieceColors", Json::array({{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}})},
                {"FinalSpriteSize", 3.6},
                {"FinalSpriteOffset", {0, 0}},
                {"FinalSpriteRotation", 0}};
}

inline Json Obj(const std::string& name, Json components, Json pos = Json::array({0, 0, 0}),
                Json children = Json::array()) {
    return Json{{"name", name},
                {"transform", {{"position", pos}, {"rotation", {0, 0, 0}}, {"scale", {1, 1, 1}}}},
                {"components", components},
                {"children", children}};
}
inline Json Comp(const std::string& type, Json fields = Json::object()) {
    return Json{{"type", type}, {"enabled", true}, {"fields", fields}};
}

/// Materials, the configuration's authored half and the prefabs the game scene loads.
inline void WriteContent(const fs::path& root) {
    const Json material{{"Shader", "Pinwood/Wood"}, {"Color", {1, 1, 1, 1}}};
    for (const char* m : {"Wood", "WoodSelected", "WoodSnapped", "FinalMesh", "Outline", "Pin", "Board",
                          "QuadMask", "Background", "BackgroundWood"})
        WriteJson(root, std::string("Materials/") + m, material);
    WriteJson(root, "Config/GameConfig",
              Json{{"ChestSkinIds", {5, 6}},
                   {"ProgressSkinIds", {1, 2, 3}},
                   {"ColorThemes", {"ColorThemes/0"}},
                   {"SecondColorThemes", {"ColorThemes/0"}},
                   {"WoodMaterial", "Materials/Wood"},
                   {"WoodSelectedMaterial", "Materials/WoodSelected"},
                   {"WoodSnappedMaterial", "Materials/WoodSnapped"},
                   {"FinalMeshMaterial", "Materials/FinalMesh"},
                   {"PinMaterial", "Materials/Pin"},
                   {"BackgroundMaterial", "Materials/Background"},
                   {"BoardMaterial", "Materials/Board"},
                   {"OutlineMaterial", "Materials/Outline"},
                   {"BackgroundWoodMaterial", "Materials/BackgroundWood"},
                   {"HandActor", "Prefabs/HandActor"}});
    // One colour theme, piece material 0 and wallpaper 0, on a 2 x 2 texture.
    const Json grey = Json::array({0.8, 0.8, 0.8, 1});
    WriteJson(root, "ColorThemes/0",
              Json{{"BackgroundTop", grey},
                   {"BackgroundBottom", grey},
                   {"Pin", grey},
                   {"Board", grey},
                   {"Outline", grey}});
    {
        const fs::path png = root / "PieceTextures" / "0.png";
        fs::create_directories(png.parent_path());
        engine::Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 200))->WritePng(png.string());
    }
    Json unlockable{{"Id", 0}, {"Tex", "PieceTextures/0"}, {"Tile", {1, 1}}};
    for (const char* key :
         {"BaseColor", "BaseHighlightColor", "BaseShadowColor", "SelectedColor", "SelectedHighlightColor",
          "SelectedShadowColor", "SnappedColor", "SnappedHighlightColor", "SnappedShadowColor"})
        unlockable[key] = grey;
    WriteJson(root, "UnlockableThemes/0", unlockable);
    WriteJson(root, "UnlockableBackgrounds/0", unlockable);
    WriteJson(root, "Prefabs/HandActor", Obj("HandActor", Json::array()));
    const Json cylinder{{"primitive", "Cylinder"}, {"radius", 0.09}, {"height", 0.12}, {"segments", 12}};
    WriteJson(root, "Prefabs/Pin",
              Obj("Pin",
                  {Comp("RigidBody", {{"mass", 0.05}, {"isKinematic", true}}),
                   Comp("MeshRenderer", {{"mesh", cylinder}, {"material", "Materials/Pin"}}),
                   Comp("PinActor", {{"LaunchParticle", "Burst"}})},
                  {0, 0, -0.16}, Json::array({Obj("Burst", {Comp("ParticleSystem", {{"burstCount", 4}})})})));
    WriteJson(
        root, "Prefabs/MoverActor",
        Obj("MoverActor",
            {Comp("RigidBody", {{"mass", 1.0}, {"useGravity", false}, {"drag", 12.0}, {"constraints", 120}}),
             Comp("HingeJoint", {{"axis", {0, 0, 1}}}), Comp("MoverActor")}));
    WriteJson(root, "Prefabs/QuadMask",
              Obj("QuadMask",
                  {Comp("MeshRenderer", {{"mesh", {{"primitive", "Quad"}, {"size", {16, 16}}}},
                                         {"material", "Materials/QuadMask"}})},
                  {-16, 16, 0}));
    WriteJson(root, "Prefabs/BoardActor",
              Obj("BoardActor",
                  {Comp("MeshRenderer", {{"mesh", {{"primitive", "Quad"}}}, {"material", "Materials/Board"}}),
                   Comp("BoardActor", {{"xMultiplier", 2.3}, {"yOffset", 0}})},
                  {0, 0, 0.35}));
    WriteJson(root, "Prefabs/LevelSprite",
              Obj("LevelSprite", {Comp("MeshRenderer", {{"mesh", {{"primitive", "Quad"}}},
                                                        {"material", "Materials/FinalMesh"}})}));
}

/// The game scene started on levels "0" and "1" (both TwoSquareLevel); level 0 is loaded. What
/// the game reports to analytics from then on is in `analytics`.
class GameSceneTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordedEvents> analytics;
    /// What the gameplay handed the HUD, the level end and the chest.
    RecordingScreens screens;
    fs::path dir = SceneTestDir([] {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "/" + info->name();
    }());
    engine::Runtime rt{std::make_unique<engine::ManualClock>(), [this] {
                           engine::ApplicationInfo app;
                           app.dataDirectory = (dir / "data").string();
                           return app;
                       }()};

    void SetUp() override {
        WriteContent(dir / "res");
        // Only this test's content: the build's generated levels must not shadow it.
        engine::Resources::Get().ClearRoots();
        engine::Resources::Get().AddRoot((dir / "res").string());
        pinwood::DefineGameLayers();
        pinwood::RegisterGameComponents();
        for (const char* id : {"0", "1"}) WriteLevel(TwoSquareLevel(id));
        engine::Resources::Get().ClearCache();
        rt.RegisterScene(0, {"Game", [this] {
                                 pinwood::BuildGameScene();
                                 screens = AddRecordingScreens();
                                 pinwood::UIContext::UpdateElements();
                             }});
        rt.LoadScene(0);
        rt.StepFrames(2);
        analytics = RecordAnalytics();
    }

    /// The recorded level events with this status ("0" fail, "1" success).
    size_t LevelEvents(const std::string& status) const {
        size_t n = 0;
        for (const auto* e : OfType(*analytics, "level_event")) n += DataOf(*e, "status") == status;
        return n;
    }

    /// Bake level data into the template "Levels/{LevelName}".
    void WriteLevel(const Json& levelData) {
        std::string why;
        const Json t = pinwood::BakeLevelTemplate(levelData, &why);
        ASSERT_FALSE(t.is_null()) << why;
        WriteJson(dir / "res", "Levels/" + levelData.value("LevelName", std::string()), t);
        engine::Resources::Get().ClearCache();
    }

    /// Bake a level and make it the one being played (as a resumed level in progress).
    void PlayLevel(const Json& levelData) {
        WriteLevel(levelData);
        pinwood::GameIgniter::Instance()->PlayerData->Model.CurrentLevelId =
            std::stoi(levelData.value("LevelName", std::string("0")));
        pinwood::LevelManager::Instance()->LoadLevel();
        rt.StepFrame();  // pins are made on the pieces' first frame
    }
};

/// Plays like a person: press on a piece away from its pin, move the finger round the pin toward
/// the solved angle a little ahead of the piece, and lift once the piece has snapped. With
/// `holdAfterSnap` the finger stays down that many frames after the snap, still moving on round
/// the pin, before it lifts.
class TouchBot final : public engine::InputSource {
  public:
    int touches = 0;
    int holdAfterSnap = 0;

    void Pump(engine::InputState& input, int64_t) override {
        using engine::Quat;
        using engine::Vec3;
        pinwood::LevelManager* lm = pinwood::LevelManager::Instance();
        engine::Camera* cam = engine::Camera::Main();
        if (!lm || !lm->Level || !cam) return;
        if (pinwood::PieceActor* p = held.Get()) {
            if ((p->IsSnapped && afterSnap++ >= holdAfterSnap) || ++heldFrames > 600) {
                input.TouchUp(0, finger);
                held = nullptr;
                return;
            }
            const Vec3 pin = p->transform()->Position();
            const float current = p->transform()->EulerAngles().z;
            const float delta = engine::Mathf::DeltaAngle(current, p->CorrectTransform.Rotation.z);
            // Once snapped the finger goes on round the pin, as a hand that hasn't noticed.
            const float ahead = p->IsSnapped ? current + 30.0f * float(afterSnap)
                                             : current + std::clamp(delta, -25.0f, 25.0f);
            finger = Screen(cam, pin + Quat::Euler(0, 0, ahead) * grabLocal);
            input.TouchMove(0, finger);
            return;
        }
        for (const auto& ref : lm->Level->PieceTransforms) {
            pinwood::PieceActor* p = ref.Get();
            if (!p || p->IsSnapped || (p->DependentPiece && !p->DependentPiece->IsSnapped)) continue;
            grabLocal = {0.4f, 0.0f, 0};  // inside the unit square, away from its pin
            const Vec3 world = p->transform()->Position() + p->transform()->Rotation() * grabLocal;
            finger = Screen(cam, world);
            input.TouchDown(0, finger);
            held = p;
            heldFrames = 0;
            afterSnap = 0;
            ++touches;
            return;
        }
    }

  private:
    static engine::Vec2 Screen(engine::Camera* cam, engine::Vec3 world) {
        const engine::Vec3 s = cam->WorldToScreenPoint({world.x, world.y, -0.1f});
        return {s.x, s.y};
    }
    engine::Ref<pinwood::PieceActor> held;
    engine::Vec3 grabLocal;
    engine::Vec2 finger;
    int heldFrames = 0;
    int afterSnap = 0;
};

}  // namespace pinwood_test
