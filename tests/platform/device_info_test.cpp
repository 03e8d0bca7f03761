// Device facts on the desktop: the locale's country, a device id that survives restarts, and the
// facts the engine's build and application provide.

#include "platform/desktop_device_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/application.h"
#include "engine/runtime.h"
#include "tests/support/test_dir.h"

namespace platform {
namespace {

// The country is what follows the underscore, up to the first '.' or '@', in upper case:
// "de_AT.ISO-8859-1@euro" gives "AT" and "pt_br" gives "BR". Three digits pass as well ("419"),
// while a single letter or a piece of a path gives an empty string.
TEST(DesktopDeviceInfoTest, CountryComesFromThePosixLocaleName) {
    const struct {
        const char* locale;
        const char* country;
    } cases[] = {
        {"en_US.UTF-8", "US"},
        {"de_AT.ISO-8859-1@euro", "AT"},
        {"pt_br", "BR"},
        {"es_419.UTF-8", "419"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"en", ""},
        {"", ""},
        {"xx_Y", ""},
        {"xx_../..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopDeviceInfo::CountryFromLocale(c.locale), c.country) << c.locale;
}

// One device object serves all three checks, so the variables must be read anew at each call and
// not kept from construction.
TEST(DesktopDeviceInfoTest, LocaleVariablesFollowPosixPrecedence) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "fr_CA.UTF-8", 1);
    ::setenv("LANG", "en_GB.UTF-8", 1);
    DesktopDeviceInfo device(pinwood_test::FreshDir("device_info", "locale").string());
    EXPECT_EQ(device.LocaleCountry(), "CA") << "an empty LC_ALL does not count";
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(device.LocaleCountry(), "JP");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    // With LC_ALL and LC_MESSAGES gone, LANG is the last one left to answer.
    EXPECT_EQ(device.LocaleCountry(), "GB");
}

// Each DesktopDeviceInfo built on the same directory stands for one run of the program; the id
// file is all that passes between them.
TEST(DesktopDeviceInfoTest, DeviceIdIsKeptInTheDataDirectory) {
    const auto dir = pinwood_test::FreshDir("device_info", "device_id");
    std::string first;
    {
        DesktopDeviceInfo device(dir.string());
        first = device.DeviceId();
        EXPECT_EQ(first.size(), 36u);
        // A UUID is 32 hex digits and 4 dashes, 36 characters in all; the version digit opens the
        // third group, at index 8 + 1 + 4 + 1 = 14.
        EXPECT_EQ(first[14], '4') << "a version-4 UUID";
        EXPECT_EQ(device.DeviceId(), first);
    }
    EXPECT_EQ(DesktopDeviceInfo(dir.string()).DeviceId(), first) << "the next run reads the same id";
    // A second directory gets an id of its own, so the id is not worked out from facts about the
    // machine.
    EXPECT_NE(DesktopDeviceInfo(pinwood_test::FreshDir("device_info", "device_id_other").string()).DeviceId(),
              first);

    // A damaged file is replaced by a fresh id rather than passed on.
    std::ofstream(dir / DesktopDeviceInfo::kDeviceIdFile) << "not-an-id";
    const std::string replaced = DesktopDeviceInfo(dir.string()).DeviceId();
    EXPECT_EQ(replaced.size(), 36u);
    EXPECT_NE(replaced, "not-an-id");
    // Reading once more proves that the fresh id was also written over the damaged file; otherwise
    // each run would make up another one.
    EXPECT_EQ(DesktopDeviceInfo(dir.string()).DeviceId(), replaced);
}

TEST(DesktopDeviceInfoTest, FactsFromTheEngineAndTheSystem) {
    engine::ApplicationInfo app;
    app.identifier = "com.pinwood.facts";
    app.version = "9.8.7";
    app.dataDirectory = pinwood_test::FreshDir("device_info", "facts").string();
    // The runtime must be up before the facts are read, because the device built without a
    // directory takes its bundle id, version and data directory from the application info given
    // here.
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    DesktopDeviceInfo device;
    EXPECT_EQ(device.Kind(), DeviceKind::Desktop);
    EXPECT_EQ(device.BundleId(), "com.pinwood.facts");
    EXPECT_EQ(device.AppVersion(), "9.8.7");
    EXPECT_EQ(device.BuildNumber(), engine::Application::BuildNumber());
    EXPECT_EQ(device.Carrier(), "unknown");
    EXPECT_FALSE(device.Model().empty());
    // The version is the description's last word, as phone descriptions have it.
    const std::string os = device.OperatingSystem();
    // rfind with position 0 only matches at the start, so this is a "starts with" test.
    EXPECT_EQ(os.rfind("Linux ", 0), 0u) << os;
    EXPECT_NE(os.back(), ' ');
    // The id lands in the engine's data directory when none is given.
    const std::string id = device.DeviceId();
    std::ifstream in(std::filesystem::path(app.dataDirectory) / DesktopDeviceInfo::kDeviceIdFile);
    std::string stored;
    std::getline(in, stored);
    EXPECT_EQ(stored, id);

    // The screen is width, height and dpi, and reads back as it was set.
    device.SetScreen({2400, 1080, 400});
    EXPECT_EQ(device.Screen().width, 2400);
    EXPECT_FLOAT_EQ(device.Screen().dpi, 400);
}

}  // namespace
}  // namespace platform
