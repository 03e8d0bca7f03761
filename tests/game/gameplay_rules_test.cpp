// Gameplay rules that need no level: the snap test, level order, the chest hand-over, the
// interstitial rule, touch rules, haptic switches, camera framing limits and collider paths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/runtime.h"
#include "game/camera_controller.h"
#include "game/collider_creator.h"
#include "game/components.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/haptic.h"
#include "game/input_manager.h"
#include "game/json_values.h"
#include "game/level_manager.h"
#include "game/math_helpers.h"
#include "game/mesh_description.h"
#include "game/piece_actor.h"
#include "game/random.h"
#include "game/transform_model.h"
#include "interstitial_requests.h"
#include "platform/desktop_haptics.h"
#include "recording_screens.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_dir.h"

using namespace engine;
using namespace pinwood;

namespace {

// Both limits are strict: an offset of exactly 0.25 or an error of exactly 10 degrees doesn't
// snap, while 0.24 with 9.9 degrees does. Angles are compared the short way round, so 359 against
// 1 is 2 degrees apart and snaps, and 1 against 349 is 12 and doesn't.
TEST(SnapRuleTest, StrictTolerancesAndTheShortWayRound) {
    struct Case {
        float dx, correctZ, currentZ;
        bool snaps;
    } cases[] = {
        {0.24f, 0, 9.9f, true}, {0.25f, 0, 0, false}, {0, 0, 10, false},
        {0, 359, 1, true},      {0, 1, 349, false},   {0.1f, 180, 171, true},
    };
    TransformModel correct{{1, 2, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        correct.Rotation.z = c.correctZ;
        // The tested position has z 5 and the correct one z 0, yet snaps are expected, so depth
        // must not count toward the offset.
        EXPECT_EQ(PieceActor::IsWithinTolerance({1 + c.dx, 2, 5}, c.currentZ, correct, 0.25f, 10), c.snaps)
            << c.dx << " " << c.correctZ << " " << c.currentZ;
    }
    EXPECT_FLOAT_EQ(PieceActor::AngleError(359, 1), 2);
    // No expectation sits between the two counter readings, because gtest itself could allocate.
    // correct still holds the last case's 180 degrees, so angles 171 to 189 snap, and the sum
    // checked below shows that the loop reached the accepting path too.
    const long long before = pinwood_test::Allocations();
    int snaps = 0;
    for (int i = 0; i < 1000; ++i)
        snaps += PieceActor::IsWithinTolerance({1, 2, 0}, float(i), correct, 0.25f, 10);
    EXPECT_EQ(pinwood_test::Allocations(), before) << "the per-frame snap test allocates nothing";
    EXPECT_GT(snaps, 0);
}

// The caller owns the shuffled flag, and it is what limits the reshuffle to one per run. Passing
// 24 levels leaves the default order alone, and the 25th win triggers the shuffle.
TEST(LevelOrderTest, ReshufflesOnceWithoutLevelZeroWhenTheOrderIsExhausted) {
    GameConfig config;
    bool shuffled = false;
    LevelManager::ReshuffleIfExhausted(config, 24, shuffled);
    EXPECT_FALSE(shuffled) << "24 passed of 25: the first pass goes on";
    EXPECT_EQ(config.Model.LevelOrder, GameConfigModel::DefaultLevelOrder());
    LevelManager::ReshuffleIfExhausted(config, 25, shuffled);
    EXPECT_TRUE(shuffled);
    // Sorting a copy checks which levels are present without depending on the random order: 1 to
    // 24 once each, with level 0 gone.
    auto sorted = config.Model.LevelOrder;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> expected(24);
    for (int i = 0; i < 24; ++i) expected[size_t(i)] = i + 1;
    EXPECT_EQ(sorted, expected);
    const auto once = config.Model.LevelOrder;
    LevelManager::ReshuffleIfExhausted(config, 26, shuffled);
    EXPECT_EQ(config.Model.LevelOrder, once) << "once per run";

    // Dropping level 0 from this order would leave nothing to play, so it has to stay as it is. A
    // new flag is needed because the first one is already true.
    GameConfig onlyZero;
    onlyZero.Model.LevelOrder = {0};
    bool s2 = false;
    LevelManager::ReshuffleIfExhausted(onlyZero, 5, s2);
    EXPECT_EQ(onlyZero.Model.LevelOrder, std::vector<int32_t>{0}) << "never left empty";
}

// Chests fall seven wins apart starting at the tenth, so 3 wins gives none although it fits the
// same spacing. Skin 5 is claimed but 6 is not, which leaves something for a chest to hold.
TEST(ChestChoiceTest, ChestAfterTheWinsThatReachTheChestGapOfEachSevenLevelGap) {
    GameConfig config;
    PlayerData player;
    config.SetPlayerData(&player);
    config.ChestSkinIds = {5, 6};
    player.Model.ClaimedThemeIds = {0, 5};
    for (int passed = 1; passed <= 31; ++passed) {
        player.Model.LevelsPassed = passed;
        const bool chest = passed == 10 || passed == 17 || passed == 24 || passed == 31;
        EXPECT_EQ(LevelManager::ShouldOpenChest(config, player), chest) << passed;
    }
    // Ten wins opened a chest in the loop above, so the refusal here can come only from the
    // claimed skins.
    player.Model.ClaimedThemeIds = {0, 5, 6};
    player.Model.LevelsPassed = 10;
    EXPECT_FALSE(LevelManager::ShouldOpenChest(config, player)) << "every chest material claimed";
}

// The data folder is named after the test, so player data saved by one test can't be loaded by
// another.
ApplicationInfo TestApp(const char* name) {
    ApplicationInfo app;
    app.dataDirectory = pinwood_test::FreshDir("game_rules", name).string();
    return app;
}

// The igniter and its managers, with no content: no level loads, the rules still hold.
class ManagersTest : public ::testing::Test {
  protected:
    // Declared first, so it is built before the other members and destroyed after them. gtest has
    // already set the current test when it constructs the fixture, so its name can be read here.
    Runtime rt{std::make_unique<ManualClock>(),
               TestApp(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    pinwood_test::RecordingScreens screens;
    GameIgniter* igniter = nullptr;
    DefaultInputManager* input = nullptr;
    GameManager* game = nullptr;
    ScriptedInput script;
    void SetUp() override {
        RegisterGameComponents();
        screens = pinwood_test::AddRecordingScreens();  // gathered by the igniter
        igniter = GameObject::Create("GameIgniter")->AddComponent<GameIgniter>();
        input = dynamic_cast<DefaultInputManager*>(InputManager::Instance());
        game = GameManager::Instance();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(input && game);
        rt.AddInputSource(&script);
    }
    // The hook is static and would outlive the test. gtest runs TearDown even after a fatal
    // failure in the body, so it is cleared in that case too.
    void TearDown() override { InputManager::PointerOverUi = nullptr; }
};

// The wins must exceed the wait, not just reach it: with a wait of 2, two wins ask for nothing and
// three ask once. Requests are cleared each round, so the count belongs to that one Clear call.
TEST_F(ManagersTest, InterstitialRuleWithWaitTwoLevels) {
    igniter->Config->Model.WaitXLevelsForInter = 2;
    pinwood_test::InterstitialRequests requests;
    for (int passed = 0; passed <= 5; ++passed) {
        requests.Clear();
        igniter->PlayerData->Model.LevelsPassed = passed;
        game->Clear();
        EXPECT_EQ(requests.Count(), passed >= 3 ? 1 : 0) << passed;
    }
    // LevelsPassed is still 5, which asked for an ad a moment ago, so AdMode alone makes the
    // difference.
    igniter->Config->Model.AdMode = 1;
    requests.Clear();
    game->Clear();
    EXPECT_EQ(requests.Count(), 0) << "AdMode other than 0 never asks";
}

TEST_F(ManagersTest, TouchRulesFirstTouchMovesUiAndCancel) {
    int downs = 0, moves = 0, ups = 0;
    input->InputDownEvent.Add([&](Vec2) { ++downs; });
    input->InputEvent.Add([&](Vec2) { ++moves; });
    input->InputUpEvent.Add([&](Vec2) { ++ups; });
    // Script frames count on through the whole test: these eight steps cover frames 0 to 7, so the
    // next script starts at 8 and the last at 12.
    script.At(0).Down(0, {10, 10}).At(1).Move(0, {20, 20}).At(2).Up(0, {20, 20});
    script.At(4).Down(0, {10, 10}).At(6).Up(0, {10, 10});
    rt.StepFrames(8);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
    EXPECT_TRUE(game->IsGameStarted);
    EXPECT_EQ(game->_moveCount, 1) << "the first touch starts the level, the second is a move";
    EXPECT_EQ(screens.hud->FirstInputs, 1);

    InputManager::PointerOverUi = [](int) { return true; };
    downs = moves = ups = 0;
    script.At(8).Down(0, {5, 5}).At(9).Move(0, {300, 300}).At(10).Up(0, {300, 300});
    rt.StepFrames(4);
    EXPECT_EQ(downs + moves + ups, 0) << "a touch that starts over UI raises nothing";

    InputManager::PointerOverUi = nullptr;
    // The counters are not reset here; they are still zero from the check above. Without the last
    // touch-down, a manager that went on waiting for the cancelled finger to lift would go
    // unnoticed.
    script.At(12).Down(0, {5, 5}).At(13).Cancel(0).At(15).Down(0, {6, 6});
    rt.StepFrames(5);
    EXPECT_GE(moves, 1) << "a cancelled touch is a move";
    EXPECT_EQ(ups, 0) << "and no up";
    EXPECT_EQ(downs, 2) << "the next touch-down is accepted";
}

TEST_F(ManagersTest, HapticSwitchesAndTheWinsRecord) {
    auto haptics = std::make_unique<platform::DesktopHaptics>();
    // The raw pointer is taken before the move empties haptics, and is used only while that object
    // stays installed.
    platform::DesktopHaptics* h = haptics.get();
    platform::InstallHaptics(std::move(haptics));
    struct Case {
        bool disabled, android;
        size_t requests;
    } cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        h->ClearRequests();
        igniter->PlayerData->Model.VibrationDisabled = c.disabled;
        igniter->Config->Model.AndroidVibrationEnabled = c.android;
        HapticRequest(HapticType::LightImpact);
        // This must be fatal, since the lines below index the first request.
        ASSERT_EQ(h->Requests().size(), c.requests);
        if (c.requests) {
            EXPECT_EQ(h->Requests()[0].milliseconds, 20);
            EXPECT_EQ(h->Requests()[0].amplitude, 40);
        }
    }
    // The last case left Android vibration off, which would silence the win haptic.
    igniter->PlayerData->Model.VibrationDisabled = false;
    igniter->Config->Model.AndroidVibrationEnabled = true;
    h->ClearRequests();
    // The level id and restart count start away from their reset values, so the checks below prove
    // that GameWon changed them.
    igniter->PlayerData->Model.CurrentLevelId = 7;
    game->RestartCount = 3;
    game->GameWon();
    EXPECT_EQ(igniter->PlayerData->Model.LevelsPassed, 1);
    EXPECT_EQ(igniter->PlayerData->Model.CurrentLevelId, -1);
    EXPECT_EQ(game->RestartCount, 0);
    EXPECT_EQ(h->Requests().size(), 1u) << "a medium-impact haptic at a win";
    platform::InstallHaptics(nullptr);
}

// The narrower the screen, the larger the multiplier.
TEST(CameraFramingTest, XMultiByAspectAndStepLimits) {
    EXPECT_EQ(CameraController::XMultiFor(0.6f), 5);
    EXPECT_EQ(CameraController::XMultiFor(9.0f / 16.0f), 7);
    EXPECT_EQ(CameraController::XMultiFor(0.5f), 9.5f);

    Runtime rt(std::make_unique<ManualClock>());
    GameObject* go = GameObject::Create("Main Camera");
    go->AddComponent<Camera>();
    go->transform()->SetPosition({30, -20, -3});
    auto* cc = go->AddComponent<CameraController>();
    // A distant start and a high speed push each step toward its cap. The small slack on the
    // length allows for float rounding.
    cc->Speed = 50;
    for (int i = 0; i < 30; ++i) {
        const Vec3 before = go->transform()->Position();
        cc->Frame({0, 0, 0}, 45);
        const Vec3 after = go->transform()->Position();
        EXPECT_LE((after - before).Length(), CameraController::kMaxStep + 1e-4f);
        EXPECT_LE(after.z, CameraController::kMaxZ);
    }
}

TEST(ColliderCreatorTest, SquareGivesOnePathRingGivesTwo) {
    // A square of two triangles.
    const std::vector<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The diagonal 0-2 belongs to both triangles and so is interior; the four edges used once form
    // the single path.
    auto paths = ColliderCreator::BoundaryPaths(square, {0, 1, 2, 0, 2, 3});
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 4u);

    // A square ring: outer 0..3, inner 4..7, eight triangles between them.
    const std::vector<Vec3> ring{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0},
                                 {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    // Each side of the ring is two triangles. The spokes such as 1-5 and diagonals such as 0-5 are
    // shared, leaving four outer and four inner edges, which must not be joined into one path.
    const std::vector<uint32_t> tris{0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    paths = ColliderCreator::BoundaryPaths(ring, tris);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].size(), 4u);
    EXPECT_EQ(paths[1].size(), 4u);
}

// Fractions are cut off, so 7.9 reads as 7, and a missing field gives the default. 4294967296 is 2
// to the 32nd and would wrap to 0 in a plain 32-bit conversion, so it must throw instead.
TEST(TemplateFieldsTest, IntegersBeyondAnIntAreRefusedAndCylindersKeepToTheirLimit) {
    const struct {
        const char* fields;
        int read;  // -1: refused
    } cases[] = {
        {R"({"Id": 7})", 7},
        {R"({"Id": 7.9})", 7},
        {R"({})", 0},
        {R"({"Id": 1e99})", -1},
        {R"({"Id": -3e9})", -1},
        {R"({"Id": 4294967296})", -1},
        {R"({"Id": 2147483647})", INT_MAX},
    };
    for (const auto& c : cases) {
        const engine::Json fields = engine::Json::parse(c.fields);
        if (c.read < 0)
            EXPECT_THROW(IntField(fields, "Id", 0), std::out_of_range) << c.fields;
        else
            EXPECT_EQ(IntField(fields, "Id", 0), c.read) << c.fields;
    }
    // Equal vertex counts show that the segment number is clamped, not refused, which keeps a bad
    // template from demanding a billion segments.
    const auto wide = BuildMesh(engine::Json::parse(R"({"primitive": "Cylinder", "segments": 1000000000})"));
    ASSERT_NE(wide, nullptr);
    const auto widest = BuildMesh(engine::Json::parse(R"({"primitive": "Cylinder", "segments": )" +
                                                      std::to_string(kMaxCylinderSegments) + "}"));
    EXPECT_EQ(wide->Vertices().size(), widest->Vertices().size()) << "a huge count is built at the limit";
}

TEST(UtilityTest, ShuffleAndPickEdgeCasesAndHelpers) {
    std::vector<int> none, one{7};
    Utility::Shuffle(none);
    Utility::Shuffle(one);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(one, std::vector<int>{7});
    // An empty list gives the type's zero value: 0 for int, null for a pointer.
    EXPECT_EQ(Utility::GetRandom(none), 0);
    EXPECT_EQ(Utility::GetRandom(std::vector<Object*>{}), nullptr);
    EXPECT_EQ(Utility::RandomSeed(0xFFFFFFFFu, 5), 0xFFFFFFFFu * 31u + 5u) << "wraps as 32-bit";
    // Ties go to the even multiple, so 2.5 gives 2 but 3.5 gives 4. With a step of 2.5, 7.4 is
    // 2.96 steps, which rounds to 3 and gives 7.5.
    EXPECT_FLOAT_EQ(Utility::RoundToN(2.5f, 1), 2);
    EXPECT_FLOAT_EQ(Utility::RoundToN(3.5f, 1), 4);
    EXPECT_FLOAT_EQ(Utility::RoundToN(7.4f, 2.5f), 7.5f);
}

}  // namespace
