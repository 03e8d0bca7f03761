#pragma once
// The records every analytics event carries (device, app, location, attribution), the per-install
// user record the analytics facade keeps under "Vesk.AnalyticsUserData", and the small records and
// enumerations events are built from. JSON keys are those the analytics service reads; the key
// order of each record is part of its contract.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/wire/record_json.h"

namespace vesk::analytics {

/// Sent as its integer value.
enum class LevelStatus : int32_t { Fail = 0, Success = 1, Start = 2 };

/// Ad unit types as analytics names them; values travel as integers.
enum class AdUnitType : int32_t { Banner = 0, Interstitial = 1, Rewarded = 2 };

/// "BANNER", "INTERSTITIAL", "REWARDED_VIDEO" to 0, 1, 2; any other text to 0 (banner).
int32_t AdTypeFromText(std::string_view upperCase);

/// The English name of a locale's language ("de_DE.UTF-8" -> "German", "zh_TW" ->
/// "ChineseTraditional"); "English" for "C", "POSIX", an empty text or a language without a name.
std::string LanguageNameOfLocale(std::string_view locale);
/// The system language's English name, from LC_ALL, LC_MESSAGES or LANG (the first one set).
std::string SystemLanguageName();

/// The JSON key of AppInfo::EngineVersion: the engine's name in lower case + "_version".
inline constexpr const char* EngineVersionJsonKey = "pinwood_version";

/// The device the events come from; the constructor reads the device facts.
struct DeviceData {
    OptString DeviceModel;             ///< "model"
    OptString OperatingSystem;         ///< "operating_system"
    OptString OperatingSystemVersion;  ///< "operating_system_version"
    OptString DeviceLanguage;          ///< "language": e.g. "English"
    OptString DeviceId;                ///< "device_id"
    OptString IsWifi;                  ///< "wifi_state": "1"/"0"
    OptString Carrier;                 ///< "carrier"
    OptString Locale;                  ///< "locale"
    OptString IsTablet;                ///< "is_tablet": "1"/"0"

    /// The current device's facts.
    static DeviceData Current();
};

struct AppInfo {
    OptString Id;             ///< "id": the bundle identifier
    OptString AppVersion;     ///< "app_version"
    OptString EngineVersion;  ///< the engine's name in lower case + "_version"
    OptString SdkVersion;     ///< "sdk_version"
    OptString TarnGameId;     ///< "game_id"

    static AppInfo Current();
    /// The JSON key of EngineVersion.
    static std::string EngineVersionKey();
};

/// Never filled: events carry four nulls.
struct GeoLocation {
    OptString Continent, Country, Region, City;
};

/// The attribution last delivered by the attribution service, as every event copies it.
struct UserAttribution {
    OptString AdId, Network, AdGroup, Campaign, Creative, ClickLabel, TrackerName, TrackerToken;
};

/// The per-install user record.
struct UserData {
    OptString UserId;                           ///< "user_id"
    int64_t FirstTouchTimestamp = 0;            ///< "first_touch_timestamp", Unix ms
    int32_t AmountSession = 0;                  ///< "amount_session"
    int32_t PlayCount = 0;                      ///< "PlayCount": levels finished
    int32_t SuccessfulLevels = 0;               ///< "SuccessfulLevels": levels won
    OptString AdvertisingIdentifier;            ///< "advertising_id"
    int32_t AmountInterstitialImpressions = 0;  ///< "amount_inter_impressions"
    int32_t AmountRewardedImpressions = 0;      ///< "amount_rewarded_impressions"
    int32_t AmountBannerImpressions = 0;        ///< "amount_banner_impressions"
    GeoLocation Location;                       ///< "geo"
};

/// The ad-expired notification of the ad mediation service.
struct AdExpired {
    OptString Line;     ///< "line"
    OptString Network;  ///< "network"
    int32_t Stepback = 0;
    bool IsLat = false;
    OptString AdType;  ///< "BANNER", "INTERSTITIAL" or "REWARDED_VIDEO"
};

void to_json(Json& j, const DeviceData& r);
void from_json(const Json& j, DeviceData& r);
void to_json(Json& j, const AppInfo& r);
void from_json(const Json& j, AppInfo& r);
void to_json(Json& j, const GeoLocation& r);
void from_json(const Json& j, GeoLocation& r);
void to_json(Json& j, const UserAttribution& r);
void from_json(const Json& j, UserAttribution& r);
/// Reading is strict about kinds (a text where a number belongs throws): a record that reads
/// wrongly is set aside by its owner, not half-used.
void to_json(Json& j, const UserData& r);
void from_json(const Json& j, UserData& r);
void to_json(Json& j, const AdExpired& r);
void from_json(const Json& j, AdExpired& r);

}  // namespace vesk::analytics
