// The game scene headless: a small level baked from level data, played to a win through touches
// that go the whole input path (input state, input manager, player controller, physics).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/assets.h"
#include "game/camera_controller.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/game_scene.h"
#include "game/input_manager.h"
#include "game/level_bake.h"
#include "game/level_manager.h"
#include "game/piece_actor.h"
#include "game/placeholders.h"
#include "game/player_controller.h"

using namespace engine;
using namespace pinwood;
namespace fs = std::filesystem;

namespace {

fs::path TestDir(const std::string& name) {
    const char* base = std::getenv("PINWOOD_TEST_TMP");
    const auto dir = fs::path(base ? base : "/tmp") / "game_scene" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void WriteJson(const fs::path& root, const std::string& path, const Json& j) {
    const fs::path file = root / (path + ".json");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << j.dump(1);
}

Json Square(float cx, float cy, float half) {
    return Json::array({Json::array({cx - half, cy - half}), Json::array({cx + half, cy - half}),
                        Json::array({cx + half, cy + half}), Json::array({cx - half, cy + half})});
}

// Two unit squares well apart, each on a pin at its centre. Piece 1 depends on piece 0 and
// rides on it: piece 0 starts turned 90 degrees, which carries piece 1 round piece 0's pin, and
// piece 1 is turned a further 200 degrees about its own.
Json TwoSquareLevel(const std::string& name) {
    auto piece = [](int id, float cx, float startX, float startY, float startDeg, int dependsOn) {
        return Json{
            {"Id", id},
            {"Polygon", Square(cx, 0, 0.5f)},
            {"Pin", {cx, 0}},
            {"Z", -0.02},
            {"CorrectTransform", {{"Position", {cx, 0, -0.02}}, {"Rotation", {0, 0, 0}}}},
            {"StartTransform", {{"Position", {startX, startY, -0.02}}, {"Rotation", {0, 0, startDeg}}}},
            {"DependentPiece", dependsOn}};
    };
    return Json{
        {"Format", 1},
        {"LevelName", name},
        {"Thickness", 0.2},
        {"Outline", Json::array({Square(0, 0, 1.8f)})},
        {"Pieces", Json::array({piece(0, -1.2f, -1.2f, 0, 90, -1), piece(1, 1.2f, -1.2f, 2.4f, 290, 0)})},
        {"FixedParts", Json::array()},
        {"PieceColors", Json::array({{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}})},
        {"FinalSpriteSize", 3.6},
        {"FinalSpriteOffset", {0, 0}},
        {"FinalSpriteRotation", 0}};
}

Json Obj(const std::string& name, Json components, Json pos = Json::array({0, 0, 0}),
         Json children = Json::array()) {
    return Json{{"name", name},
                {"transform", {{"position", pos}, {"rotation", {0, 0, 0}}, {"scale", {1, 1, 1}}}},
                {"components", components},
                {"children", children}};
}
Json Comp(const std::string& type, Json fields = Json::object()) {
    return Json{{"type", type}, {"enabled", true}, {"fields", fields}};
}

void WriteContent(const fs::path& root) {
    const Json material{{"Shader", "Pinwood/Wood"}, {"Color", {1, 1, 1, 1}}};
    for (const char* m : {"Wood", "WoodSelected", "WoodSnapped", "FinalMesh", "Outline", "Pin", "Board",
                          "QuadMask", "Background", "BackgroundWood"})
        WriteJson(root, std::string("Materials/") + m, material);
    WriteJson(root, "Config/GameConfig",
              Json{{"ChestSkinIds", {5, 6}},
                   {"ProgressSkinIds", {1, 2, 3}},
                   {"WoodMaterial", "Materials/Wood"},
                   {"WoodSelectedMaterial", "Materials/WoodSelected"},
                   {"WoodSnappedMaterial", "Materials/WoodSnapped"},
                   {"FinalMeshMaterial", "Materials/FinalMesh"},
                   {"BackgroundWoodMaterial", "Materials/BackgroundWood"}});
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

class GameSceneTest : public ::testing::Test {
  protected:
    fs::path dir = TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Runtime rt{std::make_unique<ManualClock>(), [this] {
                   ApplicationInfo app;
                   app.dataDirectory = (dir / "data").string();
                   return app;
               }()};

    void SetUp() override {
        WriteContent(dir / "res");
        // Only this test's content: the build's generated levels must not shadow it.
        Resources::Get().ClearRoots();
        Resources::Get().AddRoot((dir / "res").string());
        DefineGameLayers();
        RegisterGameComponents();
        for (const char* id : {"0", "1"}) {
            std::string why;
            const Json t = BakeLevelTemplate(TwoSquareLevel(id), &why);
            ASSERT_FALSE(t.is_null()) << why;
            WriteJson(dir / "res", std::string("Levels/") + id, t);
        }
        Resources::Get().ClearCache();
        rt.RegisterScene(0, {"Game", BuildGameScene});
        rt.LoadScene(0);
        rt.StepFrames(2);
    }
};

// Plays like a person: press on a piece away from its pin, move the finger round the pin toward
// the solved angle a little ahead of the piece, and lift once the piece has snapped.
class TouchBot final : public InputSource {
  public:
    int touches = 0;
    void Pump(InputState& input, int64_t) override {
        LevelManager* lm = LevelManager::Instance();
        Camera* cam = Camera::Main();
        if (!lm || !lm->Level || !cam) return;
        if (PieceActor* p = held.Get()) {
            if (p->IsSnapped || ++heldFrames > 600) {
                input.TouchUp(0, finger);
                held = nullptr;
                return;
            }
            const Vec3 pin = p->transform()->Position();
            const float current = p->transform()->EulerAngles().z;
            const float delta = Mathf::DeltaAngle(current, p->CorrectTransform.Rotation.z);
            const float ahead = current + std::clamp(delta, -25.0f, 25.0f);
            const Vec3 target = pin + Quat::Euler(0, 0, ahead) * grabLocal;
            finger = Screen(cam, target);
            input.TouchMove(0, finger);
            return;
        }
        for (const auto& ref : lm->Level->PieceTransforms) {
            PieceActor* p = ref.Get();
            if (!p || p->IsSnapped || (p->DependentPiece && !p->DependentPiece->IsSnapped)) continue;
            grabLocal = {0.4f, 0.0f, 0};  // inside the unit square, away from its pin
            const Vec3 world = p->transform()->Position() + p->transform()->Rotation() * grabLocal;
            finger = Screen(cam, world);
            input.TouchDown(0, finger);
            held = p;
            heldFrames = 0;
            ++touches;
            return;
        }
    }

  private:
    static Vec2 Screen(Camera* cam, Vec3 world) {
        const Vec3 s = cam->WorldToScreenPoint({world.x, world.y, -0.1f});
        return {s.x, s.y};
    }
    Ref<PieceActor> held;
    Vec3 grabLocal;
    Vec2 finger;
    int heldFrames = 0;
};

TEST_F(GameSceneTest, StartUpCreatesTheSixManagersInOrderAndLoadsTheFirstLevel) {
    std::vector<std::string> names;
    for (GameObject* go : rt.Objects())
        if (go)
            for (const char* n : GameIgniter::kManagerNames)
                if (go->Name() == n) names.push_back(n);
    EXPECT_EQ(names, std::vector<std::string>(std::begin(GameIgniter::kManagerNames),
                                              std::end(GameIgniter::kManagerNames)));
    ASSERT_NE(LevelManager::Instance()->Level, nullptr);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevelId, 0);
    EXPECT_EQ(GameIgniter::Instance()->PlayerData->Model.CurrentLevelId, 0)
        << "the level in progress is stored";
    EXPECT_EQ(LevelManager::Instance()->Level->PieceTransforms.size(), 2u);
    EXPECT_EQ(UIIngame::Instance().LevelStarts, 1);
}

TEST_F(GameSceneTest, ScriptedTouchesPlayTheLevelToAWinAndTheNextLevelLoads) {
    TouchBot bot;
    rt.AddInputSource(&bot);
    PlayerData& player = *GameIgniter::Instance()->PlayerData;
    int frames = 0;
    while (player.Model.LevelsPassed == 0 && frames < 60 * 60) {
        rt.StepFrame();
        ++frames;
    }
    ASSERT_EQ(player.Model.LevelsPassed, 1)
        << "no win after " << frames << " frames, " << bot.touches << " touches";
    EXPECT_GE(bot.touches, 2) << "each piece took a drag";
    EXPECT_EQ(player.Model.CurrentLevelId, -1) << "a win clears the level in progress";
    EXPECT_EQ(AnalyticManager::Instance()->Wins, 1);
    EXPECT_EQ(UIIngame::Instance().FirstInputs, 1);
    EXPECT_EQ(GameManager::Instance()->_moveCount, bot.touches - 1) << "the first touch is not a move";
    EXPECT_EQ(PlayerController::Instance()->SelectedPiece, nullptr);
    for (const auto& ref : LevelManager::Instance()->Level->PieceTransforms) {
        EXPECT_TRUE(ref->IsSnapped);
        EXPECT_EQ(ref->gameObject()->Layer(), Layers::NameToLayer("Snapped"));
    }
    rt.RemoveInputSource(&bot);

    rt.StepFrames(int(LevelManager::kHandOverDelay * 60) - 2);
    EXPECT_EQ(UIGameEnd::Instance().Activations, 0) << "the hand-over waits 2.8 s";
    rt.StepFrames(4);
    EXPECT_EQ(UIGameEnd::Instance().Activations, 1);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevelId, 1) << "the next level of the order is loaded";
    EXPECT_EQ(player.Model.CurrentLevelId, 1);
}

TEST_F(GameSceneTest, RaysIgnoreSnappedPiecesAndATouchOnNothingSelectsNothing) {
    LevelManager* lm = LevelManager::Instance();
    PlayerController* pc = PlayerController::Instance();
    PieceActor* first = lm->Level->PieceTransforms[0].Get();
    Camera* cam = Camera::Main();
    const Vec3 s = cam->WorldToScreenPoint(first->transform()->Position() + Vec3{0.1f, 0.1f, 0});

    pc->OnTouchDown({s.x, s.y});
    EXPECT_EQ(pc->SelectedPiece, first);
    EXPECT_TRUE(pc->Mover->gameObject()->ActiveSelf()) << "attached through the hit plane";
    pc->OnTouchUp({s.x, s.y});
    EXPECT_EQ(pc->SelectedPiece, nullptr);
    EXPECT_FALSE(pc->Mover->gameObject()->ActiveSelf());

    lm->WinGame();
    rt.StepFrame();
    EXPECT_TRUE(first->IsSnapped);
    pc->OnTouchDown({s.x, s.y});
    EXPECT_EQ(pc->SelectedPiece, nullptr) << "a snapped piece can't be grabbed";
    pc->OnTouchDown({2, 2});
    EXPECT_EQ(pc->SelectedPiece, nullptr);
}

TEST_F(GameSceneTest, RestartResumesTheSameLevelAndCountsRestarts) {
    GameManager* gm = GameManager::Instance();
    gm->RestartGame();
    gm->RestartGame();
    EXPECT_EQ(gm->RestartCount, 2);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevelId, 0);
    EXPECT_EQ(AnalyticManager::Instance()->Losses, 2);
}

TEST_F(GameSceneTest, AMissingTemplatePlaysAnExistingLevelAndStoresItsId) {
    GameIgniter::Instance()->PlayerData->Model.CurrentLevelId = 77;
    LevelManager::Instance()->LoadLevel();
    const int id = LevelManager::Instance()->CurrentLevelId;
    EXPECT_TRUE(id == 0 || id == 1) << id;
    EXPECT_EQ(GameIgniter::Instance()->PlayerData->Model.CurrentLevelId, id);
    EXPECT_NE(LevelManager::Instance()->Level, nullptr);
}

}  // namespace
