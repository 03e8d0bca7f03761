// The wire events' JSON form: what the offline store and the emulator keep.
#include <gtest/gtest.h>

#include <google/protobuf/util/message_differencer.h>

#include "sdk/wire/tracker/tracker_wire.h"

namespace {

using vesk::tracker::Json;

// Fills both maps and three of the nested messages with values that a careless conversion would
// lose, and leaves Location unset.
analyticspb::Event FullEvent() {
    analyticspb::Event e;
    e.set_id("0000002a-0000-4000-8000-000000000001");
    e.set_type("level_end");
    e.set_timestamp(-5);  // int64: a negative time survives
    e.set_userid("user");
    // The largest uint64, 2^64 - 1. A double cannot hold it exactly, so it survives only if it
    // stays an integer through the JSON.
    e.set_firsteventtimestamp(18446744073709551615ull);
    e.set_platform("Linux");
    (*e.mutable_eventdata())["b"] = "2";
    (*e.mutable_eventdata())["a"] = "\xe6\x9c\xa8";  // text beyond ASCII
    (*e.mutable_userproperties())["level"] = "";
    e.mutable_device()->set_deviceid("dev");
    e.mutable_device()->set_istablet("0");
    e.mutable_appinfo()->set_gameid("pinwood");
    e.mutable_attribution()->set_adid("ad");
    return e;
}

TEST(TrackerWireTest, EventsRoundTripUnderTheSchemasFieldNames) {
    const std::vector<analyticspb::Event> events{FullEvent(), analyticspb::Event()};
    const std::string text = vesk::tracker::EventsToJsonText(events);
    const Json j = Json::parse(text);
    EXPECT_EQ(j[0]["Device"]["DeviceID"], "dev");
    EXPECT_EQ(j[0]["EventData"], (Json{{"a", "\xe6\x9c\xa8"}, {"b", "2"}}));
    EXPECT_EQ(j[0]["FirstEventTimestamp"], 18446744073709551615ull);
    EXPECT_EQ(j[1]["Location"]["Country"], "");  // every field is written, empty ones too

    std::vector<analyticspb::Event> back;
    std::string error;
    ASSERT_TRUE(vesk::tracker::EventsFromJsonText(text, back, &error)) << error;
    ASSERT_EQ(back.size(), 2u);
    // Equivalent treats an unset field and one holding its default as the same, so the empty
    // values written for unset fields do not count as a difference.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equivalent(back[0], events[0]));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equivalent(back[1], events[1]));
    // "b" was inserted first, and a protobuf map has no defined iteration order, so the text must
    // be put in key order to be stable.
    EXPECT_EQ(vesk::tracker::MapText(back[0].eventdata()), "{a: \xe6\x9c\xa8, b: 2}");
}

TEST(TrackerWireTest, ADamagedStoreIsRefusedAsAWhole) {
    // The fourth text has a good event before the bad one: the good one must not be kept either.
    // The later ones cover a negative number for an unsigned field, a fraction for an integer, and
    // wrong kinds inside a map and a nested message.
    const char* texts[] = {
        "not json",
        R"({"ID": "x"})",
        "[1]",
        R"([{"ID": "x"}, {"ID": 5}])",
        R"([{"FirstEventTimestamp": -1}])",
        R"([{"Timestamp": 1.5}])",
        R"([{"EventData": {"a": 1}}])",
        R"([{"Device": "x"}])",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Starts with one event, so finding it empty afterwards proves that a refusal clears the
        // output.
        std::vector<analyticspb::Event> out(1);
        std::string error;
        EXPECT_FALSE(vesk::tracker::EventsFromJsonText(text, out, &error));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(error.empty());
    }
    // Unknown members and missing ones are no damage.
    std::vector<analyticspb::Event> out;
    std::string error;
    ASSERT_TRUE(vesk::tracker::EventsFromJsonText(R"([{"ID": "x", "Extra": [1]}])", out, &error)) << error;
    EXPECT_EQ(out.at(0).id(), "x");
}

}  // namespace
