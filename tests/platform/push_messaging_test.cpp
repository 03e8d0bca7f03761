// The desktop has no push service: it says so once when it starts, and its listeners are kept
// and removed as on a device but never called.

#include "platform/desktop_push_messaging.h"

#include <gtest/gtest.h>

#include "engine/log.h"

namespace platform {
namespace {

TEST(DesktopPushMessaging, SaysOnceAtStartThatNoTokenOrMessageWillArrive) {
    engine::LogCapture log;
    DesktopPushMessaging push;
    bool heard = false;
    const int token = push.AddTokenReceived([&](const std::string&) { heard = true; });
    const int message = push.AddMessageReceived([&](const PushMessage&) { heard = true; });
    push.AddTokenReceived([&](const std::string&) { heard = true; });

    size_t notices = 0;
    for (const engine::LogLine& line : log.Lines())
        if (line.text.find(DesktopPushMessaging::kNoSourceLine) != std::string::npos) ++notices;
    EXPECT_EQ(notices, 1u);
    EXPECT_NE(token, message);
    EXPECT_EQ(push.ListenerCount(), 3u);

    push.Remove(token);
    push.Remove(message);
    push.Remove(12345);  // unknown: ignored
    EXPECT_EQ(push.ListenerCount(), 1u);
    EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace platform
