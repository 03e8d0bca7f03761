// The game's stored records: configuration and player progress in the preference store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/game_config.h"
#include "game/player_data.h"
#include "tests/support/test_dir.h"

using namespace engine;
using namespace pinwood;

namespace {

// The data directory is fresh for each name, so a test starts with an empty store. The version is
// the one that the CurrentVersion checks below compare with.
ApplicationInfo TestApp(const char* name) {
    ApplicationInfo app;
    app.dataDirectory = pinwood_test::FreshDir("game", name).string();
    app.version = "1.2.3";
    return app;
}

// Every record kept aside under "<key>.unreadable", ".unreadable.2", ..., in order.
std::vector<std::string> KeptAside(const std::string& key) {
    std::vector<std::string> kept;
    // The first slot has no number and the third is "GameConfig.unreadable.3", for example. The
    // search ends at the first free slot, so it relies on slots being filled without gaps.
    for (int n = 1;; ++n) {
        const std::string slot = key + ".unreadable" + (n == 1 ? "" : "." + std::to_string(n));
        if (!PlayerPrefs::HasKey(slot)) return kept;
        kept.push_back(PlayerPrefs::GetString(slot));
    }
}

class RecordsTest : public ::testing::Test {
  protected:
    // Declared before config and player, so the runtime exists when they are built and outlives
    // them. The running test's name picks the data directory.
    Runtime rt{std::make_unique<ManualClock>(),
               TestApp(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    GameConfig config;
    PlayerData player;
    // The progress queries on config work from the player's LevelsPassed, so the two are linked
    // before each test. Both are members of the fixture, so the pointer stays valid for the whole
    // test.
    void SetUp() override { config.SetPlayerData(&player); }
};

// Loading with nothing stored is enough to write the record: the test never calls SaveData.
TEST_F(RecordsTest, FirstStartWritesANewPlayerRecord) {
    player.LoadData();
    const Json stored = Json::parse(PlayerPrefs::GetString("PlayerData"));
    EXPECT_EQ(stored["LevelsPassed"], 0);
    EXPECT_EQ(stored["CurrentLevelId"], -1);
    // The list may hold duplicates. It pairs theme 0 with the selected material, which is also 0
    // for a new player; the next test selects 4 and gets 0 and 4.
    EXPECT_EQ(stored["ClaimedThemeIds"], Json::array({0, 0}));
    EXPECT_EQ(stored["ClaimedBackgroundIds"], Json::array({0}));
    EXPECT_EQ(stored["CurrentVersion"], "1.2.3");
    // Keys in field order: the record's JSON shape is what other tools read.
    std::vector<std::string> keys;
    for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys.front(), "LevelsPassed");
    EXPECT_EQ(keys.back(), "TotalCoins");
    // The config was never loaded here, so these sizes are those of the lists a GameConfig is
    // constructed with.
    EXPECT_TRUE(config.Model.LevelOrder.size() == 25 && config.Model.ProgressGaps.size() == 20);
}

TEST_F(RecordsTest, StoredRecordsReadBackWithDefaultsForMissingKeys) {
    // The key "Unknown" belongs to no field and is passed over without spoiling the rest of the
    // record.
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
    // The stored list was empty, so it is filled again with 0 and the selected material, 4.
    EXPECT_EQ(player.Model.ClaimedThemeIds, (std::vector<int32_t>{0, 4}));
    // A null list reads like a missing one and gets its default, instead of making the record
    // unreadable.
    EXPECT_EQ(player.Model.ClaimedBackgroundIds, (std::vector<int32_t>{0}));

    // Deleting touches only the store. The model in memory is unchanged, so SaveData can write it
    // back.
    player.DeleteData();
    EXPECT_FALSE(PlayerPrefs::HasKey("PlayerData"));
    EXPECT_EQ(player.Model.LevelsPassed, 9) << "the record in memory stays";
    player.SaveData();
    EXPECT_TRUE(PlayerPrefs::HasKey("PlayerData"));
}

// Each case damages both records in another way: broken JSON, a wrong type, a wrong element or
// container, a number out of range or a fraction where an integer is needed.
TEST_F(RecordsTest, UnreadableRecordsAreKeptAsideAndDefaultsUsed) {
    const struct {
        const char* config;
        const char* player;
    } cases[] = {
        {"{not json", "[1, 2"},
        {R"({"PieceForce": "strong"})", R"({"LevelsPassed": "nine"})"},
        {R"({"LevelOrder": [1, "x"]})", R"({"ClaimedThemeIds": {"a": 1}})"},
        {R"({"EnableHand": 1})", R"({"LevelsPassed": 99999999999})"},
        // Beyond a float's range: it would read as infinity and write out as null.
        {R"({"PieceForce": 1e39})", R"({"TotalCoins": 1.5})"},
    };
    // The store is not cleared between rounds, so the kept texts pile up and back() is the one
    // from this round. The capture is new each time, so the count of two means one error for each
    // record.
    for (const auto& c : cases) {
        LogCapture capture;
        PlayerPrefs::SetString("GameConfig", c.config);
        PlayerPrefs::SetString("PlayerData", c.player);
        config.LoadData();
        player.LoadData();
        EXPECT_FLOAT_EQ(config.Model.PieceForce, 120.0f) << c.config;
        EXPECT_EQ(player.Model.LevelsPassed, 0) << c.player;
        EXPECT_EQ(KeptAside("GameConfig").back(), c.config);
        EXPECT_EQ(KeptAside("PlayerData").back(), c.player);
        EXPECT_EQ(capture.Count(LogChannel::Error), 2u);
    }
    // A second bad record never replaces the first: every one is still kept, in order.
    std::vector<std::string> players;
    for (const auto& c : cases) players.push_back(c.player);
    EXPECT_EQ(KeptAside("PlayerData"), players);
    // A record that stays bad is kept once, not at every start.
    config.LoadData();
    // This was the sixth load of the config, yet there are still only five kept texts, one for
    // each case.
    EXPECT_EQ(KeptAside("GameConfig").size(), std::size(cases));
}

// Unlike the records above, many of these are readable in part: a bad value is replaced, the good
// ones stay, and the original text is still kept aside.
TEST_F(RecordsTest, DamagedRecordsStartTheGameKeepTheirTextAndWhatReads) {
    // Theme assets, so that a selected material or wallpaper without one can be told.
    const std::filesystem::path assets = pinwood_test::FreshDir("game", "records-assets");
    // Only materials 0 and 4 and wallpaper 0 get a file. An empty object is enough, and ids 99 and
    // 55 in the cases below have no asset.
    for (const char* file :
         {"UnlockableThemes/0.json", "UnlockableThemes/4.json", "UnlockableBackgrounds/0.json"}) {
        std::filesystem::create_directories((assets / file).parent_path());
        std::ofstream(assets / file) << "{}";
    }
    Resources::Get().AddRoot(assets.string());

    // The loop runs store before the two loads and check after them. An empty kept list states
    // that PlayerData was read without anything being set aside.
    struct Case {
        const char* name;
        std::function<void()> store;
        std::function<void()> check;
        std::vector<std::string> kept;  // PlayerData texts kept aside, in order
    };
    const std::vector<Case> cases = {
        {"PlayerData stored as an int",
         [] { PlayerPrefs::SetInt("PlayerData", 30); },
         [this] { EXPECT_EQ(player.Model.LevelsPassed, 0); },
         {"30"}},
        {"PlayerData stored as a float",
         [] { PlayerPrefs::SetFloat("PlayerData", 3.5f); },
         [this] { EXPECT_EQ(player.Model.LevelsPassed, 0); },
         {"3.5"}},
        {"LevelsPassed below 0",
         [] {
             PlayerPrefs::SetString("PlayerData",
                                    R"({"LevelsPassed":-5,"TotalCoins":40,"SelectedMaterialId":4})");
         },
         [this] {
             // Only the negative count is reset, to 0. The coins and the selected material come
             // through as stored.
             EXPECT_EQ(player.Model.LevelsPassed, 0);
             EXPECT_EQ(player.Model.TotalCoins, 40);
             EXPECT_EQ(player.Model.SelectedMaterialId, 4);
         },
         {R"({"LevelsPassed":-5,"TotalCoins":40,"SelectedMaterialId":4})"}},
        {"LevelsPassed at the integer maximum",
         [] { PlayerPrefs::SetString("PlayerData", R"({"LevelsPassed":2147483647,"TotalCoins":7})"); },
         [this] {
             // The largest int is lowered to the ceiling on load. That is what gives the win two
             // lines down room to be counted without overflow.
             EXPECT_EQ(player.Model.LevelsPassed, PlayerDataModel::kMaxLevelsPassed);
             EXPECT_EQ(player.Model.TotalCoins, 7);
             player.IncreaseProgress();  // a win at the ceiling does not overflow
             EXPECT_EQ(player.Model.LevelsPassed, PlayerDataModel::kMaxLevelsPassed);
         },
         {R"({"LevelsPassed":2147483647,"TotalCoins":7})"}},
        {"material and wallpaper without an asset",
         [] {
             PlayerPrefs::SetString(
                 "PlayerData", R"({"LevelsPassed":12,"SelectedMaterialId":99,"SelectedBackgroundId":55})");
         },
         [this] {
             EXPECT_EQ(player.Model.LevelsPassed, 12);
             EXPECT_EQ(player.Model.SelectedMaterialId, 0);
             EXPECT_EQ(player.Model.SelectedBackgroundId, 0);
             // The claimed list is completed with the selection after its reset to 0, so the
             // missing material 99 does not slip in as owned.
             EXPECT_EQ(player.Model.ClaimedThemeIds, (std::vector<int32_t>{0, 0})) << "99 is not owned";
         },
         {R"({"LevelsPassed":12,"SelectedMaterialId":99,"SelectedBackgroundId":55})"}},
        {"GameConfig stored as an int and lists of whole floats",
         [] {
             // A value of the wrong kind is kept as its text, so the int 7 appears as "7" in the
             // slot.
             PlayerPrefs::SetInt("GameConfig", 7);
             PlayerPrefs::SetString("PlayerData", R"({"LevelsPassed":3.0,"ClaimedThemeIds":[0.0,4.0]})");
         },
         [this] {
             EXPECT_FLOAT_EQ(config.Model.PieceForce, 120.0f);
             EXPECT_EQ(KeptAside("GameConfig"), (std::vector<std::string>{"7"}));
             EXPECT_EQ(player.Model.LevelsPassed, 3);
             EXPECT_EQ(player.Model.ClaimedThemeIds, (std::vector<int32_t>{0, 4}));
             // Numbers such as 3.0 have no fraction and are accepted as integers, alone or in
             // lists. This second config is therefore sound, and the kept count stays at the one
             // left by the int.
             PlayerPrefs::SetString("GameConfig",
                                    R"({"LevelOrder":[3.0,4.0],"ProgressGaps":[5.0, 6],"ChestGap":2.0})");
             config.LoadData();
             EXPECT_EQ(config.Model.LevelOrder, (std::vector<int32_t>{3, 4}));
             EXPECT_EQ(config.Model.ProgressGaps, (std::vector<int32_t>{5, 6}));
             EXPECT_EQ(config.Model.ChestGap, 2);
             EXPECT_EQ(KeptAside("GameConfig").size(), 1u);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the kept slots too, so each case counts only its own. The config and player
        // objects are reused, which means a load must replace all that the previous case left in
        // the models.
        PlayerPrefs::DeleteAll();
        c.store();
        // Created after store, so that only lines logged by the loads and the check are counted.
        LogCapture capture;
        config.LoadData();
        player.LoadData();
        c.check();
        EXPECT_EQ(KeptAside("PlayerData"), c.kept);
        // In the last case PlayerData keeps nothing and GameConfig keeps one text, so exactly one
        // line is expected, whether it is an error or a warning.
        EXPECT_EQ(capture.Count(LogChannel::Error) + capture.Count(LogChannel::Warning),
                  c.kept.size() + KeptAside("GameConfig").size())
            << "one line per record read as something else";
        // What was read is stored back as a sound record.
        PlayerDataModel stored;
        // The stored text must parse by itself, which shows that the repaired model was written
        // back and not just held in memory.
        EXPECT_TRUE(PlayerDataModel::FromText(PlayerPrefs::GetString("PlayerData"), stored, nullptr));
        EXPECT_EQ(stored.LevelsPassed, player.Model.LevelsPassed);
    }
    Resources::Get().ClearRoots();
}

// One zero gap discards the whole list, not just that entry: 7, 0, 7 becomes the default gaps, and
// an empty level order becomes the default order.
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
    // With 10 levels passed the first segment of 7 is done, so the player is 3 into segment 1. At
    // 139 the last segment, which starts at 19 * 7 = 133, is 6 levels in. At 140 the track is used
    // up, and the queries give a gap of 10, a distance of 10 and order 0.
    for (const Case& c : cases) {
        player.Model.LevelsPassed = c.levelsPassed;
        EXPECT_EQ(config.GetProgressGap(0), c.gap) << "L=" << c.levelsPassed;
        EXPECT_EQ(config.GetProgressMod(0), c.mod) << "L=" << c.levelsPassed;
        EXPECT_EQ(config.GetProgressOrder(0), c.order) << "L=" << c.levelsPassed;
    }
    // The unlock level is the sum of the gaps before the segment: 2 * 7 = 14. Zero and negative
    // orders give 0, and an order past the end stops at the full track, 20 * 7 = 140.
    EXPECT_EQ(config.GetContentUnlockLevel(2), 14);
    EXPECT_EQ(config.GetContentUnlockLevel(0), 0);
    EXPECT_EQ(config.GetContentUnlockLevel(-1), 0);
    EXPECT_EQ(config.GetContentUnlockLevel(99), 140);
    // The offset moves the segment test, not the distance into it.
    config.Model.ProgressGaps = {3, 5};
    // With offset 1 the segment is looked up for 2 + 1 = 3, which is the start of the second one,
    // 5 long. The distance still uses the real 2 levels, so it is 2 - 3 = -1. Callers that pass an
    // offset must expect a negative result.
    player.Model.LevelsPassed = 2;
    EXPECT_EQ(config.GetProgressGap(1), 5);
    EXPECT_EQ(config.GetProgressMod(1), -1);
    EXPECT_EQ(config.GetProgressOrder(-1), 0);
}

TEST_F(RecordsTest, ClaimedBackgrounds) {
    player.Model.ClaimedBackgroundIds = {0, 3, 3};
    // The id 3 is listed twice but counts once.
    EXPECT_EQ(player.GetClaimedBackgroundCount(), 2);
    player.Model.ClaimedBackgroundIds.clear();
    for (int i = 0; i < 17; ++i) player.Model.ClaimedBackgroundIds.push_back(i);
    // Ids 0 to 16 are 17 wallpapers, one short of the full set; adding id 17 completes it.
    EXPECT_FALSE(player.IsAllBackgroundsClaimed());
    player.Model.ClaimedBackgroundIds.push_back(17);
    EXPECT_TRUE(player.IsAllBackgroundsClaimed());
}

TEST_F(RecordsTest, ConfigRoundTripsThroughTheStore) {
    config.Model.RotationTolerance = 12.5f;
    config.Model.LevelOrder = {5, 3, 1};
    config.SaveData();
    // A second object with its own defaults, so the values checked next can only have come from
    // the store. It has no player data set, and loading and resetting do not need any here.
    GameConfig again;
    again.LoadData();
    EXPECT_FLOAT_EQ(again.Model.RotationTolerance, 12.5f);
    EXPECT_EQ(again.Model.LevelOrder, (std::vector<int32_t>{5, 3, 1}));
    again.Reset();
    // Reset also writes the defaults to the store: the saved 12.5 is already 10 again with no call
    // to SaveData.
    EXPECT_EQ(Json::parse(PlayerPrefs::GetString("GameConfig"))["RotationTolerance"], 10);
}

}  // namespace
