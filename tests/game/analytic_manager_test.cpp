// The game's analytics: level results and economy actions, as the SDK's analytics facade hands
// them to its transport (a recording one here), with the values the game holds at the moment.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analytics_recorder.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/analytic_manager.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/level_manager.h"
#include "game_scene_fixture.h"
#include "sdk/core/text.h"

using namespace pinwood;
using pinwood_test::DataOf;
using pinwood_test::OfType;
using Params = std::vector<std::pair<std::string, std::string>>;

namespace {

class AnalyticManagerTest : public pinwood_test::GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // A second material, so the reported one is not the default 0.
        pinwood_test::Json theme;
        std::ifstream(dir / "res" / "UnlockableThemes" / "0.json") >> theme;
        theme["Id"] = 3;
        pinwood_test::WriteJson(dir / "res", "UnlockableThemes/3", theme);
        engine::Resources::Get().ClearCache();
        player().SelectedMaterialId = 3;
    }
    PlayerDataModel& player() { return GameIgniter::Instance()->PlayerData->Model; }

    /// `count` short touches on empty board space, one every 10 frames.
    void TouchEmptySpace(int count) {
        engine::ScriptedInput script;
        for (int i = 0; i < count; ++i) script.Drag(0, {20, 20}, {24, 24}, 1 + i * 10, 3);
        rt.AddInputSource(&script);
        rt.StepFrames(count * 10 + 5);
        rt.RemoveInputSource(&script);
    }
};

// The last three parameters of a level event: what the game adds to the facade's own.
Params GameParams(const vesk::analytics::EventBase& e) {
    Params out;
    for (const char* key : {"piece_count", "move_count", "selected_material"})
        out.emplace_back(key, DataOf(e, key));
    return out;
}

// Level events as "level status" texts, in order.
std::vector<std::string> LevelResults(const pinwood_test::RecordedEvents& log) {
    std::vector<std::string> out;
    for (const auto* e : OfType(log, "level_event"))
        out.push_back(DataOf(*e, "level") + " " + DataOf(*e, "status"));
    return out;
}

TEST_F(AnalyticManagerTest, ARestartReportsAFailAndTheFollowingWinASuccessForTheSameLevel) {
    TouchEmptySpace(3);  // the first touch starts the level, the other two are moves
    ASSERT_EQ(GameManager::Instance()->_moveCount, 2);
    GameManager::Instance()->RestartGame();
    rt.StepFrame();
    // A fail, then the reload's start (status 2), which the next result is timed from.
    ASSERT_EQ(LevelResults(*analytics), (std::vector<std::string>{"0 0", "0 2"}));
    const auto fail = OfType(*analytics, "level_event")[0];
    EXPECT_EQ(GameParams(*fail),
              (Params{{"piece_count", "2"}, {"move_count", "2"}, {"selected_material", "3"}}));
    const auto& data = fail->EventData;
    ASSERT_GE(data.size(), 3u);
    EXPECT_EQ(data[data.size() - 3].first, "piece_count") << "the game's parameters come last, in order";
    EXPECT_EQ(data.back().first, "selected_material");
    EXPECT_EQ(GameParams(*OfType(*analytics, "level_event")[1]),
              (Params{{"piece_count", "2"}, {"move_count", "0"}, {"selected_material", "3"}}))
        << "a start has made no moves";

    pinwood_test::TouchBot bot;
    rt.AddInputSource(&bot);
    int frames = 0;
    for (; player().LevelsPassed == 0 && frames < 60 * 60; ++frames) rt.StepFrame();
    rt.RemoveInputSource(&bot);
    ASSERT_EQ(player().LevelsPassed, 1) << "no win after " << bot.touches << " touches";
    ASSERT_EQ(LevelResults(*analytics), (std::vector<std::string>{"0 0", "0 2", "0 1"}))
        << "the same level is won";
    const auto win = OfType(*analytics, "level_event")[2];
    EXPECT_EQ(GameParams(*win), (Params{{"piece_count", "2"},
                                        {"move_count", std::to_string(bot.touches - 1)},
                                        {"selected_material", "3"}}))
        << "moves count again from the restart";
    EXPECT_EQ(analytics->size(), 3u) << "nothing else was reported";
}

TEST_F(AnalyticManagerTest, EconomyActionsReportTheMaterialTheProgressAndItsSegment) {
    player().LevelsPassed = 8;
    // Segments of 5, 4 and 6 levels: with 8 passed the player is at the end of the second, 4 long
    // (the next one, 6 long, starts with the next win).
    GameIgniter::Instance()->Config->Model.ProgressGaps = {5, 4, 6};
    struct Row {
        const char* what;
        std::function<void(AnalyticManager&)> act;
        std::string type;
        Params params;
    };
    const std::vector<Row> rows = {
        {"a material unlocked through a video",
         [](AnalyticManager& a) { a.OnUnlockWithRewarded(); },
         "unlock_with_rewarded",
         {{"id", "3"}, {"progress", "8"}, {"progress_gap", "4"}}},
        {"a chest video",
         [](AnalyticManager& a) { a.OnChestOpenWithRewarded(2); },
         "chest_rewarded",
         {{"id", "3"}, {"try_count", "2"}, {"progress", "8"}, {"progress_gap", "4"}}},
        {"the shop button",
         [](AnalyticManager& a) { a.OnSkinButtonClicked(); },
         "market_button_clicked",
         {{"current_id", "3"}, {"progress", "8"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        analytics->clear();
        row.act(*AnalyticManager::Instance());
        ASSERT_EQ(analytics->size(), 1u);
        EXPECT_EQ(analytics->front()->EventType(), row.type);
        EXPECT_EQ(analytics->front()->EventData, row.params);
    }
}

TEST_F(AnalyticManagerTest, EachChestVideoAndEachShopTapIsReportedWithItsOwnCount) {
    AnalyticManager& a = *AnalyticManager::Instance();
    a.OnChestOpenWithRewarded(1);
    a.OnChestOpenWithRewarded(2);
    a.OnSkinButtonClicked();
    a.OnSkinButtonClicked();
    std::vector<std::string> seen;
    for (const auto& e : *analytics)
        seen.push_back(e->EventType() + (e->Data("try_count") ? " " + *e->Data("try_count") : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"chest_rewarded 1", "chest_rewarded 2", "market_button_clicked",
                                              "market_button_clicked"}));
}

// Each level load, the first of a level or a reload, reports its start and nothing else; a result
// is timed from the start before it.
TEST_F(AnalyticManagerTest, EachLevelLoadReportsAStartAndTheResultIsTimedFromIt) {
    static int64_t wallMs = 1'700'000'000'000;  // the SDK's wall clock, stepped by hand
    vesk::SetUnixMillisSource([] { return wallMs; });
    player().CurrentLevelId = 1;
    LevelManager::Instance()->LoadLevel();
    rt.StepFrames(3);
    ASSERT_EQ(LevelResults(*analytics), (std::vector<std::string>{"1 2"}));
    EXPECT_EQ(DataOf(*analytics->front(), "duration"), "0");

    wallMs += 1500;  // a second and a half of play
    GameManager::Instance()->RestartGame();
    vesk::SetUnixMillisSource(nullptr);
    ASSERT_EQ(LevelResults(*analytics), (std::vector<std::string>{"1 2", "1 0", "1 2"}));
    EXPECT_EQ(DataOf(*OfType(*analytics, "level_event")[1], "duration"), "1.5");
}

// Outside a game scene (no progress loaded) the reports are skipped with a warning, never a crash.
TEST(AnalyticManagerWithoutGame, ReportsNothingAndSaysWhy) {
    const auto dir = pinwood_test::FreshDir("game_scene", "AnalyticManagerWithoutGame");
    engine::ApplicationInfo app;
    app.dataDirectory = (dir / "data").string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    auto analytics = pinwood_test::RecordAnalytics();
    engine::LogCapture log;
    AnalyticManager* a =
        engine::GameObject::Create("DefaultAnalyticManager")->AddComponent<AnalyticManager>();
    a->OnGameWon(3.5f);
    a->OnGameLost(1.0f);
    a->OnUnlockWithRewarded();
    a->OnChestOpenWithRewarded(1);
    a->OnSkinButtonClicked();
    EXPECT_TRUE(analytics->empty());
    for (const char* op : {"OnGameWon", "OnGameLost", "OnUnlockWithRewarded", "OnChestOpenWithRewarded",
                           "OnSkinButtonClicked"})
        EXPECT_TRUE(log.Contains(engine::LogChannel::Warning, std::string(op) + " not reported")) << op;
}

}  // namespace
