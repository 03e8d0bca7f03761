// The game scene headless: a small level baked from level data, played to a win through touches
// that go the whole input path (input state, input manager, player controller, physics).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/level_manager.h"
#include "game/piece_actor.h"
#include "game/player_controller.h"
#include "game_scene_fixture.h"

using namespace engine;
using namespace pinwood;

namespace {

using pinwood_test::GameSceneTest;
using pinwood_test::TouchBot;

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
    EXPECT_EQ(screens.hud->LevelStarts, 1);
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
    EXPECT_EQ(LevelEvents("1"), 1u) << "the win is reported once";
    EXPECT_EQ(screens.hud->FirstInputs, 1);
    EXPECT_EQ(GameManager::Instance()->_moveCount, bot.touches - 1) << "the first touch is not a move";
    EXPECT_EQ(PlayerController::Instance()->SelectedPiece, nullptr);
    for (const auto& ref : LevelManager::Instance()->Level->PieceTransforms) {
        EXPECT_TRUE(ref->IsSnapped);
        EXPECT_EQ(ref->gameObject()->Layer(), Layers::NameToLayer("Snapped"));
    }
    rt.RemoveInputSource(&bot);

    // The next level is read during the animation: gone from disk afterwards, it still loads.
    const int preloadFrames = int(LevelManager::kPreloadDelay * 60) + 2;
    rt.StepFrames(preloadFrames);
    ASSERT_TRUE(std::filesystem::remove(dir / "res" / "Levels" / "1.json"));
    rt.StepFrames(int(LevelManager::kHandOverDelay * 60) - 2 - preloadFrames);
    EXPECT_EQ(screens.levelEnd->Activations, 0) << "the hand-over waits 2.8 s";
    rt.StepFrames(4);
    EXPECT_EQ(screens.levelEnd->Activations, 1);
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
    EXPECT_EQ(LevelEvents("0"), 2u) << "each restart is reported as a fail";
}

// Level ids with no template: the nearest level there is is played (the lower on a tie), with one
// warning, and only the template played is read: a broken template far from the id stays unread.
TEST_F(GameSceneTest, AnIdWithNoTemplatePlaysTheNearestLevelAndReadsNoOtherTemplate) {
    WriteLevel(pinwood_test::TwoSquareLevel("80"));
    const std::filesystem::path broken = dir / "res" / "Levels" / "50.json";
    std::ofstream(broken) << "{ not json";
    Resources::Get().ClearCache();
    struct Row {
        int32_t stored, played;
        size_t warnings, errors;
    };
    const Row rows[] = {
        {1, 1, 0, 0},            // there is one: no warning
        {77, 80, 1, 0},          // nearest above; the broken level 50 is not read
        {-5, 0, 1, 0},           // below every id
        {2147483647, 80, 1, 0},  // far above: the distance does not overflow
        {56, 80, 1, 1},          // 50 is nearest but unreadable (its error): the next, 80
        {65, 80, 1, 1},          // 50 and 80 tie: the lower first, unreadable, then 80
    };
    PlayerData& player = *GameIgniter::Instance()->PlayerData;
    for (const Row& row : rows) {
        LogCapture log;
        player.Model.CurrentLevelId = row.stored;
        LevelManager::Instance()->LoadLevel();
        EXPECT_EQ(LevelManager::Instance()->CurrentLevelId, row.played) << "stored " << row.stored;
        EXPECT_EQ(player.Model.CurrentLevelId, row.played) << "the level played is stored";
        ASSERT_NE(LevelManager::Instance()->Level, nullptr);
        EXPECT_EQ(log.Count(LogChannel::Warning), row.warnings) << "stored " << row.stored;
        EXPECT_EQ(log.Count(LogChannel::Error), row.errors) << "stored " << row.stored;
    }
}

// After a win the next level's first frame shows it framed as it will rest, not the last level's
// framing easing over; the framing of a level is different (level 1 here is six times
// as wide as level 0).
TEST_F(GameSceneTest, ALevelsFirstFrameAfterAWinShowsItSettledFraming) {
    Json wide = pinwood_test::TwoSquareLevel("1");
    const auto scale = [](Json& v) {
        for (auto& x : v) x = x.get<float>() * 6.0f;
    };
    for (auto& piece : wide["Pieces"]) {
        for (auto& pt : piece["Polygon"]) scale(pt);
        scale(piece["Pin"]);
        for (const char* t : {"CorrectTransform", "StartTransform"}) {
            auto& pos = piece[t]["Position"];
            pos[0] = pos[0].get<float>() * 6.0f;
            pos[1] = pos[1].get<float>() * 6.0f;
        }
    }
    for (auto& pt : wide["Outline"][0]) scale(pt);
    WriteLevel(wide);
    Resources::Get().ClearCache();
    Camera* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    const Vec3 level0 = cam->transform()->Position();
    rt.StepFrames(120);
    EXPECT_LT((cam->transform()->Position() - level0).Length(), 1e-3f) << "the first level opened framed";

    LevelManager* lm = LevelManager::Instance();
    const int starts = screens.hud->LevelStarts;
    lm->WinGame();
    int frames = 0;
    while (screens.hud->LevelStarts == starts && frames < 60 * 10) {
        rt.StepFrame();
        ++frames;
    }
    ASSERT_EQ(lm->CurrentLevelId, 1) << "the next level did not load within " << frames << " frames";
    const Vec3 first = cam->transform()->Position();
    EXPECT_GT((first - level0).Length(), 0.5f) << "the wider level needs another framing";
    rt.StepFrames(120);
    const Vec3 settled = cam->transform()->Position();
    EXPECT_NEAR(first.x, settled.x, 1e-3f);
    EXPECT_NEAR(first.y, settled.y, 1e-3f);
    EXPECT_NEAR(first.z, settled.z, 1e-3f);
}

}  // namespace
