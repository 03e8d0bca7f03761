#pragma once
// The SDK's build-time settings: the resource "VeskSettings" (a JSON object, one member per field
// below, named as the field). Every value is deployment data; nothing here has a built-in value,
// so a missing file or field reads as empty, 0 or false. A file that is not valid JSON, or a field
// of the wrong kind, is an error line naming the file and field at load; the settings that could
// be read still apply. The payload key is never written to a log.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"  // engine::Json

namespace vesk {

/// Log thresholds; values travel as integers.
enum class LogLevel : int32_t { Error = 0, Warning = 1, Info = 2, Debug = 3 };

enum class AttributionEnvironment : int32_t { Sandbox = 0, Production = 1 };

/// Red, green, blue, alpha in 0..1; in the file as an array of four numbers.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

struct Settings {
    std::string TarnGameId;          ///< the game's id at the publisher's services
    std::string TarnGameIdChina;     ///< China build id; not read at run time
    std::string GameName;            ///< not read at run time
    int32_t HTTPRequestTimeout = 0;  ///< not read: time-outs are fixed per request type
    bool DisableAutoInit = false;    ///< start-up waits for an explicit Init call
    bool DebugMode = false;          ///< request bodies go out unencrypted
    bool DevelopmentMode = false;    ///< request bodies go out unencrypted
    bool UsePushNotifications = false;
    bool GDPRTestMode = false;
    bool UseCrossPromotion = false;  ///< local switch, combined with the remote one
    std::string InstalledApps;       ///< desktop only: package ids to treat as installed, comma-separated
    bool UseCloudBuild = false;
    bool UseChinaBuild = false;
    std::string AndroidKeystorePath;
    std::string iosProvisionProfile;
    std::string iOSTeamId;
    std::string CloudBuildEngineVersion;
    vesk::LogLevel LogLevel = vesk::LogLevel::Error;  ///< threshold when nothing is stored
    Color BannerBackgroundColor;
    std::string AndroidBannerAdUnitId, AndroidInterstitialAdUnitId, AndroidRewardedVideoAdUnitId;
    std::string iOSBannerAdUnitId, iOSInterstitialAdUnitId, iOSRewardedVideoAdUnitId;
    std::string iOSAdMobBannerAdUnitId, iOSAdMobInterstitialAdUnitId, iOSAdMobRewardedVideoAdUnitId;
    std::string AndroidAdMobBannerAdUnitId, AndroidAdMobInterstitialAdUnitId,
        AndroidAdMobRewardedVideoAdUnitId;
    std::string SocialAppId;
    std::string AttributionAppToken;
    vesk::AttributionEnvironment AttributionEnvironment = vesk::AttributionEnvironment::Sandbox;
    std::string AttributionInterstitialClickEvent;
    std::string AttributionInterstitialImpressionEvent, AttributionRewardedImpressionEvent,
        AttributionBannerImpressionEvent;
    std::string AdMobAndroidAppId, AdMobIosAppId;
    std::string ApplovinSDKKey;
    std::string TikTokIosAppId, TikTokAndroidAppId;
    std::string IronIosKey, IronAndroidKey;
    std::string VungleIosAppId, VungleAndroidAppId;
    std::string FyberAndroidAppId, FyberIosAppId;
    std::string VideoNetworkAndroidGameId, VideoNetworkIosGameId;

    // Service addresses and secrets (the shipped file points them at the local emulator).
    std::string ConsentServiceUrl;
    std::string ConfigServiceUrl;  ///< game configuration and stepback
    std::string AnalyticsServiceUrl;
    std::string IdentityServiceUrl;
    std::string CrossPromoServiceUrl;
    std::string PredictionServiceUrl;  ///< lifetime-value and day-0 ranges
    std::string GAServiceUrl;
    std::string RemoteConfigServiceUrl;
    std::string PayloadKey;               ///< 32 ASCII characters: the payload cipher's key; never logged
    std::string TrackerAddress;           ///< gRPC tracker, "host:port"
    std::string TrackerRootCertificates;  ///< PEM trust roots for the tracker; empty: the system's
    std::string PrivacyBaseUrl;
    std::string StoreBaseUrl;
    std::string SmaatoPublisherId;

    /// The loaded settings: on first use, the resource "VeskSettings"; a blank object when there
    /// is none. Kept for the process.
    static const Settings& Instance();
    /// The loaded settings, or null when none could be loaded (no blank object is made).
    static const Settings* NullableInstance();

    /// Read a settings object. Fields absent from `json` keep their blank value; each problem (a
    /// field of the wrong kind, an unknown member, a bad key length) is appended to `problems`.
    static Settings FromJson(const engine::Json& json, std::vector<std::string>* problems = nullptr);
    /// Load from a file; false with the reason when the file can't be read or isn't a JSON object.
    static bool LoadFile(const std::string& file, Settings& out, std::vector<std::string>* problems);

    /// Replace the process's settings (tests, and the app's --settings option). Takes effect for
    /// every later Instance() read.
    static void Override(const Settings& settings);
    /// Forget the loaded settings; the next Instance() loads the resource again.
    static void Reset();

    /// Names of every field, in declaration order (the keys of the JSON file).
    static std::vector<std::string_view> FieldNames();
};

}  // namespace vesk
