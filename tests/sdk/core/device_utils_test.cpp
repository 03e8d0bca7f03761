// Device and text helpers: the tablet rule, escaped line breaks, ad type names, the OS version the
// services see, and facts passed through from the platform's device layer.

#include "sdk/core/device_utils.h"

#include <gtest/gtest.h>

#include "sdk_test_support.h"

namespace vesk {
namespace {

TEST(DeviceUtilsTest, TabletRule) {
    const struct {
        int w, h;
        float dpi;
        bool mobile, tablet;
    } cases[] = {
        {1280, 800, 160, true, true},    // 9.43 inches
        {2400, 1080, 400, true, true},   // 6.58 inches
        {2400, 1080, 440, true, false},  // 5.98 inches
        {780, 480, 40, true, false},     // larger side under 800 px at any density
        {800, 1280, 160, true, true},    // portrait counts the same
        {1280, 800, 160, false, false},  // desktops are never tablets
        {1280, 800, 0, true, false},     // unknown density is no tablet, not an infinite diagonal
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceUtils::IsTabletScreen(c.w, c.h, c.dpi, c.mobile), c.tablet)
            << c.w << "x" << c.h << "@" << c.dpi;
}

// An empty text yields the second argument; any other text is kept, with its written-out \n and \r
// turned into real control characters.
TEST(DeviceUtilsTest, TextHelpers) {
    EXPECT_EQ(StringUtils::GetValueOrOriginal("", "x"), "x");
    EXPECT_EQ(StringUtils::GetValueOrOriginal("a\\nb\\r\\nc", "x"), "a\nb\r\nc");
    EXPECT_EQ(StringUtils::GetValueOrOriginal("trailing\\", "x"), "trailing\\");
    // The input is two backslashes and an n. The first backslash stays and the second one pairs
    // with the n, giving a backslash and a line feed.
    EXPECT_EQ(StringUtils::GetValueOrOriginal("\\\\n", "x"), "\\\n")
        << "a line feed escape after a backslash";

    const char* adTypes[] = {"", "banner", "interstitial", "rewarded", ""};
    // Runs one step past both ends: type -1 lands on index 0 and type 3 on index 4, both empty,
    // while 0 to 2 are the named types.
    for (int type = -1; type <= 3; ++type) EXPECT_EQ(StringUtils::GetAdType(type), adTypes[type + 1]) << type;
    EXPECT_EQ(StringUtils::GetIosScheme("123"), "tarnplay-123");

    // The version is the last word of the description, with spaces at the end ignored, behind a
    // fixed "Android ". A Linux description gets the same prefix, and an empty one leaves just the
    // prefix.
    const struct {
        const char* description;
        const char* version;
    } os[] = {
        {"Android OS 13 / API-33 (TP1A.220624.014/7819)", "Android (TP1A.220624.014/7819)"},
        {"Linux x86_64 6.1.0-18-amd64", "Android 6.1.0-18-amd64"},
        {"single", "Android single"},
        {"trailing space ", "Android space"},
        {"", "Android "},
    };
    for (const auto& c : os)
        EXPECT_EQ(DeviceDataUtil::OsVersionOf(c.description), c.version) << c.description;

    // Always eight digits, 10000000 to 99999999; many draws are made because one could pass by
    // luck.
    for (int i = 0; i < 1000; ++i) {
        const int32_t n = RandomUtils::GetRandomNumber();
        ASSERT_GE(n, 10000000);
        ASSERT_LT(n, 100000000);
    }
}

TEST(DeviceUtilsTest, FactsComeFromThePlatformLayers) {
    Settings settings;
    settings.TarnGameId = "game-7";
    pinwood_test::SdkWorld world(settings);
    // An empty fact from the platform must come out as "unknown", not as an empty string.
    world.device->country = "";
    world.device->carrier = "";
    EXPECT_EQ(DeviceUtils::GetLocale(), "unknown");
    EXPECT_EQ(DeviceUtils::GetCarrier(), "unknown");
    world.device->country = "DE";
    EXPECT_EQ(DeviceUtils::GetLocale(), "DE");
    EXPECT_FALSE(DeviceUtils::IsTablet()) << "1080x2400 at 420 dpi is 6.27 inches";
    // The diagonal is 3019 pixels, which at 320 dpi is 9.43 inches. Together with the check above
    // and the 6.58 inch row, this puts the limit somewhere above 6.27 and not above 6.58 inches.
    world.device->screen = {1600, 2560, 320};
    EXPECT_TRUE(DeviceUtils::IsTablet());

    EXPECT_EQ(DeviceDataUtil::BundleId(), "com.pinwood.test");
    EXPECT_EQ(DeviceDataUtil::BuildNumber(), "42");
    EXPECT_EQ(DeviceDataUtil::GameId(), "game-7");
    EXPECT_EQ(DeviceDataUtil::SDKVersion(), "3.1.0");
    EXPECT_EQ(DeviceDataUtil::Platform(), "android");
    EXPECT_EQ(DeviceDataUtil::OsVersion(), "Android API-33");

    auto background = std::make_unique<platform::RecordingBackgroundRequests>();
    // Ownership moves to the platform layer on the next line, so this plain pointer is the test's
    // only way to the recording, to be used before another implementation is installed.
    auto* recorded = background.get();
    platform::InstallBackground(std::move(background));
    DeviceUtils::StartVeskService("http://127.0.0.1:1/x", "payload");
    ASSERT_EQ(recorded->started.size(), 1u);
    EXPECT_EQ(recorded->started[0], (std::pair<std::string, std::string>{"http://127.0.0.1:1/x", "payload"}));
    // Takes the recorder out again, or later tests in this process would go on using it.
    platform::InstallBackground(nullptr);
}

}  // namespace
}  // namespace vesk
