// Opening addresses: only the schemes the caller allows, with no spaces or control characters,
// reach the installed opener; a refused one is logged.

#include "platform/url_opener.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/log.h"
#include "platform/fakes.h"

namespace platform {
namespace {

// Each address is checked against both scheme sets and then passed to OpenUrl with the web set,
// while a recording opener stands in for the desktop one. The opener's list must equal the
// accepted addresses, in order.
TEST(UrlOpenerTest, OnlyTheAllowedSchemesWithoutSpacesReachTheOpener) {
    const struct {
        const char* url;
        bool web, webAndStore;
    } cases[] = {
        {"https://pinwood.example/privacy", true, true},
        {"http://127.0.0.1:8787/store/apps/details?id=com.pinwood.game", true, true},
        {"market://details?id=com.pinwood.game", false, true},
        {"https://", false, false},
        {"", false, false},
        {"ftp://pinwood.example", false, false},
        {"HTTPS://pinwood.example", false, false},
        {"javascript:alert(1)", false, false},
        {"https://pinwood.example/a b", false, false},
        {"https://pinwood.example/\n--flag", false, false},
        {"/usr/bin/xterm", false, false},
    };
    auto recording = std::make_unique<RecordingUrlOpener>();
    // Ownership moves to the platform layer below, so this pointer is used only before
    // InstallUrlOpener(nullptr).
    RecordingUrlOpener* opener = recording.get();
    InstallUrlOpener(std::move(recording));
    engine::Debug::SetStderrEnabled(false);
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsOpenableUrl(c.url, UrlSchemes::Web), c.web);
        EXPECT_EQ(IsOpenableUrl(c.url, UrlSchemes::WebAndStore), c.webAndStore);
        EXPECT_EQ(OpenUrl(c.url, UrlSchemes::Web), c.web);
        if (c.web) expected.push_back(c.url);
    }
    EXPECT_EQ(opener->opened, expected);
    engine::Debug::SetStderrEnabled(true);
    InstallUrlOpener(nullptr);
}

}  // namespace
}  // namespace platform
