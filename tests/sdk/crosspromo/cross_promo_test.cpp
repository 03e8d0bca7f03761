// Cross-promotion against the real emulator on loopback: the list request, the installed-game
// skip, the cached video and its 60 days, the file names made from hostile server texts, a
// download that is no video, and the panel's tracking links and events.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../analytics/facade_fixture.h"
#include "../analytics/transport_fixture.h"
#include "engine/render/graphics.h"
#include "platform/desktop_video_player.h"
#include "platform/fakes.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/request_runner.h"
#include "sdk/crosspromo/cross_promotion_panel.h"
#include "sdk/crosspromo/vesk_cross_promo.h"
#include "tests/support/emulator_suite.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, so a
// caller's check for emptiness also covers a missing file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces an existing file. The stream closes at the end of the statement, so the bytes can be
// read back at once.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A list entry of the emulator's cross-promotion service.
Json Game(const std::string& id, const std::string& bundle, const std::string& video) {
    // The texts and tracking links are built from the id, so "forest" gives "Play forest" and "Try
    // forest!" and an entry can be recognised wherever it turns up. The video name is a separate
    // argument, which lets several games share one clip.
    return Json{{"android_bundle_id", bundle},
                {"app_store_id", ""},
                {"button_text", "Play " + id},
                {"format", 0},
                {"text", "Try " + id + "!"},
                {"url", "{{crosspromo}}/videos/" + video},
                {"impression_url", "{{crosspromo}}/track/impression?game_id=" + id},
                {"click_url", "{{crosspromo}}/track/click?game_id=" + id},
                {"game_id", id},
                {"game_name", id + " game"},
                {"creative", id + "-15s"}};
}

// Runs the promotion code against the emulator, with the installed-app list and the address opener
// replaced by recording fakes. Tests prepare storage or a scenario first, call StartRun when
// stored data should be restored, then call Init and step frames until the answers are in.
class CrossPromoTest : public pinwood_test::EmulatorSuite<pinwood_test::FacadeFixture> {
  protected:
    void SetUp() override {
        EmulatorSuite::SetUp();
        // A skip inside the base SetUp leaves only that function, so it has to be checked again
        // here before the emulator is used.
        if (IsSkipped()) return;
        Settings::Override(pinwood_test::TransportSettings(Emulator().BaseUrl()));
        auto apps = std::make_unique<platform::FakeInstalledApps>();
        // The platform takes ownership of each fake, so a plain pointer is kept before the move
        // for the tests to read and set.
        installed = apps.get();
        platform::InstallInstalledApps(std::move(apps));
        auto opener = std::make_unique<platform::RecordingUrlOpener>();
        urls = opener.get();
        platform::InstallUrlOpener(std::move(opener));
    }
    // Also runs after a skipped SetUp, so it must not touch the fakes through their pointers. The
    // platform hooks are global and are cleared here, or the next test would inherit them.
    void TearDown() override {
        platform::InstallVideoPlayerFactory(nullptr);
        platform::InstallUrlOpener(nullptr);
        platform::InstallInstalledApps(nullptr);
        FacadeFixture::TearDown();
    }

    /// Runs frames until `done` holds (bounded by 20 s of real time for the emulator's answers).
    bool RunUntil(const std::function<bool()>& done) {
        // The limit uses the real clock because the emulator answers in real time, however many
        // frames have run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the first frame and before the deadline, so one that
        // already holds costs no frame. On timeout the caller gets false and its assertion fails
        // instead of the test hanging.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt->StepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let the emulator answer
        }
        return true;
    }
    /// Runs frames until the emulator has seen `count` requests of `endpoint` and the runner is idle.
    bool RunUntilRequests(const std::string& endpoint, size_t count) {
        // A request seen by the emulator may still have its answer on the way, so the runner must
        // be idle too. A runner that does not exist counts as idle. More than `count` requests
        // also pass, so tests that need an exact number check it themselves.
        return RunUntil([&] {
            RequestRunner* r = RequestRunner::NullableInstance();
            return Emulator().Requests(endpoint).size() >= count && (!r || r->InFlight() == 0);
        });
    }

    // Looked up on each call and not stored, so it stays right after StartRun begins another run.
    static VeskCrossPromo& Promo() { return *VeskCrossPromo::Instance(); }
    static bool Stored(const char* key) { return EngineStorage::Instance().HasKey(key); }

    /// Stores a chosen game cached at `cachedAt`, with a video file when `withFile`.
    static void StoreCache(const std::string& record, int64_t cachedAt, bool withFile, const fs::path& base) {
        // Writes what a finished caching run leaves behind: the record as JSON text and the time
        // in milliseconds as decimal text.
        EngineStorage::Instance().SetString(Constants::CrossPromotionData, record);
        EngineStorage::Instance().SetString(Constants::CrossPromotionCacheTime, std::to_string(cachedAt));
        fs::create_directories(base);
        // The name is fixed, so it fits records whose id is "woodland" and whose address ends in
        // ".mp4".
        if (withFile) WriteFile(base / "woodland.mp4", "cached bytes");
    }
    fs::path CacheFolder() const { return fs::path(dataDir) / VeskCrossPromo::kFolderName; }

    // Both pointers are borrowed from the platform and are valid only while these fakes stay
    // installed.
    platform::FakeInstalledApps* installed = nullptr;
    platform::RecordingUrlOpener* urls = nullptr;
};

// The smallest record the restore tests need. Its id and the extension of its address together
// give woodland.mp4, the name StoreCache writes.
constexpr const char* kWoodlandRecord =
    R"({"android_bundle_id":"com.pinwood.woodland","url":"http://x/videos/woodland.mp4","game_id":"woodland"})";

// The file name is the cleaned id plus the extension of the address. Dots, slashes, backslashes
// and colons in the id become underscores one for one, so "../../etc/passwd" starts with six
// underscores. An empty id becomes "video".
TEST_F(CrossPromoTest, CacheFileNamesStayPlainWhateverTheServerSends) {
    struct Case {
        std::string id, url, expected;
    };
    const std::vector<Case> cases = {
        {"woodland", "http://h/crosspromo/videos/woodland.mp4", "woodland.mp4"},
        {"woodland", "http://h/crosspromo/videos/woodland", "woodland"},
        {"woodland", "http://h/v.dir/clip", "woodland"},  // a dot in a folder is no extension
        {"woodland", "http://h/clip.mp4?name=x.exe#a.b", "woodland.mp4"},  // query and fragment don't count
        {"../../etc/passwd", "http://h/a.mp4", "______etc_passwd.mp4"},
        {"..", "http://h/v..", "__"},
        {"a\\b/c:d", "http://h/v.webm", "a_b_c_d.webm"},
        {"", "http://h/v.mp4", "video.mp4"},
        {"x", "http://h/v.%2e%2e%2fevil", "x"},  // an extension of other characters is dropped
        {"x", "http://h/v.abcdefghi", "x"},      // and one too long
        {"x", "http://example.com", "x"},
        {std::string(300, 'g'), "http://h/v.mp4", std::string(VeskCrossPromo::kMaxIdLength, 'g') + ".mp4"},
    };
    const fs::path base = CacheFolder();
    for (const Case& c : cases) {
        // The id is shortened for the trace because one of them is 300 characters long.
        SCOPED_TRACE(c.id.substr(0, 20) + " " + c.url);
        const std::string name = VeskCrossPromo::CacheFileName(c.id, c.url);
        EXPECT_EQ(name, c.expected);
        GetCrossPromotionResponse game;
        game.GameId = c.id;
        game.Url = c.url;
        const fs::path path = Promo().VideoPath(game);
        // A separator or a parent step left in the name would change the parent folder, so this
        // equality shows that the path stays inside the cache.
        EXPECT_EQ(path.parent_path(), base);
        EXPECT_EQ(path.filename().string(), name);
    }
}

// The limit is inclusive: at exactly kCacheMillis the cache is still ready, and one millisecond
// later the record, its time and the file are all gone. A missing file makes the cache unready but
// keeps the record, and a corrupt record stays in storage together with its file.
TEST_F(CrossPromoTest, ARestoredCacheLastsExactlySixtyDays) {
    struct Case {
        const char* name;
        int64_t age;
        bool withFile;
        std::string record;
        bool ready, recordKept, fileKept;
    };
    const std::vector<Case> cases = {
        {"on the last millisecond", VeskCrossPromo::kCacheMillis, true, kWoodlandRecord, true, true, true},
        {"one millisecond later", VeskCrossPromo::kCacheMillis + 1, true, kWoodlandRecord, false, false,
         false},
        {"fresh but the file is gone", 1000, false, kWoodlandRecord, false, true, false},
        {"a corrupt record", 1000, true, "{not json", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineStorage::Instance().Delete(Constants::CrossPromotionData);
        // The order matters: the cache is stored at the current time, the clock then moves by the
        // age under test, and StartRun restores what is left.
        StoreCache(c.record, pinwood_test::FacadeNow(), c.withFile, CacheFolder());
        Advance(c.age);
        StartRun();
        EXPECT_EQ(Promo().IsReady(), c.ready);
        // A game can be known without being ready, as when only its file is gone. A corrupt record
        // is kept in storage but yields no game, hence the comparison with the good record.
        EXPECT_EQ(Promo().Game().has_value(), c.ready || (c.recordKept && c.record == kWoodlandRecord));
        EXPECT_EQ(Stored(Constants::CrossPromotionData), c.recordKept);
        EXPECT_EQ(Stored(Constants::CrossPromotionCacheTime), c.recordKept);
        EXPECT_EQ(fs::exists(CacheFolder() / "woodland.mp4"), c.fileKept);
        // The first case leaves its video behind, and the case without a file would find it.
        // Removing a file that is already gone does no harm here.
        fs::remove(CacheFolder() / "woodland.mp4");
    }
}

TEST_F(CrossPromoTest, AReadyCacheMakesNoRequestAndOnlySaysReady) {
    // Stored before StartRun, because the cache is read when the run starts and not when Init is
    // called.
    StoreCache(kWoodlandRecord, pinwood_test::FacadeNow(), true, CacheFolder());
    StartRun();
    int ready = 0;
    // Set before Init, since with a ready cache there is no request to wait for and the callback
    // may come straight away.
    Promo().OnCrossPromotionReady = [&] { ++ready; };
    Promo().Init("idfa-1");
    rt->StepFrames(5);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(Emulator().Requests("CrossPromo").empty());
}

TEST_F(CrossPromoTest, InstalledGamesAreSkippedAndTheFirstOtherIsCached) {
    // The first game is installed, so the second must be chosen. All three name the same clip,
    // which means the choice has to be checked by game id and not by the video.
    Emulator().Scenario(
        Json{{"answers",
              {{"CrossPromo", Json::array({Game("forest", "com.pinwood.forest", "woodland.mp4"),
                                           Game("woodland", "com.pinwood.woodland", "woodland.mp4"),
                                           Game("meadow", "com.pinwood.meadow", "woodland.mp4")})}}}});
    installed->installed = {"com.pinwood.forest"};
    int ready = 0;
    Promo().OnCrossPromotionReady = [&] { ++ready; };
    Promo().Init("idfa-1");
    ASSERT_TRUE(RunUntil([&] { return ready > 0; }));

    // All three bundles are asked about although the second already qualifies, so the whole list
    // is filtered before one game is taken.
    EXPECT_EQ(installed->asked,
              (std::vector<std::string>{"com.pinwood.forest", "com.pinwood.woodland", "com.pinwood.meadow"}));
    ASSERT_TRUE(Promo().Game());
    EXPECT_EQ(Promo().Game()->GameId, "woodland");
    EXPECT_TRUE(Promo().IsReady());
    EXPECT_EQ(Promo().LastCacheTime(), pinwood_test::FacadeNow());
    EXPECT_EQ(EngineStorage::Instance().GetString(Constants::CrossPromotionCacheTime),
              std::to_string(pinwood_test::FacadeNow()));
    EXPECT_EQ(Json::parse(EngineStorage::Instance().GetString(Constants::CrossPromotionData))["game_id"],
              "woodland");
    const std::string video = ReadFile(CacheFolder() / "woodland.mp4");
    // Checked apart from the decoding below, so a failure tells a missing or empty download from
    // one that is damaged.
    EXPECT_FALSE(video.empty());
    EXPECT_TRUE(platform::IsDecodableVideo((CacheFolder() / "woodland.mp4").string()));

    const Json requests = Emulator().Requests("CrossPromo");
    ASSERT_EQ(requests.size(), 1u);
    const Json body = requests[0].value("request", Json());
    EXPECT_EQ(body.value("idfa", ""), "idfa-1");
    EXPECT_EQ(body.value("os", ""), "android");
    EXPECT_EQ(body.value("version", ""), "v1");

    // The next start uses the cache: no request.
    StartRun();
    EXPECT_TRUE(Promo().IsReady());
    Promo().Init("idfa-1");
    rt->StepFrames(5);
    // The emulator's list of requests runs on across StartRun, so a count still at 1 means that
    // the second start sent nothing.
    EXPECT_EQ(Emulator().Requests("CrossPromo").size(), 1u);
}

// Whatever the reason that no game can be used, the old record is removed as well, so a later
// start does not restore a game the service no longer offers. No case gets as far as asking for a
// video.
TEST_F(CrossPromoTest, AllInstalledOrAFailedListLeavesNothingCached) {
    struct Case {
        const char* name;
        Json scenario;
    };
    const std::vector<Case> cases = {
        {"every game installed",
         Json{{"answers",
               {{"CrossPromo", Json::array({Game("woodland", "com.pinwood.woodland", "woodland.mp4")})}}}}},
        {"an empty list", Json{{"answers", {{"CrossPromo", Json::array()}}}}},
        {"the service fails", Json{{"faults", {{"CrossPromo", {{"status", 500}}}}}}},
        {"a video address that is no web address",
         Json{{"answers", {{"CrossPromo", Json::array({[] {
                                Json game = Game("meadow", "com.pinwood.meadow", "woodland.mp4");
                                // The entry is otherwise usable and its game is not installed, so
                                // the scheme of the address is the only reason to turn it down.
                                game["url"] = "file:///etc/hostname";
                                return game;
                            }()})}}}}},
    };
    installed->installed = {"com.pinwood.woodland"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's scenario and its requests. With old requests still listed,
        // the wait below would end at once.
        Emulator().Reset();
        Emulator().Scenario(c.scenario);
        // The age is exactly the limit, so the record survives the restore. Without its file it is
        // not ready, which makes Init ask the service.
        StoreCache(kWoodlandRecord, pinwood_test::FacadeNow() - VeskCrossPromo::kCacheMillis, false,
                   CacheFolder());
        StartRun();  // fresh: the stored game is kept but its file is missing, so Init asks
        Promo().Init("idfa-1");
        ASSERT_TRUE(RunUntilRequests("CrossPromo", 1));
        // A few more frames let the answer be handled to the end and give an unwanted download
        // time to show up.
        rt->StepFrames(3);
        EXPECT_FALSE(Promo().IsReady());
        EXPECT_FALSE(Stored(Constants::CrossPromotionData));
        EXPECT_FALSE(Stored(Constants::CrossPromotionCacheTime));
        EXPECT_TRUE(Emulator().Requests("Video").empty());
    }
}

// Each of the three refusals switches off one condition and leaves the other two on, so no refusal
// can hide behind another.
TEST_F(CrossPromoTest, TheConfigurationStartsItOnlyWithAPanelAndBothSwitchesOn) {
    struct Case {
        const char* name;
        bool panel, local;
        const char* remote;
        bool requested;
    };
    const std::vector<Case> cases = {
        {"panel and both switches", true, true, "1", true},
        {"no panel in the scene", false, true, "1", false},
        {"the setting off", true, false, "1", false},
        {"the configuration off", true, true, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emulator().Reset();
        // A new run for each case, because the panel built in the first one would otherwise still
        // be there for the case without a panel.
        StartRun();
        Settings settings = pinwood_test::TransportSettings(Emulator().BaseUrl());
        settings.UseCrossPromotion = c.local;
        Settings::Override(settings);
        // This identifier must come back as the "idfa" of the list request, which shows that the
        // starter passes it on.
        Started().SetAdvertisingIdentifier("ad-42");
        // Built before Configure, since the configuration is what triggers the starter and the
        // panel has to be found at that moment.
        if (c.panel) BuildCrossPromotionPanel();
        VeskGameConfig::Instance().CrossPromotionStarter = StartCrossPromotion;  // as the SDK's root sets it
        Configure({{"use_cross_promotion", c.remote}});
        if (c.requested) {
            ASSERT_TRUE(RunUntilRequests("CrossPromo", 1));
            EXPECT_EQ(Emulator().Requests("CrossPromo")[0]["request"].value("idfa", ""), "ad-42");
        } else {
            // There is no event to wait for when nothing should happen, so a fixed number of
            // frames gives a wrong request its chance.
            rt->StepFrames(10);
            EXPECT_TRUE(Emulator().Requests("CrossPromo").empty());
        }
    }
    // The hook outlives the run, so it is cleared to keep later tests' configurations from
    // starting promotions.
    VeskGameConfig::Instance().CrossPromotionStarter = nullptr;
}

// The setting is a comma-separated list. Spaces around a name are trimmed and blank entries
// dropped, so this text gives two names and the empty id is not installed. Names are compared
// whole: "com.pinwood" does not match "com.pinwood.forest".
TEST_F(CrossPromoTest, TheInstalledAppsSettingNamesTheGamesTheDesktopHas) {
    Settings settings = pinwood_test::TransportSettings(Emulator().BaseUrl());
    settings.InstalledApps = " com.pinwood.forest ,com.pinwood.meadow,, ";
    Settings::Override(settings);
    // Called after the override so that it sees the list. It puts the real service in place of the
    // fake from SetUp, so `installed` must not be used after this line.
    ConnectPlatformServices();
    for (const auto& [id, expected] :
         std::vector<std::pair<std::string, bool>>{{"com.pinwood.forest", true},
                                                   {"com.pinwood.meadow", true},
                                                   {"com.pinwood.woodland", false},
                                                   {"com.pinwood", false},
                                                   {"", false}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(DeviceUtils::IsTarnAppInstalled(id), expected);
    }
}

TEST_F(CrossPromoTest, ADownloadThatIsNoVideoIsDeletedAndNotFetchedAgain) {
    const fs::path scenarioDir = Emulator().Folder() / "data";
    fs::create_directories(scenarioDir);
    // A page of HTML under an .mp4 name: the transfer itself succeeds, and only looking at the
    // content can tell that it is no video.
    WriteFile(scenarioDir / "fake.mp4", "<html>not a video</html>");
    Json scenario = {
        {"answers", {{"CrossPromo", Json::array({Game("woodland", "com.pinwood.woodland", "fake.mp4")})}}},
        {"videos", {{"fake.mp4", (scenarioDir / "fake.mp4").string()}}}};
    Emulator().Scenario(scenario);
    int ready = 0;
    Promo().OnCrossPromotionReady = [&] { ++ready; };
    Promo().Init("idfa-1");
    ASSERT_TRUE(RunUntilRequests("Video", 1));
    // Sixty further frames would reveal a retry of the list or the video. The exact counts below
    // rely on this wait.
    rt->StepFrames(60);
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(Promo().IsReady());
    EXPECT_FALSE(fs::exists(CacheFolder() / "woodland.mp4"));
    EXPECT_FALSE(Stored(Constants::CrossPromotionData));
    // Exactly one request of each kind: the bad clip is neither fetched again nor replaced by
    // asking for a new list.
    EXPECT_EQ(Emulator().Requests("Video").size(), 1u);
    EXPECT_EQ(Emulator().Requests("CrossPromo").size(), 1u);
}

// Adds a bare panel and a player that records its calls, so the panel's logic can be tested
// without decoding or drawing.
class CrossPromoPanelTest : public CrossPromoTest {
  protected:
    void SetUp() override {
        CrossPromoTest::SetUp();
        if (IsSkipped()) return;
        // Has to be in place before the panel creates its player, because Player() below casts to
        // this type without a check.
        platform::InstallVideoPlayerFactory(
            [] { return std::make_unique<platform::RecordingVideoPlayer>(); });
        Started();
    }
    CrossPromotionPanel& Panel() {
        CrossPromotionPanel* panel = CrossPromotionPanel::Instance();
        // An unset CrossPromoGO marks a panel that is not wired yet. The first call creates the
        // objects a scene would supply, and later calls return the same panel untouched.
        if (!panel->CrossPromoGO) {
            engine::GameObject* shown = engine::GameObject::Create("CrossPromo");
            // Starts hidden, so that an active object later can only be the work of Show.
            shown->SetActive(false);
            panel->CrossPromoGO = shown;
            panel->HeadlineText = engine::GameObject::Create("Headline")->AddComponent<engine::Text>();
            panel->ButtonText = engine::GameObject::Create("Button")->AddComponent<engine::Text>();
            panel->Image = engine::GameObject::Create("Video")->AddComponent<engine::RawImage>();
        }
        return *panel;
    }
    platform::RecordingVideoPlayer& Player() {
        // The cast is unchecked and holds only because of the factory installed in SetUp.
        return *static_cast<platform::RecordingVideoPlayer*>(Panel().Player());
    }
    /// Hits of the emulator's tracking links, as "impression game_id" lines.
    std::vector<std::string> Hits() const {
        std::vector<std::string> hits;
        for (const auto& r : Emulator().Requests("Track")) {
            const std::string path = r.value("path", "");
            // Takes what follows the last slash of the path, so ".../track/click" with
            // game_id=woodland becomes "click woodland". The emulator's order is kept, which lets
            // tests compare sequences.
            hits.push_back(path.substr(path.rfind('/') + 1) + " " + r["query"].value("game_id", ""));
        }
        return hits;
    }
};

TEST_F(CrossPromoPanelTest, ShowPlaysTheCachedVideoAndTracksItsImpressionAndClick) {
    // Showing before a game is chosen is dropped, not saved for later: the single impression
    // expected further down would otherwise become two.
    Panel().Show();
    rt->StepFrames(3);
    EXPECT_TRUE(Player().calls.empty());  // nothing chosen: nothing happens

    // No scenario is set, so the headline and button text checked below come from the emulator's
    // own list.
    Promo().Init("idfa-1");
    ASSERT_TRUE(RunUntil([&] { return Promo().IsReady(); }));
    Panel().Show();
    rt->StepFrames(3);
    EXPECT_EQ(Player().url, "file://" + (CacheFolder() / "woodland.mp4").string());
    EXPECT_EQ(Panel().HeadlineText->Content(), "Try Woodland Blocks!");
    EXPECT_EQ(Panel().ButtonText->Content(), "Play now");
    EXPECT_TRUE(Panel().CrossPromoGO->ActiveSelf());
    EXPECT_TRUE(Player().IsPlaying());
    ASSERT_TRUE(Panel().VideoTexture());
    // The image must show the very texture the panel renders the video into, not merely have some
    // texture.
    EXPECT_EQ(Panel().Image->GetTexture(), Panel().VideoTexture());

    Panel().OnPlayClick();
    // Both hits travel over the network, so the test waits for two before comparing their order.
    ASSERT_TRUE(RunUntilRequests("Track", 2));
    EXPECT_EQ(Hits(), (std::vector<std::string>{"impression woodland", "click woodland"}));
    // The store page is the only address opened: tracking links never reach the browser.
    EXPECT_EQ(urls->opened, (std::vector<std::string>{"market://details?id=com.pinwood.woodland"}));
    std::vector<std::string> promoEvents;
    // The transport also holds other events of the session, so only the types starting with
    // "cross_promo" are picked, in the order they were sent.
    for (const std::string& type : transport->Types())
        if (type.rfind("cross_promo", 0) == 0) promoEvents.push_back(type);
    EXPECT_EQ(promoEvents, (std::vector<std::string>{"cross_promo_impression", "cross_promo_click"}));
}

TEST_F(CrossPromoPanelTest, APlayerErrorHidesThePanel) {
    Promo().Init("idfa-1");
    ASSERT_TRUE(RunUntil([&] { return Promo().IsReady(); }));
    // Set before Show, so the player already fails on its first attempt to open the video.
    Player().failure = "cannot open";
    Panel().Show();
    rt->StepFrames(3);
    EXPECT_FALSE(Panel().CrossPromoGO->ActiveSelf());
    EXPECT_FALSE(Player().IsPlaying());
    rt->StepFrames(3);
    // An impression counts only once the video plays, so a failed start must leave no tracking
    // request, even after some further frames.
    EXPECT_TRUE(Emulator().Requests("Track").empty());
}

/// Pixels of a picture that differ by more than a little in any channel.
size_t DifferentPixels(const engine::Texture& a, const engine::Texture& b) {
    size_t n = 0;
    // Pixels are four bytes each. The loop stops at the end of the shorter picture, so pictures of
    // different sizes are compared over their common part only.
    for (size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 8) {
                // A channel has to differ by at least 9 of 255, which ignores small rounding
                // differences. The break counts a pixel once even if several channels differ, and
                // alpha is not compared.
                ++n;
                break;
            }
    return n;
}

// Uses the plain fixture and not the panel one, so no player factory is installed and the panel
// gets the real decoder, as the cast below confirms.
TEST_F(CrossPromoTest, ThePanelShowsTheDecodedVideoAndItsPicturesMove) {
    engine::GraphicsOptions options;
    options.headless = true;
    options.msaaSamples = 1;
    std::string error;
    // A machine that cannot render without a window skips the test, since that says nothing about
    // the panel.
    if (!engine::Graphics::Get().Init(options, &error)) GTEST_SKIP() << "no headless rendering: " << error;
    Started();
    Promo().Init("idfa-1");
    ASSERT_TRUE(RunUntil([&] { return Promo().IsReady(); }));

    CrossPromotionPanel* panel = BuildCrossPromotionPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(dynamic_cast<platform::DesktopVideoPlayer*>(panel->Player()), nullptr);
    auto shot = [&](const std::string& name) {
        auto picture = engine::Graphics::Get().ReadPixels();
        const fs::path file = fs::path(dataDir) / (name + ".png");
        EXPECT_TRUE(picture && picture->WritePng(file.string())) << file;
        std::cout << "panel screenshot: " << file.string() << "\n";
        return picture;
    };
    // The picture before Show is the baseline against which the panel's appearance is measured.
    const auto hidden = shot("hidden");
    panel->Show();
    rt->StepFrames(2);
    ASSERT_TRUE(panel->CrossPromoGO->ActiveSelf());
    ASSERT_TRUE(panel->VideoTexture());
    const auto first = shot("panel-first");
    rt->StepFrames(45);  // three quarters of a second of video
    const auto later = shot("panel-later");
    ASSERT_TRUE(hidden && first && later);
    // The size is in bytes, four to a pixel, so an eighth of it is half the pixels. A picture of
    // 100 by 100 has 40000 bytes, and more than 5000 of its 10000 pixels must change.
    EXPECT_GT(DifferentPixels(*hidden, *first), hidden->pixels.size() / 8);  // the panel shows
    EXPECT_GT(DifferentPixels(*first, *later), 100u);                        // and the video moves
    EXPECT_GT(panel->Player()->Frame().number, 3);
    // The impression belongs to the showing and not to the frames, so dozens of frames still give
    // one hit.
    EXPECT_EQ(Emulator().Requests("Track").size(), 1u);  // one impression
}

TEST(DesktopVideoPlayerTest, DecodesTheClipIntoPicturesThatChange) {
    // The path of the clip is a macro supplied by the build, so the test depends on no working
    // folder.
    const std::string clip = VESK_CROSSPROMO_CLIP;
    ASSERT_TRUE(platform::IsDecodableVideo(clip));
    platform::DesktopVideoPlayer player;
    int started = 0;
    std::vector<std::string> errors;
    player.Started = [&] { ++started; };
    player.Error = [&](const std::string& m) { errors.push_back(m); };
    player.SetUrl("file://" + clip);
    player.Prepare();
    // Checked with no Advance in between: preparing is finished when Prepare returns, and Play
    // likewise reports Started before it returns.
    ASSERT_TRUE(player.IsPrepared());
    player.Play();
    EXPECT_EQ(started, 1);
    // A copy, because the player's current frame is replaced by Advance and the old picture is
    // needed for the comparison.
    const platform::VideoFrame first = player.Frame();
    EXPECT_EQ(first.width, 160);
    EXPECT_EQ(first.height, 120);
    // Four bytes per pixel with no padding between rows: 160 * 120 * 4 is 76800.
    EXPECT_EQ(first.rgba.size(), 160u * 120u * 4u);
    player.Advance(0.5);
    EXPECT_GT(player.Frame().number, first.number);
    EXPECT_NE(player.Frame().rgba, first.rgba);
    // A hundred steps of 0.1 add up to ten seconds of video time. Reaching the end must neither
    // stop the player nor raise an error.
    for (int i = 0; i < 100; ++i) player.Advance(0.1);  // past the end: it loops
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(errors.empty());

    // The process id in the name keeps test processes running at the same time from sharing the
    // file.
    const fs::path text = fs::temp_directory_path() / ("not-a-video-" + std::to_string(::getpid()) + ".mp4");
    WriteFile(text, "plain text");
    std::string why;
    EXPECT_FALSE(platform::IsDecodableVideo(text.string(), &why));
    EXPECT_FALSE(why.empty());
    // The same player is used again after a good video, so this also shows that a failed Prepare
    // does not leave the earlier prepared state standing.
    player.SetUrl("file://" + text.string());
    player.Prepare();
    EXPECT_FALSE(player.IsPrepared());
    // The list was empty before, so this one entry belongs to the text file and is reported once.
    EXPECT_EQ(errors.size(), 1u);
    fs::remove(text);
}

}  // namespace
}  // namespace vesk
