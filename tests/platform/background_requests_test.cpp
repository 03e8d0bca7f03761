// Background requests: handed over and forgotten; the body reaches the service as it was given.

#include "platform/desktop_background_requests.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "tests/support/emulator_process.h"

namespace platform {
namespace {

using pinwood_test::EmulatorProcess;

// A refused scheme shows up in two ways: one warning in the log, and no second entry in the
// emulator's list of requests.
TEST(BackgroundRequestsTest, PostsTheBodyAsGivenAndRefusesOtherSchemes) {
    EmulatorProcess emulator("background");
    if (!emulator.Ok()) GTEST_SKIP() << emulator.Why();
    // Capturing has to begin before the first Start, or the warning about the refused address
    // would be missed.
    engine::LogCapture log;
    {
        DesktopBackgroundRequests background;
        background.Start(emulator.BaseUrl() + "/identity", "{\"ip\":\"1.2.3.4\"}");
        background.Start("file:///etc/passwd", "x");
        // Start doesn't wait for its post, so without WaitIdle the emulator could be asked for its
        // requests before the body has arrived.
        background.WaitIdle();
    }
    const auto requests = emulator.Requests("IdentityGeoLocation");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["raw"], "{\"ip\":\"1.2.3.4\"}");
    EXPECT_EQ(requests[0]["headers"]["Content-Type"], "text/plain");
    EXPECT_TRUE(log.Contains(engine::LogChannel::Warning, "not an http(s) address"));
}

}  // namespace
}  // namespace platform
