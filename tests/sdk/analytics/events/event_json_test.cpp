// Stored events: an event written with its class tag reads back as the same event, every member
// kept; a damaged stored event is refused with an exception, never half-read.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "event_fixture.h"
#include "sdk/analytics/events/event_base.h"

namespace vesk::analytics {
namespace {

class EventJsonTest : public pinwood_test::EventFixture {};

TEST_F(EventJsonTest, AStoredEventReadsBackWithEveryMember) {
    state.user = pinwood_test::SomeUser();
    UserAttribution a;
    a.Campaign = "spring \"sale\"\n";
    state.attribution = a;
    std::vector<std::unique_ptr<EventBase>> events;
    events.push_back(std::make_unique<EventBase>());
    events.back()->AppendData({"level", 12});
    events.back()->AppendData({"name", "caf\xc3\xa9 \\ \x01"});
    events.push_back(std::make_unique<EventBase>());

    const std::string text = EventsToJsonText(events);
    const auto back = EventsFromJsonText(text);
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i]->ToJson(), events[i]->ToJson());
        EXPECT_EQ(back[i]->TypeTag(), events[i]->TypeTag());
    }
    EXPECT_EQ(EventsToJsonText(back), text);
    EXPECT_TRUE(EventsFromJsonText("[]").empty());
}

TEST_F(EventJsonTest, MalformedStoredEventsThrow) {
    const std::string good = EventBase().ToJson().dump();
    auto with = [&](const char* key, const char* value) {
        Json j = Json::parse(good);
        j[key] = Json::parse(value);
        return "[" + j.dump() + "]";
    };
    const std::string cases[] = {
        "",
        "{",
        "{}",
        "[1]",
        "[null]",
        R"([{"$type":"NoSuchEvent","event_id":"a","event_timestamp":1,"event_type":"x"}])",
        with("$type", "7"),
        with("event_id", "12"),
        with("event_id", "null"),
        with("event_timestamp", "\"soon\""),
        with("event_timestamp", "1.5"),
        with("event_type", "[]"),
        with("device", "\"phone\""),
        with("device", R"({"model":3})"),
        with("event_data", R"({"level":12})"),
        with("event_data", "[]"),
        with("user_properties", R"({"a":{}})"),
        with("first_event_timestamp", "true"),
    };
    for (const std::string& text : cases)
        EXPECT_THROW(EventsFromJsonText(text), std::invalid_argument) << text;
}

}  // namespace
}  // namespace vesk::analytics
