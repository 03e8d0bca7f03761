// The game's stored records: configuration and player progress in the preference store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/runtime.h"
#include "game/game_config.h"
#include "game/player_data.h"
#include "tests/support/test_dir.h"

using namespace engine;
using namespace pinwood;

namespace {

ApplicationInfo TestApp(const char* name) {
    ApplicationInfo app;
    app.dataDirectory = pinwood_test::FreshDir("game", name).string();
    app.version = "1.2.3";
    return app;
}

class RecordsTest : public ::testing::Test {
  protected:
    Runtime rt{std::make_unique<ManualClock>(),
               TestApp(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    GameConfig config;
    PlayerData player;
    void SetUp() override { config.SetPlayerData(&player); }
};

TEST_F(RecordsTest, FirstStartWritesANewPlayerRecord) {
    player.LoadData();
    const Json stored = Json::parse(PlayerPrefs::GetString("PlayerData"));
    EXPECT_EQ(stored["LevelsPassed"], 0);
    EXPECT_EQ(stored["CurrentLevelId"], -1);
    EXPECT_EQ(stored["ClaimedThemeIds"], Json::array({0, 0}));
    EXPECT_EQ(stored["ClaimedBackgroundIds"], Json::array({0}));
    EXPECT_EQ(stored["CurrentVersion"], "1.2.3");
    // Keys in field order: the record's JSON shape is what other tools read.
    std::vector<std::string> keys;
    for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys.front(), "LevelsPassed");
    EXPECT_EQ(keys.back(), "TotalCoins");
    EXPECT_TRUE(config.Model.LevelOrder.size() == 25 && config.Model.ProgressGaps.size() == 20);
}

TEST_F(RecordsTest, StoredRecordsReadBackWithDefaultsForMissingKeys) {
    PlayerPrefs::SetString("GameConfig", R"({"PieceForce": 99.5, "AdMode": 2, "Unknown": 1})");
    PlayerPrefs::SetString(
        "PlayerData",
        R"({"LevelsPassed": 9, "CurrentVersion": "0.9", "ClaimedThemeIds": [], "SelectedMaterialId": 4,
                               "ClaimedBackgroundIds": null, "TotalCoins": 120})");
    config.LoadData();
    player.LoadData();
    EXPECT_FLOAT_EQ(config.Model.PieceForce, 99.5f);
    EXPECT_EQ(config.Model.AdMode, 2);
    EXPECT_EQ(config.Model.WaitXLevelsForInter, 0) << "a missing key keeps its default";
    EXPECT_EQ(player.Model.LevelsPassed, 9);
    EXPECT_EQ(player.Model.TotalCoins, 120);
    EXPECT_EQ(player.Model.CurrentVersion, "1.2.3") << "an older record takes the running version";
    EXPECT_EQ(player.Model.ClaimedThemeIds, (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(player.Model.ClaimedBackgroundIds, (std::vector<int32_t>{0}));

    player.DeleteData();
    EXPECT_FALSE(PlayerPrefs::HasKey("PlayerData"));
    EXPECT_EQ(player.Model.LevelsPassed, 9) << "the record in memory stays";
    player.SaveData();
    EXPECT_TRUE(PlayerPrefs::HasKey("PlayerData"));
}

TEST_F(RecordsTest, UnreadableRecordsAreKeptAsideAndDefaultsUsed) {
    const struct {
        const char* config;
        const char* player;
    } cases[] = {
        {"{not json", "[1, 2"},
        {R"({"PieceForce": "strong"})", R"({"LevelsPassed": "nine"})"},
        {R"({"LevelOrder": [1, "x"]})", R"({"ClaimedThemeIds": {"a": 1}})"},
        {R"({"EnableHand": 1})", R"({"LevelsPassed": 99999999999})"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        PlayerPrefs::SetString("GameConfig", c.config);
        PlayerPrefs::SetString("PlayerData", c.player);
        config.LoadData();
        player.LoadData();
        EXPECT_FLOAT_EQ(config.Model.PieceForce, 120.0f) << c.config;
        EXPECT_EQ(player.Model.LevelsPassed, 0) << c.player;
        EXPECT_EQ(PlayerPrefs::GetString("GameConfig.unreadable"), c.config);
        EXPECT_EQ(PlayerPrefs::GetString("PlayerData.unreadable"), c.player);
        EXPECT_EQ(capture.Count(LogChannel::Error), 2u);
    }
}

TEST_F(RecordsTest, EmptyOrderAndZeroGapsReadAsDefaults) {
    PlayerPrefs::SetString("GameConfig", R"({"LevelOrder": [], "ProgressGaps": [7, 0, 7]})");
    config.LoadData();
    EXPECT_EQ(config.Model.LevelOrder, GameConfigModel::DefaultLevelOrder());
    EXPECT_EQ(config.Model.ProgressGaps, GameConfigModel::DefaultProgressGaps());
}

TEST_F(RecordsTest, ProgressTrack) {
    struct Case {
        int levelsPassed, gap, mod, order;
    };
    // Default gaps: twenty segments of seven levels.
    const Case cases[] = {{0, 7, 0, 0},  {6, 7, 6, 0},    {7, 7, 0, 1},
                          {10, 7, 3, 1}, {139, 7, 6, 19}, {140, 10, 10, 0}};
    for (const Case& c : cases) {
        player.Model.LevelsPassed = c.levelsPassed;
        EXPECT_EQ(config.GetProgressGap(0), c.gap) << "L=" << c.levelsPassed;
        EXPECT_EQ(config.GetProgressMod(0), c.mod) << "L=" << c.levelsPassed;
        EXPECT_EQ(config.GetProgressOrder(0), c.order) << "L=" << c.levelsPassed;
    }
    EXPECT_EQ(config.GetContentUnlockLevel(2), 14);
    EXPECT_EQ(config.GetContentUnlockLevel(0), 0);
    EXPECT_EQ(config.GetContentUnlockLevel(-1), 0);
    EXPECT_EQ(config.GetContentUnlockLevel(99), 140);
    // The offset moves the segment test, not the distance into it.
    config.Model.ProgressGaps = {3, 5};
    player.Model.LevelsPassed = 2;
    EXPECT_EQ(config.GetProgressGap(1), 5);
    EXPECT_EQ(config.GetProgressMod(1), -1);
    EXPECT_EQ(config.GetProgressOrder(-1), 0);
}

TEST_F(RecordsTest, ClaimedBackgrounds) {
    player.Model.ClaimedBackgroundIds = {0, 3, 3};
    EXPECT_EQ(player.GetClaimedBackgroundCount(), 2);
    player.Model.ClaimedBackgroundIds.clear();
    for (int i = 0; i < 17; ++i) player.Model.ClaimedBackgroundIds.push_back(i);
    EXPECT_FALSE(player.IsAllBackgroundsClaimed());
    player.Model.ClaimedBackgroundIds.push_back(17);
    EXPECT_TRUE(player.IsAllBackgroundsClaimed());
}

TEST_F(RecordsTest, ConfigRoundTripsThroughTheStore) {
    config.Model.RotationTolerance = 12.5f;
    config.Model.LevelOrder = {5, 3, 1};
    config.SaveData();
    GameConfig again;
    again.LoadData();
    EXPECT_FLOAT_EQ(again.Model.RotationTolerance, 12.5f);
    EXPECT_EQ(again.Model.LevelOrder, (std::vector<int32_t>{5, 3, 1}));
    again.Reset();
    EXPECT_EQ(Json::parse(PlayerPrefs::GetString("GameConfig"))["RotationTolerance"], 10);
}

}  // namespace
