// The desktop remote-config client against the emulator's remote-config service: defaults, fetch,
// activate, throttling on 429, the cache age, and values kept across runs.

#include "platform/desktop_remote_config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include "tests/support/emulator_suite.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

// These tests follow a value through the client: default, fetched, activated, then saved in the
// cache file for the next run. SetUp gives the emulator two entries to serve, and FetchNow turns
// the asynchronous fetch into a blocking call. Fetches() counts what the emulator received, which
// tells a real request from an answer out of the cache. Every client reads its clock from now, so
// a test moves time by adding to it.
class RemoteConfigTest : public pinwood_test::EmulatorSuite<> {
  protected:
    void SetUp() override {
        ResetEmulatorOrSkip();
        // A skip inside the helper returns only from the helper, so SetUp has to leave by itself.
        if (IsSkipped()) return;
        Emulator().Scenario(Json::parse(
            R"({"answers": {"RemoteConfig": {"entries": {"sb": "7", "level_order": "[1,2]"}}}})"));
        cache =
            (pinwood_test::FreshDir("remote_config", pinwood_test::CurrentTestName()) / "rc.json").string();
    }
    std::string Url() const { return Emulator().BaseUrl() + "/remote-config"; }
    size_t Fetches() const { return Emulator().Requests("RemoteConfig").size(); }

    // Fetch and wait for the completion, which arrives on the client's worker thread.
    static bool FetchNow(DesktopRemoteConfig& rc, double maxAge) {
        std::promise<bool> done;
        std::atomic<bool> onWorker{false};
        const auto caller = std::this_thread::get_id();
        rc.Fetch(maxAge, [&](bool ok) {
            // Set before the promise, so the value is in place when get() below returns.
            onWorker = std::this_thread::get_id() != caller;
            done.set_value(ok);
        });
        const bool ok = done.get_future().get();
        EXPECT_TRUE(onWorker) << "completions run on a worker thread";
        // The callback refers to done and onWorker, which live in this call, so the worker has to
        // finish with them before the function returns.
        rc.WaitIdle();
        return ok;
    }

    std::string cache;
    double now = 1'700'000'000;
};

TEST_F(RemoteConfigTest, DefaultsUntilActivatedThenTheServicesValues) {
    DesktopRemoteConfig rc(Url(), cache, [this] { return now; });
    // sb is also served by the emulator and coins is not, so one key shows a default being
    // replaced and the other a default that stays.
    rc.SetDefaults({{"sb", "-1"}, {"coins", "50"}});
    EXPECT_EQ(rc.LastFetchStatus(), FetchStatus::NoFetchYet);
    EXPECT_EQ(rc.GetValue("sb"), "-1");

    ASSERT_TRUE(FetchNow(rc, 0));
    EXPECT_EQ(rc.LastFetchStatus(), FetchStatus::Success);
    EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::None);
    EXPECT_EQ(rc.GetValue("sb"), "-1") << "fetched values wait for Activate";

    EXPECT_TRUE(rc.Activate());
    EXPECT_FALSE(rc.Activate()) << "nothing new the second time";
    EXPECT_EQ(rc.GetValue("sb"), "7");
    EXPECT_EQ(rc.GetValue("level_order"), "[1,2]");
    EXPECT_EQ(rc.GetValue("coins"), "50") << "keys the service lacks keep their defaults";
    EXPECT_EQ(rc.GetValue("nothing"), "");

    // A new run reads the activated values before any fetch.
    DesktopRemoteConfig next(Url(), cache, [this] { return now; });
    // This client has no defaults, so "7" can come only from the cache file. The first client is
    // still alive, so the file was written before its destructor.
    EXPECT_EQ(next.GetValue("sb"), "7");
}

TEST_F(RemoteConfigTest, CacheAgeSkipsTheServiceWhileFresh) {
    DesktopRemoteConfig rc(Url(), cache, [this] { return now; });
    ASSERT_TRUE(FetchNow(rc, 0));
    ASSERT_EQ(Fetches(), 1u);
    EXPECT_TRUE(FetchNow(rc, 3600));
    EXPECT_EQ(Fetches(), 1u) << "a fetch younger than the cache age is answered from the cache";
    now += 3601;
    EXPECT_TRUE(FetchNow(rc, 3600));
    EXPECT_EQ(Fetches(), 2u);
    // The fetch just above renewed the age at this same time, so only the 0 can cause a third
    // request.
    EXPECT_TRUE(FetchNow(rc, 0));
    EXPECT_EQ(Fetches(), 3u) << "cache age 0 always asks";
}

TEST_F(RemoteConfigTest, ThrottledAfter429UntilRetryAfterPasses) {
    Emulator().Scenario(Json{{"faults", {{"remote_config", {{"status", 429}, {"body", "slow down"}}}}}});
    DesktopRemoteConfig rc(Url(), cache, [this] { return now; });
    EXPECT_FALSE(FetchNow(rc, 0));
    EXPECT_EQ(rc.LastFetchStatus(), FetchStatus::Failure);
    EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::Throttled);
    const size_t asked = Emulator().Requests().size();

    // A null fault removes the 429, so the service would answer again. The next failure therefore
    // comes from the client's own wait.
    Emulator().Scenario(Json{{"faults", {{"remote_config", nullptr}}}});
    EXPECT_FALSE(FetchNow(rc, 0));
    EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::Throttled);
    EXPECT_EQ(Emulator().Requests().size(), asked) << "a throttled client does not ask";

    // Moves the clock by exactly the wait, so a fetch at its very end must already be allowed.
    now += DesktopRemoteConfig::kDefaultThrottleSeconds;
    EXPECT_TRUE(FetchNow(rc, 0));
    EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::None);
}

TEST_F(RemoteConfigTest, ADamagedCacheKeepsWhatStillReads) {
    // A field of the wrong type is dropped alone: in the second row n is a number, yet sb still
    // reads "7". Without a usable active object sb reads as empty, because no defaults are set
    // here.
    const struct {
        const char* text;
        const char* sb;  // the active value read at start
    } cases[] = {
        {R"({"active": {"sb": "7"}, "fetch_time": "yesterday", "fetched_unactivated": 1})", "7"},
        {R"({"active": {"sb": "7", "n": 3}, "fetched": [1], "fetch_time": null})", "7"},
        {R"({"active": "nonsense"})", ""},
        {"[1, 2]", ""},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, before the client reads the
        // file, and trunc removes what the previous row's client saved.
        std::ofstream(cache, std::ios::trunc) << c.text;
        DesktopRemoteConfig rc(Url(), cache, [this] { return now; });
        EXPECT_EQ(rc.GetValue("sb"), c.sb) << c.text;
        EXPECT_FALSE(rc.Activate()) << c.text << ": nothing fetched waits";
        EXPECT_TRUE(FetchNow(rc, 3600)) << c.text << ": no fetch time on record, so it asks";
    }
    // FetchNow also returns true for an answer from the cache, so this count is what proves that
    // each row asked the service.
    EXPECT_EQ(Fetches(), std::size(cases));
}

TEST_F(RemoteConfigTest, BadAnswersAndAddressesAreErrors) {
    const struct {
        const char* name;
        Json fault;
        // Empty means the emulator's own address, and "-" stands for an address that is really
        // empty.
        std::string url;
    } cases[] = {
        {"server error", Json{{"status", 500}, {"body", "oops"}}, ""},
        {"not JSON", Json{{"status", 200}, {"body", "nonsense"}}, ""},
        {"wrong shape", Json{{"status", 200}, {"body", "{\"entries\": [1, 2]}"}}, ""},
        {"outage", Json{{"outage", true}}, ""},
        {"no address", nullptr, "-"},
        {"file scheme", nullptr, "file:///etc"},
    };
    for (const auto& c : cases) {
        Emulator().Scenario(Json{{"faults", {{"remote_config", c.fault}}}});
        // A new client without a cache path for each row keeps failures and values from carrying
        // over to the next.
        DesktopRemoteConfig rc(c.url.empty() ? Url() : c.url == "-" ? "" : c.url, {}, [this] { return now; });
        rc.SetDefaults({{"sb", "-1"}});
        EXPECT_FALSE(FetchNow(rc, 0)) << c.name;
        EXPECT_EQ(rc.LastFetchStatus(), FetchStatus::Failure) << c.name;
        EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::Error) << c.name;
        EXPECT_FALSE(rc.Activate()) << c.name;
        EXPECT_EQ(rc.GetValue("sb"), "-1") << c.name;
    }
}

}  // namespace
}  // namespace platform
