// The part every event shares: the common records and parameters read from the facade's state,
// the JSON the analytics service reads, and reading a stored event back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_fixture.h"
#include "sdk/analytics/events/event_base.h"

namespace vesk::analytics {
namespace {

using pinwood_test::ScopedEnv;
using pinwood_test::SomeUser;

// Keeps the list's order and any repeated key, so a comparison with the result checks the order of
// the parameters and not just which ones are there.
std::vector<std::string> Keys(const ParameterList& list) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : list) keys.push_back(k);
    return keys;
}

class EventBaseTest : public pinwood_test::EventFixture {};

TEST_F(EventBaseTest, WithAUserRecordTheCommonParametersComeInTheirOrder) {
    // The user and the remote value are set before the event is built, because the constructor
    // fills the event's fields; a change to the state afterwards would not show in e.
    state.user = SomeUser();
    remote->active["ad_interval_config_id"] = "4";
    const EventBase e;
    EXPECT_EQ(Keys(e.UserProperties),
              (std::vector<std::string>{"session_id", "session_number", "advertising_id", "is_lat",
                                        "timezone_offset", "free_diskspace", "total_diskspace",
                                        "push_notifications_status", "ad_interval_config_id"}));
    // Values are text whatever their source: session_number is the user's AmountSession of 3, and
    // the session id comes from the fixture's state. ad_interval_config_id is the value put into
    // the fake remote configuration above.
    const ParameterList expected = {{"session_id", "7212345678901234567"},
                                    {"session_number", "3"},
                                    {"advertising_id", "5f0c1d2e-3a4b-4c5d-8e6f-7a8b9c0d1e2f"},
                                    {"is_lat", "0"},
                                    {"timezone_offset", "0"},
                                    {"free_diskspace", "-1"},
                                    {"total_diskspace", "-1"},
                                    {"push_notifications_status", "0"},
                                    {"ad_interval_config_id", "4"}};
    EXPECT_EQ(e.UserProperties, expected);
    EXPECT_EQ(e.UserId, SomeUser().UserId);
    EXPECT_EQ(e.FirstEventTimestamp, 1717000000000);
    EXPECT_EQ(e.Time, 1718000000000);
    EXPECT_EQ(e.Platform, "android");
    EXPECT_EQ(e.EventType(), "event_base");
    // 36 characters is the length of a UUID in text form, 32 hex digits and 4 hyphens. The next
    // check shows that each event draws an id of its own.
    ASSERT_EQ(e.Id.size(), 36u);
    EXPECT_NE(EventBase().Id, e.Id);
}

TEST_F(EventBaseTest, WithoutAUserRecordThereAreNoCommonParameters) {
    // There are two ways to have no user: a registered state whose User() gives null, and no
    // registered state at all. Both must leave the event usable, with empty values instead of a
    // failure.
    for (bool registered : {true, false}) {
        AnalyticsState::SetCurrent(registered ? &state : nullptr);
        const EventBase e;
        EXPECT_TRUE(e.UserProperties.empty());
        EXPECT_FALSE(e.UserId);
        EXPECT_EQ(e.FirstEventTimestamp, 0);
        EXPECT_FALSE(e.Location.Continent || e.Location.Country || e.Location.Region || e.Location.City);
        EXPECT_EQ(e.Device.DeviceModel, "Test Phone");  // the records are there all the same
    }
}

TEST_F(EventBaseTest, AttributionIsCopiedWhenTheFacadeHasOne) {
    // Checked before the state gets an attribution, so that the values below can only come from
    // it. A field left unset there, such as Campaign, stays without a value in the event.
    EXPECT_FALSE(EventBase().Attribution.Network);
    UserAttribution a;
    a.Network = "Organic";
    a.TrackerToken = "tok";
    state.attribution = a;
    const EventBase e;  // no user record: the attribution is still copied
    EXPECT_EQ(e.Attribution.Network, "Organic");
    EXPECT_EQ(e.Attribution.TrackerToken, "tok");
    EXPECT_FALSE(e.Attribution.Campaign);
}

TEST_F(EventBaseTest, IsLatOnlyForTheAllZeroAdvertisingId) {
    const struct {
        std::optional<std::string> id;
        const char* isLat;
    } cases[] = {
        {"00000000-0000-0000-0000-000000000000", "1"},
        {"00000000-0000-0000-0000-000000000001", "0"},
        {"", "0"},
        {std::nullopt, "0"},
    };
    for (const auto& c : cases) {
        state.user = SomeUser();
        state.user->AdvertisingIdentifier = c.id;
        const EventBase e;
        EXPECT_EQ(*e.Property("is_lat"), c.isLat) << c.id.value_or("(none)");
        EXPECT_EQ(*e.Property("advertising_id"), c.id.value_or(""));
    }
}

TEST_F(EventBaseTest, TimezoneOffsetIsTheDevicesUtcOffsetInSeconds) {
    state.user = SomeUser();
    const struct {
        const char* tz;
        const char* offset;
    } cases[] = {
        {"UTC", "0"},           {"IST-5:30", "19800"},  // +05:30
        {"MSK-3", "10800"},                             // +03:00
        {"EST+5", "-18000"},                            // west of UTC
        {"NST+3:30", "-12600"},
    };
    for (const auto& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        EXPECT_EQ(*EventBase().Property("timezone_offset"), c.offset) << c.tz;
    }
    // Daylight saving follows the event's own time: Berlin is +1 in January, +2 in July.
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(UtcOffsetSeconds(1704067200000), 3600);  // 2024-01-01
    EXPECT_EQ(UtcOffsetSeconds(1719792000000), 7200);  // 2024-07-01
}

TEST_F(EventBaseTest, JsonCarriesTheServicesMemberNamesInOrder) {
    state.user = SomeUser();
    EventBase e;
    e.AppendData({"level", 12});
    // A repeated key is dropped, not overwritten: event_data holds one "level" with the 12,
    // written as the text "12".
    e.AppendData({"level", 13});  // the first value of a key stays
    const Json j = e.ToJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"event_id", "event_timestamp", "event_type", "user_id",
                                              "first_event_timestamp", "device", "location", "app_info",
                                              "platform", "attribution", "event_data", "user_properties"}));
    EXPECT_EQ(j["event_data"].dump(), R"({"level":"12"})");
    EXPECT_EQ(j["location"].dump(), R"({"continent":null,"country":null,"region":null,"city":null})");
    // The language is spliced in from SystemLanguageName() because it depends on the environment
    // of the machine that runs the test. The rest of the text is fixed by the fake device and
    // network.
    EXPECT_EQ(j["device"].dump(),
              R"({"model":"Test Phone","operating_system":"Android OS 13 / API-33",)"
              R"("operating_system_version":"Android API-33","language":")" +
                  SystemLanguageName() +
                  R"(","device_id":"00000000-0000-4000-8000-000000000001","wifi_state":"1",)"
                  R"("carrier":"unknown","locale":"US","is_tablet":"0"})");
    std::vector<std::string> appKeys;
    for (const auto& [k, v] : j["app_info"].items()) appKeys.push_back(k);
    EXPECT_EQ(appKeys, (std::vector<std::string>{"id", "app_version", AppInfo::EngineVersionKey(),
                                                 "sdk_version", "game_id"}));
    EXPECT_EQ(j["app_info"]["sdk_version"], "3.1.0");
    EXPECT_FALSE(j.contains("$type"));
    EXPECT_FALSE(e.WithTypeTag().contains("$type"));  // EventBase itself goes untagged
}

TEST_F(EventBaseTest, WifiStateFollowsTheNetwork) {
    network->reachable = false;
    // A new event is built for each check, since the state of the network is recorded when the
    // event is made.
    EXPECT_EQ(EventBase().Device.IsWifi, "0");
    network->reachable = true;
    EXPECT_EQ(EventBase().Device.IsWifi, "1");
}

TEST(SystemLanguageTest, TheLocalesLanguageByItsEnglishName) {
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {
        {"en_US.UTF-8", "English"},
        {"de_DE.UTF-8", "German"},
        {"pt_BR", "Portuguese"},
        {"fr", "French"},
        {"zh_CN.UTF-8", "ChineseSimplified"},
        {"zh_TW.UTF-8", "ChineseTraditional"},
        {"sr_RS@latin", "SerboCroatian"},
        {"nb_NO.UTF-8", "Norwegian"},
        {"C", "English"},
        {"POSIX", "English"},
        {"", "English"},
        {"xx_YY", "English"},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageNameOfLocale(c.locale), c.name) << c.locale;

    // LC_ALL is unset first, as a value from the machine's own environment would win over the two
    // variables set below.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", "ja_JP.UTF-8");
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(SystemLanguageName(), "Japanese");  // LC_MESSAGES before LANG
    // A second guard on the same variable. Guards go in reverse order, so this one first puts back
    // the unset state and the earlier one then restores the machine's own value.
    ScopedEnv all2("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(SystemLanguageName(), "Italian");  // LC_ALL before both
}

}  // namespace
}  // namespace vesk::analytics
