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

// Every text here is refused by the buffer reader; those that are JSON at all are refused by
// EventFromJson too, so the two readers agree on what a stored event is.
TEST_F(EventJsonTest, MalformedStoredEventsThrow) {
    const std::string good = EventBase().ToJson().dump();
    auto with = [&](const char* key, const char* value) {
        Json j = Json::parse(good);
        j[key] = Json::parse(value);
        return "[" + j.dump() + "]";
    };
    auto without = [&](const char* key) {
        Json j = Json::parse(good);
        j.erase(key);
        return "[" + j.dump() + "]";
    };
    auto raw = [&](const std::string& from, const std::string& to) {
        std::string text = "[" + good + "]";
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string cases[] = {
        "",
        "{",
        "{}",
        "[1]",
        "[null]",
        "[" + good,
        "[" + good + "]]",
        "[" + good + ",]",
        "[" + good + "] x",
        R"([{"$type":"NoSuchEvent","event_id":"a","event_timestamp":1,"event_type":"x"}])",
        with("$type", "7"),
        with("event_id", "12"),
        with("event_id", "null"),
        without("event_id"),
        without("event_timestamp"),
        without("event_type"),
        with("event_timestamp", "\"soon\""),
        with("event_timestamp", "1.5"),
        with("event_timestamp", "1e3"),
        with("event_timestamp", "9223372036854775808"),
        with("event_timestamp", "-9223372036854775809"),
        with("event_type", "[]"),
        with("device", "\"phone\""),
        with("device", R"({"model":3})"),
        with("attribution", R"({"network":false})"),
        with("event_data", R"({"level":12})"),
        with("event_data", "[]"),
        with("user_properties", R"({"a":{}})"),
        with("first_event_timestamp", "true"),
        raw("\"event_timestamp\":", "\"event_timestamp\":0"),  // a leading zero
        raw("\"event_timestamp\":", "\"event_timestamp\":+"),
        raw("\"platform\":\"android\"", "\"platform\":\"and\\qroid\""),
        raw("\"platform\":\"android\"", "\"platform\":\"\\ud800\""),
        raw("\"platform\":\"android\"", "\"platform\":\"\\udc00\\ud800\""),
        raw("\"platform\":\"android\"", "\"platform\":\"\\u12\""),
        raw("\"platform\":\"android\"", "\"platform\":\"a\tb\""),
        raw("\"platform\":\"android\"", "\"platform\":\"android"),
        raw("\"platform\":\"android\"", "\"platform\":tru"),
        raw("\"event_id\":", "\"event_id\" "),
    };
    for (const std::string& text : cases) {
        EXPECT_THROW(EventsFromJsonText(text), std::invalid_argument) << text;
        if (!Json::accept(text)) continue;
        const Json array = Json::parse(text);
        if (!array.is_array()) continue;
        bool refused = false;
        for (const Json& j : array) try {
                EventFromJson(j);
            } catch (const std::invalid_argument&) {
                refused = true;
            }
        EXPECT_TRUE(refused) << text;
    }
    // Unknown members are skipped whatever they hold, but their nesting is bounded: no stored
    // text can run the reader out of stack.
    const std::string deep = raw("\"platform\":", "\"extra\":" + std::string(100000, '[') +
                                                      std::string(100000, ']') + ",\"platform\":");
    EXPECT_THROW(EventsFromJsonText(deep), std::invalid_argument);
    const std::string shallow = raw("\"platform\":", "\"extra\":[[[{\"a\":[]}]]],\"platform\":");
    EXPECT_EQ(EventsFromJsonText(shallow).size(), 1u);
}

// The buffer's own writer gives the text nlohmann would, escapes and UTF-8 included.
TEST_F(EventJsonTest, BufferTextIsTheDumpOfTheTaggedRecords) {
    state.user = pinwood_test::SomeUser();
    std::vector<std::unique_ptr<EventBase>> events;
    const char* texts[] = {"plain",
                           "quote \" and backslash \\",
                           "controls \b\f\n\r\t \x01\x1f \x7f",
                           "two-byte \xc3\xa9, three \xe2\x82\xac, four \xf0\x9f\x8e\xb2",
                           "",
                           "exactly8"};
    for (const char* t : texts) {
        auto e = std::make_unique<EventBase>();
        e->AppendData({t, t});
        e->Device.Carrier = t;
        e->UserId = std::nullopt;
        events.push_back(std::move(e));
    }
    Json array = Json::array();
    for (const auto& e : events) array.push_back(e->WithTypeTag());
    EXPECT_EQ(EventsToJsonText(events), array.dump());
    std::string one;
    events[1]->AppendJsonText(one, false);
    EXPECT_EQ(one, events[1]->ToJson().dump());

    // Bytes that are not UTF-8 cannot be written as JSON: they become U+FFFD and the text stays
    // readable.
    events[0]->AppendData({"broken",
                           "a\xff"
                           "b\xc3"
                           "c\xed\xa0\x80"
                           "d"});
    const std::string text = EventsToJsonText(events);
    EXPECT_EQ(*EventsFromJsonText(text)[0]->Data("broken"),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd"
              "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
              "d");
    EXPECT_TRUE(Json::accept(text));
}

// The reader takes any JSON layout of a stored event: members in any order, space between
// tokens, unknown members, escapes anywhere, nulls for absent texts.
TEST_F(EventJsonTest, BufferReaderTakesAnyLayoutAsEventFromJsonDoes) {
    const std::string texts[] = {
        R"([ { "event_type" : "custom" , "event_timestamp" : -5 , "unknown" : [ 1.5e3, {"a":[true,false,null]} ] ,
               "event_id" : "i\u0064" , "event_data" : { "k\u00e9y" : "\ud83c\udfb2", "k\u00e9y" : "second", "n": null } ,
               "$type" : "EventBase" , "user_id" : null , "device" : { "model" : "m", "unknown": 3 } ,
               "location" : null , "platform" : null, "user_properties" : {} } ] )",
        "\n[\t{\"event_id\":\"a\",\"event_timestamp\":0,\"event_type\":\"t\"}\r\n]\n",
    };
    for (const std::string& text : texts) {
        const auto fast = EventsFromJsonText(text);
        const Json array = Json::parse(text);
        ASSERT_EQ(fast.size(), array.size());
        for (size_t i = 0; i < fast.size(); ++i) {
            const auto viaJson = EventFromJson(array[i]);
            EXPECT_EQ(fast[i]->ToJson().dump(), viaJson->ToJson().dump()) << text;
        }
    }
    const auto first = EventsFromJsonText(texts[0]);
    EXPECT_EQ(first[0]->Id, "id");
    EXPECT_EQ(first[0]->Time, -5);
    EXPECT_EQ(first[0]->Device.DeviceModel, "m");
    // A repeated key keeps its place and its later value, as a parsed JSON object has it.
    EXPECT_EQ(first[0]->EventData, (ParameterList{{"k\xc3\xa9y", "second"}, {"n", ""}}));
}

}  // namespace
}  // namespace vesk::analytics
