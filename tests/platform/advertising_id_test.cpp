// The desktop's advertising id and social-network SDK: the id is one random GUID kept in the data
// directory (the same on every later run, a broken file replaced, an unwritable one still
// answered), the answer and the social SDK's completion come on a later frame, never inside the
// call, and each call is logged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/desktop_advertising_id.h"
#include "platform/desktop_social_sdk.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Answered {
    std::string id, message;
    bool trackingEnabled = false;
};

class DesktopAdvertisingIdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app.dataDirectory =
            pinwood_test::FreshDir("advertising_id", pinwood_test::CurrentTestName()).string();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
        engine::Debug::SetStderrEnabled(false);
    }
    void TearDown() override { engine::Debug::SetStderrEnabled(true); }

    /// Ask, and the answer after one frame (none while still inside the call).
    std::optional<Answered> Ask(AdvertisingId& service) {
        std::optional<Answered> answer;
        EXPECT_TRUE(service.RequestAdvertisingIdentifierAsync(
            [&](const std::string& id, bool enabled, const std::string& m) {
                answer = Answered{id, m, enabled};
            }));
        EXPECT_FALSE(answer) << "answered inside the call";
        rt->StepFrame();
        return answer;
    }
    fs::path File() const { return fs::path(app.dataDirectory) / DesktopAdvertisingId::kFileName; }

    engine::ApplicationInfo app;
    std::unique_ptr<engine::Runtime> rt;
    engine::LogCapture log;
};

TEST_F(DesktopAdvertisingIdTest, OneRandomGuidKeptForEveryLaterRun) {
    DesktopAdvertisingId first;
    const auto a = Ask(first);
    ASSERT_TRUE(a);
    EXPECT_TRUE(DesktopAdvertisingId::IsGuid(a->id)) << a->id;
    EXPECT_EQ(a->id[14], '4') << "a version-4 GUID";
    EXPECT_TRUE(a->trackingEnabled);
    EXPECT_TRUE(log.Contains("advertising id: asked; answering " + a->id));

    DesktopAdvertisingId later;  // a later run over the same data directory
    EXPECT_EQ(Ask(later)->id, a->id);
    EXPECT_NE(DesktopAdvertisingId::RandomGuid(), DesktopAdvertisingId::RandomGuid());

    DesktopAdvertisingId limited({.limitAdTracking = true});
    const auto l = Ask(limited);
    EXPECT_EQ(l->id, a->id);
    EXPECT_FALSE(l->trackingEnabled);
    EXPECT_TRUE(log.Contains("(limit ad tracking)"));
}

TEST_F(DesktopAdvertisingIdTest, ABrokenFileIsReplacedAndAnUnwritableOneStillAnswers) {
    std::ofstream(File()) << "not a guid\n";
    DesktopAdvertisingId service;
    const std::string id = Ask(service)->id;
    EXPECT_TRUE(DesktopAdvertisingId::IsGuid(id));
    std::ifstream in(File());
    std::string stored;
    in >> stored;
    EXPECT_EQ(stored, id) << "the new id is kept";

    DesktopAdvertisingId unwritable(
        {.filePath = (fs::path(app.dataDirectory) / "missing" / "id.txt").string()});
    const std::string once = Ask(unwritable)->id;
    EXPECT_TRUE(DesktopAdvertisingId::IsGuid(once));
    EXPECT_EQ(Ask(unwritable)->id, once) << "the same id for the object's life";
    EXPECT_TRUE(log.Contains("can't keep the id in"));
}

TEST_F(DesktopAdvertisingIdTest, TheSocialSdkInitialisesOnTheNextFrameAndCountsActivations) {
    DesktopSocialSdk sdk;
    sdk.ActivateApp();
    EXPECT_EQ(sdk.Activations(), 0) << "ignored before init";
    sdk.SetLimitEventUsage(false);
    bool done = false;
    sdk.Init([&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_FALSE(sdk.IsInitialized());
    rt->StepFrame();
    EXPECT_TRUE(done);
    EXPECT_TRUE(sdk.IsInitialized());
    sdk.ActivateApp();
    EXPECT_EQ(sdk.Activations(), 1);
    EXPECT_TRUE(log.Contains("social sdk: limit app-event usage off"));
    EXPECT_TRUE(log.Contains("social sdk: app activation"));
}

}  // namespace
}  // namespace platform
