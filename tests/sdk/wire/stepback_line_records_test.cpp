// The native stepback component's reports: a line item's fill and a finished ad load carry the
// same members, only the duration's key differs; they are read as answers (an object, missing
// members at their defaults, wrong kinds refused).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sdk/wire/stepback_records.h"

namespace vesk {
namespace {

constexpr const char* kFillText =
    R"({"ad_type":"INTERSTITIAL","stepback":2,"fill_index":3,"previous_fill_index":1,"is_lat":true,)"
    R"("network":"admob","line":"li-7","current_floor":"1.5","previous_floor":"2.5","duration":1234})";

TEST(StepbackLineRecordsTest, FillAndAdLoadDifferOnlyInTheDurationKey) {
    const auto fill = Json::parse(kFillText).get<StepbackFillEvent>();
    EXPECT_EQ(fill.AdType, "INTERSTITIAL");
    EXPECT_EQ(fill.Stepback, 2);
    EXPECT_EQ(fill.FillIndex, 3);
    EXPECT_EQ(fill.PreviousFillIndex, 1);
    EXPECT_TRUE(fill.IsLat);
    EXPECT_EQ(fill.Network, "admob");
    EXPECT_EQ(fill.LineItemName, "li-7");
    EXPECT_EQ(fill.CurrentFloor, "1.5");
    EXPECT_EQ(fill.PreviousFloor, "2.5");
    EXPECT_EQ(fill.Duration, 1234);
    EXPECT_EQ(Json(fill).dump(), kFillText);  // written back in the same key order

    std::string loadText = kFillText;
    loadText.replace(loadText.find("\"duration\""), 10, "\"total_duration\"");
    const auto load = Json::parse(loadText).get<StepbackAdLoad>();
    EXPECT_EQ(load.Duration, 1234);
    EXPECT_EQ(load.LineItemName, "li-7");
    EXPECT_EQ(Json(load).dump(), loadText);
    // Each reads only its own duration key.
    EXPECT_EQ(Json::parse(kFillText).get<StepbackAdLoad>().Duration, 0);
    EXPECT_EQ(Json::parse(loadText).get<StepbackFillEvent>().Duration, 0);
}

TEST(StepbackLineRecordsTest, MissingMembersKeepDefaultsAndWrongKindsAreRefused) {
    const auto empty = Json::parse(R"({"network":null})").get<StepbackFillEvent>();
    EXPECT_EQ(empty.Network, "");
    EXPECT_EQ(empty.Stepback, 0);
    EXPECT_FALSE(empty.IsLat);
    EXPECT_EQ(Json::parse(R"({"duration":6000000000})").get<StepbackFillEvent>().Duration, 6000000000);

    for (const char* text : {"[]", "\"x\"", R"({"line":5})", R"({"is_lat":"yes"})"}) {
        EXPECT_ANY_THROW(Json::parse(text).get<StepbackFillEvent>()) << text;
        EXPECT_ANY_THROW(Json::parse(text).get<StepbackAdLoad>()) << text;
    }
    EXPECT_ANY_THROW(Json::parse(R"({"duration":"long"})").get<StepbackFillEvent>());
    EXPECT_ANY_THROW(Json::parse(R"({"total_duration":"long"})").get<StepbackAdLoad>());
}

}  // namespace
}  // namespace vesk
