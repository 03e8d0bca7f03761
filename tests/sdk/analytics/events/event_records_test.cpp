// The per-install user record and the ad-expired record as JSON: keys in their order, a stored
// record read back whole, and a record of the wrong kinds refused rather than half-read (the
// facade keeps an unreadable user record aside and starts a fresh one).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sdk/analytics/events/event_records.h"

namespace vesk::analytics {
namespace {

TEST(EventRecordsTest, UserRecordKeepsItsKeysAndReadsBackWhole) {
    UserData u;
    u.UserId = "u-1";
    u.FirstTouchTimestamp = 1717000000000;
    u.AmountSession = 3;
    u.PlayCount = 11;
    u.SuccessfulLevels = 8;
    u.AdvertisingIdentifier = std::nullopt;
    u.AmountInterstitialImpressions = 4;
    u.AmountRewardedImpressions = 5;
    u.AmountBannerImpressions = 6;
    const Json j = u;
    EXPECT_EQ(j.dump(),
              R"({"user_id":"u-1","first_touch_timestamp":1717000000000,"amount_session":3,"PlayCount":11,)"
              R"("SuccessfulLevels":8,"advertising_id":null,"amount_inter_impressions":4,)"
              R"("amount_rewarded_impressions":5,"amount_banner_impressions":6,)"
              R"("geo":{"continent":null,"country":null,"region":null,"city":null}})");
    EXPECT_EQ(Json(j.get<UserData>()), j);

    // Members a record does not have yet keep their defaults; a null text is no text.
    const auto partial =
        Json::parse(R"({"user_id":"u-2","PlayCount":2,"advertising_id":null,"geo":null})").get<UserData>();
    EXPECT_EQ(partial.UserId, "u-2");
    EXPECT_EQ(partial.PlayCount, 2);
    EXPECT_EQ(partial.AmountSession, 0);
    EXPECT_FALSE(partial.AdvertisingIdentifier);
}

TEST(EventRecordsTest, UserRecordOfTheWrongKindsIsRefused) {
    const char* cases[] = {
        "[]",
        "\"user\"",
        "7",
        R"({"user_id":5})",
        R"({"amount_session":"3"})",
        R"({"amount_session":2.5})",
        R"({"amount_session":2147483648})",
        R"({"PlayCount":-2147483649})",
        R"({"SuccessfulLevels":true})",
        R"({"first_touch_timestamp":"1717000000000"})",
        R"({"first_touch_timestamp":18446744073709551615})",
        R"({"geo":"nowhere"})",
        R"({"geo":{"city":1}})",
    };
    for (const char* text : cases) EXPECT_ANY_THROW(Json::parse(text).get<UserData>()) << text;
    // The edges of the ranges are fine.
    const auto edges =
        Json::parse(R"({"amount_session":2147483647,"PlayCount":-2147483648,"first_touch_timestamp":-1})")
            .get<UserData>();
    EXPECT_EQ(edges.AmountSession, 2147483647);
    EXPECT_EQ(edges.PlayCount, -2147483648);
    EXPECT_EQ(edges.FirstTouchTimestamp, -1);
}

TEST(EventRecordsTest, AdExpiredRecordReadsItsFiveMembers) {
    const auto r =
        Json::parse(R"({"line":"li","network":"n","stepback":2,"is_lat":true,"ad_type":"BANNER","more":1})")
            .get<AdExpired>();
    EXPECT_EQ(r.Line, "li");
    EXPECT_EQ(r.Network, "n");
    EXPECT_EQ(r.Stepback, 2);
    EXPECT_TRUE(r.IsLat);
    EXPECT_EQ(r.AdType, "BANNER");
    EXPECT_EQ(Json(r).dump(), R"({"line":"li","network":"n","stepback":2,"is_lat":true,"ad_type":"BANNER"})");
    for (const char* text : {"[]", R"({"stepback":"2"})", R"({"is_lat":"true"})", R"({"ad_type":0})"})
        EXPECT_ANY_THROW(Json::parse(text).get<AdExpired>()) << text;
}

}  // namespace
}  // namespace vesk::analytics
