// The loading scene: remote tuning defaults, the fetch and its eight-second limit, the stored
// configuration across starts and updates, the corrupt-data path, the SDK start and the banner.
// Each start is a runtime of its own on a manual clock over the test's data folder, with the
// remote-config fake (or the real desktop client against the emulator).

#include "game/scene_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/runtime.h"
#include "game/game_config.h"
#include "platform/desktop_remote_config.h"
#include "platform/fakes.h"
#include "sdk/ads/vesk_ads.h"
#include "sdk/core/settings.h"
#include "tests/support/emulator_suite.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace pinwood {
namespace {

namespace fs = std::filesystem;
using engine::Json;
namespace PlayerPrefs = engine::PlayerPrefs;
using platform::FetchFailureReason;
using platform::FetchStatus;

// Launch runs the game as this version. A stored player record with the same CurrentVersion means
// no update, while the "1.9.0" of the update cases makes the loader rebuild the configuration.
constexpr const char* kVersion = "2.0.0";

// Starts of the game over one data folder: the loading scene as scene 0, an empty game scene as 1.
class LoaderStarts {
  public:
    explicit LoaderStarts(fs::path dir) : dir_(std::move(dir)) {}

    /// A new runtime (the last one ends first) whose loading scene starts on the next frame.
    void Launch(vesk::ads::VeskAds* ads = nullptr) {
        // Assigning a new runtime straight to rt would build it while the old one still lived, so
        // the old one is ended first.
        rt.reset();
        engine::ApplicationInfo app;
        app.dataDirectory = dir_.string();
        app.version = kVersion;
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
        // The loader's start callback captures this object, so a LoaderStarts has to stay in place
        // while its runtime lives. A non-null ads must outlive the runtime too.
        rt->RegisterScene(0, {"Loading", [this, ads] { CreateSceneLoader([this] { ++sdkStarts; }, ads); }});
        rt->RegisterScene(SceneLoader::kGameSceneIndex, {"Game", [] {}});
        // The scene only starts on the next frame. Tests use that gap to write PlayerPrefs after
        // Launch and before the loader reads them.
        rt->LoadScene(0);
    }
    /// Frames until the game scene is active (at most `limit`); the count.
    int StepUntilGameScene(int limit = 1000) {
        // The limit keeps a loader that never switches from hanging the test. At 60 frames a
        // second the default 1000 is about 16.7 seconds, twice the fetch limit. A result equal to
        // the limit may mean the game scene was never reached.
        int frames = 0;
        while (frames < limit && rt->ActiveSceneIndex() != SceneLoader::kGameSceneIndex) {
            rt->StepFrame();
            ++frames;
        }
        return frames;
    }
    /// Launch and run the loading scene to its end.
    int Start() {
        Launch();
        return StepUntilGameScene();
    }
    /// The stored configuration; null when none is stored.
    static Json StoredConfig() {
        if (!PlayerPrefs::HasKey("GameConfig")) return nullptr;
        // With exceptions turned off, text that isn't JSON gives a discarded value instead of
        // throwing, so a bad record shows up as a failed comparison.
        return Json::parse(PlayerPrefs::GetString("GameConfig"), nullptr, false);
    }

    std::unique_ptr<engine::Runtime> rt;
    // Adds up over the launches of one object, since Launch doesn't reset it. Fresh makes a new
    // object and so starts again from zero.
    int sdkStarts = 0;

  private:
    fs::path dir_;
};

// The fakes are owned by the platform layer once installed. The fixture keeps plain pointers to
// them, which are good until TearDown replaces them.
class SceneLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto fake = std::make_unique<platform::FakeRemoteConfig>();
        remote = fake.get();
        platform::InstallRemoteConfig(std::move(fake));
        auto mobileFake = std::make_unique<platform::RecordingMobileAnalytics>();
        mobile = mobileFake.get();
        platform::InstallMobileAnalytics(std::move(mobileFake));
    }
    void TearDown() override {
        // Ends the runtime, and the loader with it, while the fakes it was given are still
        // installed.
        starts.reset();
        platform::InstallMobileAnalytics(nullptr);
        platform::InstallRemoteConfig(nullptr);
    }
    /// Starts over a fresh folder of this test (`name` tells cases of a table apart).
    LoaderStarts& Fresh(const std::string& name = "run") {
        // Ends the previous case's runtime before the next folder is made and before the recorded
        // events are cleared.
        starts.reset();
        starts = std::make_unique<LoaderStarts>(
            pinwood_test::FreshDir("scene_loader", pinwood_test::CurrentTestName() + "/" + name));
        // A corrupt-data event left from an earlier case would make CorruptEventLogged true in
        // this one. The remote fake isn't reset here, so a test that runs several cases sets its
        // status, values and active set itself.
        mobile->events.clear();
        return *starts;
    }
    bool CorruptEventLogged() const {
        for (const auto& e : mobile->events)
            if (e.name == "corrupt_remote_data" && e.parameters.empty()) return true;
        return false;
    }

    platform::FakeRemoteConfig* remote = nullptr;
    platform::RecordingMobileAnalytics* mobile = nullptr;
    std::unique_ptr<LoaderStarts> starts;
};

// What a first start without remote values stores: the registered defaults over the built-in record.
Json DefaultsRecord() {
    // Fields not set below keep the model's built-in value. CoinRewardByLevel is one of them, and
    // the update cases expect it to be 50.
    GameConfigModel m;
    // Replaces the built-in order. The two differ in length: a record without LevelOrder reads
    // back 25 levels, the remote default has 240.
    m.LevelOrder = SceneLoader::RemoteLevelOrder();
    m.ColorMode = 1;
    m.WoodMode = 1;
    m.ProgressGap = 10;
    m.ChestGap = 5;
    m.HardMode = 2;
    m.BackgroundCost = 200;
    m.BackgroundCostIncrease = 100;
    m.CoinRewardGap = 3;
    return m.ToJson();
}

TEST_F(SceneLoaderTest, FirstStartWithoutNetworkStoresTheRegisteredDefaultsAndStartsTheSdk) {
    struct Case {
        const char* name;
        FetchStatus status;
        FetchFailureReason reason;
        const char* logged;
    };
    // Pending is a fetch that ended without a result. It has to be handled like a failure, not
    // waited on.
    const Case cases[] = {
        {"error", FetchStatus::Failure, FetchFailureReason::Error, "Error"},
        {"throttled", FetchStatus::Failure, FetchFailureReason::Throttled, "Throttled"},
        {"pending", FetchStatus::Pending, FetchFailureReason::None, "Pending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remote->nextStatus = c.status;
        remote->nextReason = c.reason;
        LoaderStarts& s = Fresh(c.name);
        // The capture has to exist before Start, since the fetch result is logged during those
        // frames.
        engine::LogCapture log;
        EXPECT_LE(s.Start(), 2) << "the switch follows the failed fetch at once";
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_FALSE(log.Contains("Completed"));
        EXPECT_EQ(LoaderStarts::StoredConfig(), DefaultsRecord());
        // The fallback of 99 is no default of these keys, so a preference that was never written
        // can't pass for one that was.
        EXPECT_EQ(PlayerPrefs::GetInt("stepback_config_id", 99), -1);
        EXPECT_EQ(PlayerPrefs::GetInt("stepback_path_enabled", 99), 0);
        EXPECT_EQ(PlayerPrefs::GetInt("p_t", 99), 0);
        EXPECT_EQ(PlayerPrefs::GetInt("p_cv_t"), 4);
        EXPECT_EQ(PlayerPrefs::GetInt("p_f_n_s"), 3600);
        EXPECT_EQ(s.sdkStarts, 1);
        EXPECT_FALSE(CorruptEventLogged());
        SceneLoader* loader = SceneLoader::Instance();
        ASSERT_NE(loader, nullptr) << "the loader survives the switch";
        EXPECT_TRUE(loader->IsCompleted());
        EXPECT_FALSE(loader->IsRemoteFetched());
    }
    // Every key is registered, "stepback_config_id" with -1; the order leaves out 46 to 49.
    EXPECT_EQ(remote->defaults.size(), 33u);
    EXPECT_EQ(remote->defaults["stepback_config_id"], "-1");
    EXPECT_EQ(remote->defaults["mediation_mode"], "0");
    const std::vector<int32_t> order = SceneLoader::RemoteLevelOrder();
    // 0 to 45 are 46 levels and 50 to 243 are 194, which makes 240. The assertion also guards the
    // indexing below.
    ASSERT_EQ(order.size(), 240u);
    EXPECT_EQ(order[45], 45);
    EXPECT_EQ(order[46], 50);
    EXPECT_EQ(order.back(), 243);
    EXPECT_EQ(Json::parse(remote->defaults["LevelOrder"]), Json(order));
}

TEST_F(SceneLoaderTest, ASuccessfulFetchIsActivatedAndItsValuesStored) {
    // Remote values are text, and the field decides how they are read: " 0.5 " loses its spaces,
    // "1" becomes true for a boolean, and p_t goes to a preference of its own instead of the
    // stored record.
    remote->remote = {{"CoinRewardByLevel", "75"},
                      {"PositionTolerance", " 0.5 "},
                      {"AndroidVibrationEnabled", "1"},
                      {"LevelOrder", "[3, 1, 2]"},
                      {"p_t", "7"}};
    LoaderStarts& s = Fresh();
    engine::LogCapture log;
    EXPECT_EQ(s.Start(), 1) << "the fake answers at once; the switch follows in the same frame";
    ASSERT_NE(SceneLoader::Instance(), nullptr);
    EXPECT_TRUE(SceneLoader::Instance()->IsRemoteFetched());
    EXPECT_TRUE(log.Contains("Completed"));
    EXPECT_TRUE(log.Contains("Success"));
    EXPECT_EQ(remote->fetchCount, 1);
    const Json stored = LoaderStarts::StoredConfig();
    EXPECT_EQ(stored["CoinRewardByLevel"], 75);
    EXPECT_EQ(stored["PositionTolerance"], 0.5);
    EXPECT_EQ(stored["AndroidVibrationEnabled"], true);
    EXPECT_EQ(stored["LevelOrder"], Json::array({3, 1, 2}));
    EXPECT_EQ(stored["WoodMode"], 1) << "a key the service lacks takes its default";
    EXPECT_EQ(PlayerPrefs::GetInt("p_t"), 7);
    EXPECT_EQ(s.sdkStarts, 1);
}

TEST_F(SceneLoaderTest, AFetchThatNeverEndsIsGivenUpAfterEightSecondsAndALateSuccessIsIgnored) {
    // The fake keeps the fetch open until CompleteFetch is called, so only the loader's own time
    // limit can end the wait.
    remote->holdCompletion = true;
    remote->remote = {{"CoinRewardByLevel", "75"}};
    LoaderStarts& s = Fresh();
    s.Launch();
    const int waited = s.StepUntilGameScene();
    // Eight seconds are 480 frames, so the two bounds together accept 481 to 485.
    EXPECT_GT(waited / 60.0, 8.0);
    EXPECT_LT(waited / 60.0, 8.1);
    EXPECT_EQ(LoaderStarts::StoredConfig(), DefaultsRecord());
    EXPECT_EQ(s.sdkStarts, 1);

    // A new capture, started after the switch, so that it holds only what the late answer causes.
    engine::LogCapture log;
    remote->nextStatus = FetchStatus::Success;
    remote->CompleteFetch();
    // The loader is still alive in the game scene, so it could still react to the answer. A few
    // frames give it the chance before the checks.
    s.rt->StepFrames(3);
    EXPECT_TRUE(remote->active.empty()) << "not activated in this run";
    EXPECT_FALSE(log.Contains("Success"));
    EXPECT_FALSE(log.Contains("Completed"));
    EXPECT_FALSE(SceneLoader::Instance()->IsRemoteFetched());
    EXPECT_EQ(LoaderStarts::StoredConfig(), DefaultsRecord());
}

TEST_F(SceneLoaderTest, AStoredConfigurationIsKeptWithoutRemoteValuesAndRebuiltAfterAnUpdate) {
    struct Case {
        const char* name;
        const char* playerVersion;  // nullptr: no player record stored
        FetchStatus fetch;
        int32_t coins;  // the stored CoinRewardByLevel afterwards
        int32_t woodMode;
        // Checked through p_f_n_s, which stands for the preference integers written along with a
        // new configuration.
        bool preferencesWritten;
    };
    // 75 coins and wood mode 0 mean that the stale record was kept, 90 and 1 that remote values
    // replaced it, and 50 and 1 that it was rebuilt from defaults alone. A missing player record
    // doesn't count as an update.
    const Case cases[] = {
        {"offline", kVersion, FetchStatus::Failure, 75, 0, false},
        {"offline-no-player", nullptr, FetchStatus::Failure, 75, 0, false},
        {"online", kVersion, FetchStatus::Success, 90, 1, true},
        {"updated-offline", "1.9.0", FetchStatus::Failure, 50, 1, true},
        {"updated-online", "1.9.0", FetchStatus::Success, 90, 1, true},
    };
    remote->remote = {{"CoinRewardByLevel", "90"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remote->nextStatus = c.fetch;
        remote->nextReason =
            c.fetch == FetchStatus::Failure ? FetchFailureReason::Error : FetchFailureReason::None;
        // Values activated by the "online" case would otherwise carry over into "updated-offline"
        // and give 90 coins where the default 50 is expected.
        remote->active.clear();
        LoaderStarts& s = Fresh(c.name);
        // Start would run the loader at once. The stored records must be written after the new
        // runtime exists but before its first frame.
        s.Launch();
        // A stale record of an earlier start: the old built-in order, other coins and wood mode.
        PlayerPrefs::SetString("GameConfig", R"({"CoinRewardByLevel": 75, "WoodMode": 0, "HardMode": 0})");
        if (c.playerVersion)
            PlayerPrefs::SetString("PlayerData",
                                   Json{{"LevelsPassed", 3}, {"CurrentVersion", c.playerVersion}}.dump());
        s.StepUntilGameScene();
        const Json stored = LoaderStarts::StoredConfig();
        EXPECT_EQ(stored["CoinRewardByLevel"], c.coins);
        EXPECT_EQ(stored["WoodMode"], c.woodMode);
        // The stale record has no LevelOrder, so keeping it yields the 25 built-in levels, while a
        // rebuilt one holds all 240.
        EXPECT_EQ(stored["LevelOrder"].size(), c.woodMode == 0 ? 25u : 240u);
        EXPECT_EQ(PlayerPrefs::HasKey("p_f_n_s"), c.preferencesWritten);
        EXPECT_EQ(s.sdkStarts, 1);
        EXPECT_FALSE(CorruptEventLogged());
    }
}

TEST_F(SceneLoaderTest, CorruptRemoteDataStoresNothingStartsNoSdkAndStillLoadsTheGame) {
    struct Case {
        const char* key;
        const char* value;
    };
    // A value must fit its field's type and range: 4294967296 and 99999999999 are too large for 32
    // bits, 2.5 isn't whole, and a progress gap of zero or an empty list is refused though it
    // parses.
    const Case cases[] = {
        {"LevelOrder", "not a list"},
        {"LevelOrder", R"({"0": 1})"},
        {"LevelOrder", R"([1, "2"])"},
        {"LevelOrder", "[1, 2.5]"},
        {"LevelOrder", "[]"},
        {"LevelOrder", "[[1], 2]"},
        {"LevelOrder", "[1, 4294967296]"},
        {"ProgressGaps", "[]"},
        {"ProgressGaps", "[7, 0, 7]"},
        {"PieceForce", "1,5"},
        {"PieceForce", "nan"},
        {"AdMode", "1.0"},
        {"HardMode", ""},
        {"ChestGap", "99999999999"},
        {"stepback_config_id", "none"},
    };
    remote->nextStatus = FetchStatus::Success;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // Only one key is bad and the others would take good defaults, yet the whole set is
        // rejected, not just that key.
        remote->remote = {{c.key, c.value}};
        // Several cases share a key, so the index is added to keep their folders apart, as in
        // "LevelOrder-0" and "LevelOrder-1". The subtraction needs c to be a reference into the
        // array, not a copy.
        LoaderStarts& s = Fresh(std::string(c.key) + "-" + std::to_string(&c - cases));
        engine::LogCapture log;
        EXPECT_EQ(s.Start(), 1);
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "remote data is corrupt")) << "names the problem";
        EXPECT_TRUE(log.Contains(c.key));
        EXPECT_TRUE(CorruptEventLogged());
        EXPECT_FALSE(PlayerPrefs::HasKey("GameConfig"));
        EXPECT_FALSE(PlayerPrefs::HasKey("p_cv_t")) << "no preference integer written either";
        // Unlike a failed fetch, which still starts the SDK on the defaults.
        EXPECT_EQ(s.sdkStarts, 0);
        EXPECT_EQ(s.rt->ActiveSceneIndex(), SceneLoader::kGameSceneIndex);
    }
}

TEST_F(SceneLoaderTest, AStoredRecordThatCantBeReadIsKeptAsideAndRebuilt) {
    remote->nextStatus = FetchStatus::Failure;
    remote->nextReason = FetchFailureReason::Error;
    // The first is not JSON at all. The second parses, but one field has the wrong type, so
    // reading the fields must be able to fail as well.
    for (const char* bad : {"{not json", R"({"WoodMode": "one"})"}) {
        SCOPED_TRACE(bad);
        // The second character tells the two apart: 'n' in "{not json", a quote in the other.
        LoaderStarts& s = Fresh(bad[1] == 'n' ? "text" : "field");
        s.Launch();
        PlayerPrefs::SetString("GameConfig", bad);
        engine::LogCapture log;
        s.StepUntilGameScene();
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "the stored GameConfig can't be read"));
        EXPECT_EQ(PlayerPrefs::GetString("GameConfig.unreadable"), bad) << "nothing is lost";
        EXPECT_EQ(LoaderStarts::StoredConfig(), DefaultsRecord());
        EXPECT_EQ(s.sdkStarts, 1);
    }
}

TEST(SceneLoaderParsing, RemoteNumbersReadTheSameInEveryLocale) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // Surrounding spaces and a single plus sign are accepted. A decimal comma, a suffix, infinity
    // and 1e99, which is beyond a float's range, are refused. The value of a refused row isn't
    // compared.
    const Case floats[] = {{"0.25", true, 0.25f}, {" 10 ", true, 10},  {"+3.5", true, 3.5f},
                           {"-5", true, -5},      {"1e2", true, 100},  {"1,5", false, 0},
                           {"", false, 0},        {"0.25f", false, 0}, {"inf", false, 0},
                           {"1e99", false, 0},    {"+-1", false, 0}};
    for (const Case& c : floats) {
        float out = -1;
        EXPECT_EQ(ParseRemoteFloat(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(out, c.value) << c.text;
        }
    }
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    };
    // 2147483647 is the largest 32-bit value and one more is refused. Text with a fraction, as in
    // "1.0", is no integer here, even if the fraction is zero.
    const IntCase ints[] = {
        {"0", true, 0},           {" -1\n", true, -1}, {"+7", true, 7},    {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"1.0", false, 0},   {"0x10", false, 0}, {"", false, 0},
        {"12a", false, 0}};
    for (const IntCase& c : ints) {
        int32_t out = -1;
        EXPECT_EQ(ParseRemoteInt(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
    std::vector<int32_t> list;
    // List elements are read less strictly than a single integer: 3.0 counts as 3, though the
    // corrupt-data cases refuse 2.5.
    EXPECT_TRUE(ParseRemoteIntList(" [5, 3.0, -1] ", list));
    EXPECT_EQ(list, (std::vector<int32_t>{5, 3, -1}));
}

// The banner follows the ads facade's AdsRequested, in the game scene too (the loader survives the
// switch to it).
TEST_F(SceneLoaderTest, TheBannerIsShownWhenTheAdsFacadeHasRequestedItsAds) {
    vesk::Settings settings;
    settings.AndroidBannerAdUnitId = "banner-1";
    vesk::Settings::Override(settings);
    auto fakeAds = std::make_unique<platform::RecordingAdMediation>();
    platform::RecordingAdMediation* ads = fakeAds.get();
    platform::InstallAdMediation(std::move(fakeAds));
    {
        // Lives in a block of its own so that it's gone before the mediation fake is uninstalled.
        vesk::ads::VeskAds facade;
        LoaderStarts& s = Fresh();
        s.Launch(&facade);
        s.StepUntilGameScene();
        // Reaching the game scene doesn't request a banner by itself. It takes the facade's event.
        EXPECT_TRUE(ads->bannerRequests.empty());

        facade.PreInitializeMediation();
        facade.Init(vesk::ads::MediationMode::Mediated);
        // Set before the event is raised, so that a handler asking for the state during the call
        // finds it initialized.
        ads->initializedFlag = true;
        ads->initialized.Raise();  // the units are made, then AdsRequested
        ASSERT_EQ(ads->bannerRequests.size(), 1u);
        EXPECT_EQ(ads->bannerRequests[0].adUnitId, "banner-1");
        EXPECT_TRUE(facade.IsBannerShowing());
        starts.reset();  // the loader goes before the facade it listens to
        // The loader has to remove its handler when destroyed, or the facade would later call into
        // a dead object.
        EXPECT_EQ(facade.AdsRequested.Count(), 0u);
    }
    platform::InstallAdMediation(nullptr);
    // The settings override is global and would otherwise reach the tests that run after this one.
    vesk::Settings::Reset();
}

// The real desktop client against the emulator's remote-config service.
class SceneLoaderEmulatorTest : public pinwood_test::EmulatorSuite<> {};

TEST_F(SceneLoaderEmulatorTest, TheServicesValuesReachTheStoredConfiguration) {
    Emulator().Scenario(Json::parse(R"({"answers": {"RemoteConfig": {"entries":
        {"LevelOrder": "[30, 31, 32]", "CoinRewardByLevel": 80, "p_cv_t": "6"}}}})"));
    auto client = std::make_unique<platform::DesktopRemoteConfig>(Emulator().BaseUrl() + "/remote-config");
    platform::DesktopRemoteConfig* desktop = client.get();
    platform::InstallRemoteConfig(std::move(client));
    {
        // Declared in the inner block so that the runtime ends before the client is uninstalled.
        LoaderStarts s(pinwood_test::FreshDir("scene_loader", pinwood_test::CurrentTestName()));
        engine::LogCapture log;
        s.Launch();
        s.rt->StepFrame();  // the fetch goes out
        // Waits in real time for the answer while the manual clock stands still, so a slow
        // emulator can't use up the eight-second limit.
        desktop->WaitIdle();
        // The answer is taken up on the following frame, which also switches scenes. The fake
        // needs one frame in all because it answers within the first.
        EXPECT_EQ(s.StepUntilGameScene(), 1);
        EXPECT_TRUE(log.Contains("Success"));
        const Json stored = LoaderStarts::StoredConfig();
        EXPECT_EQ(stored["LevelOrder"], Json::array({30, 31, 32}));
        EXPECT_EQ(stored["CoinRewardByLevel"], 80);
        // The service sent p_cv_t as a string and the coins as a number, and both have to arrive
        // as integers. The default of p_cv_t is 4, so 6 can only come from the service.
        EXPECT_EQ(PlayerPrefs::GetInt("p_cv_t"), 6);
        EXPECT_EQ(s.sdkStarts, 1);
        EXPECT_EQ(Emulator().Requests("RemoteConfig").size(), 1u);
    }
    platform::InstallRemoteConfig(nullptr);
}

}  // namespace
}  // namespace pinwood
