// The desktop remote-config client against the emulator's remote-config service: defaults, fetch,
// activate, throttling on 429, the cache age, and values kept across runs.

#include "platform/desktop_remote_config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/test_emulator.h"

namespace platform {
namespace {

using testing_support::EmulatorProcess;
using testing_support::Json;
using testing_support::TempDir;

class RemoteConfigTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { emulator = new EmulatorProcess("remote_config"); }
    static void TearDownTestSuite() {
        delete emulator;
        emulator = nullptr;
    }
    void SetUp() override {
        if (!emulator->Ok()) GTEST_SKIP() << emulator->Why();
        emulator->Reset();
        emulator->Scenario(Json::parse(
            R"({"answers": {"RemoteConfig": {"entries": {"sb": "7", "level_order": "[1,2]"}}}})"));
        cache =
            (TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) / "rc.json").string();
    }
    std::string Url() const { return emulator->BaseUrl() + "/remote-config"; }
    size_t Fetches() const { return emulator->Requests("RemoteConfig").size(); }

    // Fetch and wait for the completion, which arrives on the client's worker thread.
    static bool FetchNow(DesktopRemoteConfig& rc, double maxAge) {
        std::promise<bool> done;
        std::atomic<bool> onWorker{false};
        const auto caller = std::this_thread::get_id();
        rc.Fetch(maxAge, [&](bool ok) {
            onWorker = std::this_thread::get_id() != caller;
            done.set_value(ok);
        });
        const bool ok = done.get_future().get();
        EXPECT_TRUE(onWorker) << "completions run on a worker thread";
        rc.WaitIdle();
        return ok;
    }

    static inline EmulatorProcess* emulator = nullptr;
    std::string cache;
    double now = 1'700'000'000;
};

TEST_F(RemoteConfigTest, DefaultsUntilActivatedThenTheServicesValues) {
    DesktopRemoteConfig rc(Url(), cache, [this] { return now; });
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
    EXPECT_TRUE(FetchNow(rc, 0));
    EXPECT_EQ(Fetches(), 3u) << "cache age 0 always asks";
}

TEST_F(RemoteConfigTest, ThrottledAfter429UntilRetryAfterPasses) {
    emulator->Scenario(Json{{"faults", {{"remote_config", {{"status", 429}, {"body", "slow down"}}}}}});
    DesktopRemoteConfig rc(Url(), cache, [this] { return now; });
    EXPECT_FALSE(FetchNow(rc, 0));
    EXPECT_EQ(rc.LastFetchStatus(), FetchStatus::Failure);
    EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::Throttled);
    const size_t asked = emulator->Requests().size();

    emulator->Scenario(Json{{"faults", {{"remote_config", nullptr}}}});
    EXPECT_FALSE(FetchNow(rc, 0));
    EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::Throttled);
    EXPECT_EQ(emulator->Requests().size(), asked) << "a throttled client does not ask";

    now += DesktopRemoteConfig::kDefaultThrottleSeconds;
    EXPECT_TRUE(FetchNow(rc, 0));
    EXPECT_EQ(rc.LastFailureReason(), FetchFailureReason::None);
}

TEST_F(RemoteConfigTest, BadAnswersAndAddressesAreErrors) {
    const struct {
        const char* name;
        Json fault;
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
        emulator->Scenario(Json{{"faults", {{"remote_config", c.fault}}}});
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
