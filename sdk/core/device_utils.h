#pragma once
// Device, network and text helpers of the SDK, over the platform layers. The SDK presents itself
// to the publisher's services as an Android client ("android" in records), whatever it runs on.

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

struct DeviceUtils {
    /// Phones and tablets only: larger side >= 800 px and a diagonal of at least 6.5 inches.
    static bool IsTablet();
    /// The tablet rule on given facts; `mobile` says the device is a phone or tablet.
    static bool IsTabletScreen(int width, int height, float dpi, bool mobile);
    /// Country code of the device's locale; "unknown" when there is none.
    static std::string GetLocale();
    /// SIM operator name; "unknown" when there is none.
    static std::string GetCarrier();
    /// Hand a request to the platform's background-request layer (fire and forget).
    static void StartVeskService(const std::string& url, const std::string& data);
    /// Whether the platform reports the app with this package identifier installed (on a desktop,
    /// listed in the settings' InstalledApps).
    static bool IsTarnAppInstalled(const std::string& appId);
    static void LaunchAppStore(const std::string& id);
    static double GetFreeDiskspace() { return -1; }
    static double GetTotalDiskspace() { return -1; }
    static bool HasUserAllowedPushNotifications() { return false; }
};

struct DeviceDataUtil {
    static std::string BundleId();
    static std::string Platform() { return "android"; }
    static std::string AppVersion();
    static std::string EngineVersion();
    /// "Android " + the last word of the OS description (the whole description if it has none).
    static std::string OsVersion();
    static std::string OsVersionOf(std::string_view description);
    static std::string DeviceId();
    static std::string OperatingSystem();
    static std::string SDKVersion();
    static std::string GameId();
    /// The build number in decimal.
    static std::string BuildNumber();
};

struct InternetConnectionUtils {
    /// Reachable by any means. Points the platform's probe at the analytics service first.
    static bool IsConnected();
};

struct NetworkUtils {
    static bool IsConnectedViaWifi();
    static bool IsConnectedViaCarrier();
};

struct RandomUtils {
    /// Uniform in [10000000, 100000000): an eight-digit number.
    static int32_t GetRandomNumber();
};

struct StringUtils {
    /// `original` when `value` is empty; else `value` with "\n" and "\r" escapes made real.
    static std::string GetValueOrOriginal(std::string_view value, std::string_view original);
    /// Analytics name of an ad unit type: 0 "banner", 1 "interstitial", 2 "rewarded", else "".
    static std::string GetAdType(int32_t type);
    static std::string GetIosScheme(std::string_view appId) { return "tarnplay-" + std::string(appId); }
};

/// The native bridge of iOS builds; inert everywhere else.
struct iOSExterns {
    static void InitStepback(bool /*useStepbackPath*/, bool /*enableLogging*/,
                             const std::string& /*configStr*/) {}
    static double GetFreeDiskspace() { return 0; }
    static double GetTotalDiskspace() { return 0; }
    static bool HasUserAllowedPushNotifications() { return false; }
    static std::string GetBuildNumber() { return "0"; }
};

/// Point the platform services at the configured addresses: the reachability probe at the
/// analytics service, remote config at its service, the installed-apps list of the settings (when
/// it names any). Safe to call again; the app calls it at start.
void ConnectPlatformServices();

}  // namespace vesk
