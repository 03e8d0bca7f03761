/*
 * Fills the device and app records from the running system and converts the records to and from
 * JSON. Records made only of texts are driven by (key, member) tables, which one template writes
 * and another reads; the same tables are handed out through the detail functions to the offline
 * buffers' text form. Records with numbers or flags list their keys by hand and read them through
 * strict helpers. Reading starts from a default record, so absent members end up at their
 * defaults, and a value of the wrong kind for a number or flag throws std::invalid_argument.
 */
#include "sdk/analytics/events/event_records.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/device_info.h"
#include "sdk/analytics/events/event_record_members.h"
#include "sdk/core/device_utils.h"

namespace vesk::analytics {

// [SECTION] ad types, the system language
// [SECTION] current device and app
// [SECTION] JSON of the records

int32_t AdTypeFromText(std::string_view upperCase) {
    if (upperCase == "INTERSTITIAL") return static_cast<int32_t>(AdUnitType::Interstitial);
    if (upperCase == "REWARDED_VIDEO") return static_cast<int32_t>(AdUnitType::Rewarded);
    // The match is exact and case-sensitive, so "rewarded_video", an empty text and an unknown
    // type all count as a banner.
    return static_cast<int32_t>(AdUnitType::Banner);
}

namespace {

// ISO 639-1 codes to the English names the analytics service groups devices by.
struct LanguageName {
    std::string_view code, name;
};
// Searched from the top by exact code. Older codes stand beside their successors ("iw" and "he",
// "in" and "id"), and several codes may share one name. Chinese is absent because its name depends
// on the territory or script, which LanguageNameOfLocale settles before it looks here.
constexpr LanguageName LanguageNames[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
    {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},
    {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},      {"fo", "Faroese"},
    {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},        {"el", "Greek"},
    {"he", "Hebrew"},        {"iw", "Hebrew"},        {"hu", "Hungarian"},     {"is", "Icelandic"},
    {"id", "Indonesian"},    {"in", "Indonesian"},    {"it", "Italian"},       {"ja", "Japanese"},
    {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},    {"nb", "Norwegian"},
    {"nn", "Norwegian"},     {"no", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},       {"sh", "SerboCroatian"}, {"sr", "SerboCroatian"},
    {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"},        {"sl", "Slovenian"},
    {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},
    {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"hi", "Hindi"},
};

}  // namespace

std::string LanguageNameOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const size_t end = locale.find_first_of("_.@-");
    // "pt_BR.UTF-8" is cut to "pt" and gives "Portuguese". With no separator `end` is npos and the
    // whole text is the language. "C" and "POSIX" match no entry and end as "English".
    const std::string_view language = locale.substr(0, end);
    if (language == "zh") {
        // The npos test matters: npos + 1 wraps to 0, and substr would then return the whole
        // locale as its own territory.
        const std::string_view rest =
            end == std::string_view::npos ? std::string_view() : locale.substr(end + 1);
        // Only '.' and '@' end the territory, so "zh_TW.UTF-8" gives "TW", but "zh-Hant-HK" gives
        // "Hant-HK", which equals none of the names below. The search for "Hant" in the rest
        // catches that form. A bare "zh" has an empty rest and counts as simplified.
        const std::string_view territory = rest.substr(0, rest.find_first_of(".@"));
        const bool traditional = territory == "TW" || territory == "HK" || territory == "MO" ||
                                 territory == "Hant" || rest.find("Hant") != std::string_view::npos;
        return traditional ? "ChineseTraditional" : "ChineseSimplified";
    }
    for (const LanguageName& l : LanguageNames)
        if (l.code == language) return std::string(l.name);
    return "English";
}

std::string SystemLanguageName() {
    // The order the C library consults for messages.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first non-empty one decides alone: with
        // LC_ALL="C" and LANG="fr_FR" the answer is "English", and LANG is not consulted.
        if (value && *value) return LanguageNameOfLocale(value);
    }
    return "English";
}

DeviceData DeviceData::Current() {
    DeviceData d;
    d.DeviceModel = platform::Device().Model();
    d.OperatingSystem = DeviceDataUtil::OperatingSystem();
    d.OperatingSystemVersion = DeviceDataUtil::OsVersion();
    // Taken from the environment variables, while Locale below comes from DeviceUtils, so the two
    // need not agree.
    d.DeviceLanguage = SystemLanguageName();
    d.DeviceId = DeviceDataUtil::DeviceId();
    // Flags are kept as "1" or "0" because the member tables hold only OptString members.
    d.IsWifi = NetworkUtils::IsConnectedViaWifi() ? "1" : "0";
    d.Carrier = DeviceUtils::GetCarrier();
    d.Locale = DeviceUtils::GetLocale();
    d.IsTablet = DeviceUtils::IsTablet() ? "1" : "0";
    return d;
}

AppInfo AppInfo::Current() {
    AppInfo a;
    a.Id = DeviceDataUtil::BundleId();
    a.AppVersion = DeviceDataUtil::AppVersion();
    a.EngineVersion = DeviceDataUtil::EngineVersion();
    a.SdkVersion = DeviceDataUtil::SDKVersion();
    a.TarnGameId = DeviceDataUtil::GameId();
    return a;
}

std::string AppInfo::EngineVersionKey() {
    // The same constant is the key in AppMembersTable, so callers and the JSON cannot drift apart.
    return std::string(EngineVersionJsonKey);
}

namespace {

using detail::TextMember;

template <class T>
void WriteTexts(Json& j, const T& r, std::span<const TextMember<T>> members) {
    // Whatever `j` held is dropped first; each table key then gets an entry, in table order.
    j = Json::object();
    for (const TextMember<T>& m : members) j[std::string(m.key)] = json::Str(r.*(m.member));
}

void RequireObject(const Json& j, const char* name) {
    if (!j.is_object()) throw std::invalid_argument(std::string(name) + " is not a JSON object");
}

template <class T>
void ReadTexts(const Json& j, T& r, std::span<const TextMember<T>> members, const char* name) {
    // Checked before the reset, so input that is not an object leaves `r` as it was. JSON null is
    // refused here too.
    RequireObject(j, name);
    r = T{};
    // data() passes the key without its length, so table keys must be null-terminated; a view into
    // the middle of a longer text would not do.
    for (const TextMember<T>& m : members) r.*(m.member) = json::ReadStr(j, m.key.data());
}

// A new text member needs its line here to be stored: both JSON forms take their keys from this
// table. The order of the lines is the order in which members are written.
constexpr TextMember<DeviceData> DeviceMembersTable[] = {
    {"model", &DeviceData::DeviceModel},
    {"operating_system", &DeviceData::OperatingSystem},
    {"operating_system_version", &DeviceData::OperatingSystemVersion},
    {"language", &DeviceData::DeviceLanguage},
    {"device_id", &DeviceData::DeviceId},
    {"wifi_state", &DeviceData::IsWifi},
    {"carrier", &DeviceData::Carrier},
    {"locale", &DeviceData::Locale},
    {"is_tablet", &DeviceData::IsTablet},
};
constexpr TextMember<AppInfo> AppMembersTable[] = {
    {"id", &AppInfo::Id},
    {"app_version", &AppInfo::AppVersion},
    {EngineVersionJsonKey, &AppInfo::EngineVersion},
    {"sdk_version", &AppInfo::SdkVersion},
    {"game_id", &AppInfo::TarnGameId},
};
constexpr TextMember<GeoLocation> GeoMembersTable[] = {
    {"continent", &GeoLocation::Continent},
    {"country", &GeoLocation::Country},
    {"region", &GeoLocation::Region},
    {"city", &GeoLocation::City},
};
constexpr TextMember<UserAttribution> AttributionMembersTable[] = {
    {"ad_id", &UserAttribution::AdId},
    {"network", &UserAttribution::Network},
    {"ad_group", &UserAttribution::AdGroup},
    {"campaign", &UserAttribution::Campaign},
    {"creative", &UserAttribution::Creative},
    {"click_label", &UserAttribution::ClickLabel},
    {"tracker_name", &UserAttribution::TrackerName},
    {"tracker_token", &UserAttribution::TrackerToken},
};

// Strict reads: absent or null keeps the default, any other kind than the member's throws.
void ReadInt(const Json& j, const char* key, int32_t& value, const char* name) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // True for signed and unsigned integers alike, but not for floats: 3.0 is refused although it
    // is whole.
    if (!it->is_number_integer())
        throw std::invalid_argument(std::string(name) + ": \"" + key + "\" is not an integer");
    const int64_t v = it->get<int64_t>();
    // This has to be tested on the unsigned value. 18446744073709551615 read as int64_t becomes
    // -1, which the signed range test below would accept.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
        throw std::invalid_argument(std::string(name) + ": \"" + key + "\" is out of range");
    if (v < INT32_MIN || v > INT32_MAX)
        throw std::invalid_argument(std::string(name) + ": \"" + key + "\" is out of range");
    value = static_cast<int32_t>(v);
}
void ReadInt64(const Json& j, const char* key, int64_t& value, const char* name) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // Values from 9223372036854775808 up are held as unsigned and would turn negative in the
    // conversion, so they are refused.
    if (!it->is_number_integer() ||
        (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
        throw std::invalid_argument(std::string(name) + ": \"" + key + "\" is not a 64-bit integer");
    value = it->get<int64_t>();
}
void ReadBool(const Json& j, const char* key, bool& value, const char* name) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // Numbers and texts are not taken as flags: 1 and "1" both throw.
    if (!it->is_boolean()) throw std::invalid_argument(std::string(name) + ": \"" + key + "\" is not a flag");
    value = it->get<bool>();
}

}  // namespace

std::span<const detail::TextMember<DeviceData>> detail::DeviceMembers() {
    // The span points at a constexpr table with static storage, so it stays valid for the whole
    // run.
    return DeviceMembersTable;
}
std::span<const detail::TextMember<AppInfo>> detail::AppMembers() {
    return AppMembersTable;
}
std::span<const detail::TextMember<GeoLocation>> detail::GeoMembers() {
    return GeoMembersTable;
}
std::span<const detail::TextMember<UserAttribution>> detail::AttributionMembers() {
    return AttributionMembersTable;
}

void to_json(Json& j, const DeviceData& r) {
    WriteTexts(j, r, detail::DeviceMembers());
}
void from_json(const Json& j, DeviceData& r) {
    ReadTexts(j, r, detail::DeviceMembers(), "device");
}
void to_json(Json& j, const AppInfo& r) {
    WriteTexts(j, r, detail::AppMembers());
}
void from_json(const Json& j, AppInfo& r) {
    ReadTexts(j, r, detail::AppMembers(), "app_info");
}
void to_json(Json& j, const GeoLocation& r) {
    WriteTexts(j, r, detail::GeoMembers());
}
void from_json(const Json& j, GeoLocation& r) {
    ReadTexts(j, r, detail::GeoMembers(), "location");
}
void to_json(Json& j, const UserAttribution& r) {
    WriteTexts(j, r, detail::AttributionMembers());
}
void from_json(const Json& j, UserAttribution& r) {
    ReadTexts(j, r, detail::AttributionMembers(), "attribution");
}

void to_json(Json& j, const UserData& r) {
    j = Json::object();
    // These keys are spelled out again in from_json below, mixed styles included, and both places
    // must change together. Stored records are found by these exact names.
    j["user_id"] = json::Str(r.UserId);
    j["first_touch_timestamp"] = r.FirstTouchTimestamp;
    j["amount_session"] = r.AmountSession;
    j["PlayCount"] = r.PlayCount;
    j["SuccessfulLevels"] = r.SuccessfulLevels;
    j["advertising_id"] = json::Str(r.AdvertisingIdentifier);
    j["amount_inter_impressions"] = r.AmountInterstitialImpressions;
    j["amount_rewarded_impressions"] = r.AmountRewardedImpressions;
    j["amount_banner_impressions"] = r.AmountBannerImpressions;
    // Converted by the GeoLocation overload above, giving a nested object.
    j["geo"] = r.Location;
}

void from_json(const Json& j, UserData& r) {
    const char* const recordName = "user record";
    RequireObject(j, recordName);
    // Members missing from the JSON must not keep values of an earlier record. If a later read
    // throws, `r` is left partly filled, so callers should not use it then.
    r = UserData{};
    r.UserId = json::ReadStr(j, "user_id");
    ReadInt64(j, "first_touch_timestamp", r.FirstTouchTimestamp, recordName);
    ReadInt(j, "amount_session", r.AmountSession, recordName);
    ReadInt(j, "PlayCount", r.PlayCount, recordName);
    ReadInt(j, "SuccessfulLevels", r.SuccessfulLevels, recordName);
    r.AdvertisingIdentifier = json::ReadStr(j, "advertising_id");
    ReadInt(j, "amount_inter_impressions", r.AmountInterstitialImpressions, recordName);
    ReadInt(j, "amount_rewarded_impressions", r.AmountRewardedImpressions, recordName);
    ReadInt(j, "amount_banner_impressions", r.AmountBannerImpressions, recordName);
    // An absent or null "geo" keeps the default location; any other value that is not an object
    // throws from the nested call.
    if (auto it = j.find("geo"); it != j.end() && !it->is_null()) from_json(*it, r.Location);
}

void to_json(Json& j, const AdExpired& r) {
    j = Json::object();
    j["line"] = json::Str(r.Line);
    j["network"] = json::Str(r.Network);
    j["stepback"] = r.Stepback;
    // A real JSON boolean, unlike the "1" and "0" texts of DeviceData, and ReadBool accepts
    // nothing else but null.
    j["is_lat"] = r.IsLat;
    j["ad_type"] = json::Str(r.AdType);
}

void from_json(const Json& j, AdExpired& r) {
    const char* const recordName = "ad-expired record";
    RequireObject(j, recordName);
    // Reset only after the object check, as for the user record: an absent "stepback" or "is_lat"
    // then reads as the struct's default.
    r = AdExpired{};
    r.Line = json::ReadStr(j, "line");
    r.Network = json::ReadStr(j, "network");
    ReadInt(j, "stepback", r.Stepback, recordName);
    ReadBool(j, "is_lat", r.IsLat, recordName);
    r.AdType = json::ReadStr(j, "ad_type");
}

}  // namespace vesk::analytics
