// The analytics events in one page: the facade's state registered (here a small fake), one level
// event built from it, the offline buffer's text of it, and the event read back as itself.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "event_fixture.h"
#include "sdk/analytics/events/events.h"

namespace vesk::analytics {
namespace {

class EventsExample : public pinwood_test::EventFixture {};

TEST_F(EventsExample, ALevelEventGoesThroughTheOfflineBufferAndComesBackAsItself) {
    state.user = pinwood_test::SomeUser();  // what the facade holds: the user record, the session

    std::vector<std::unique_ptr<EventBase>> buffer;
    buffer.push_back(
        std::make_unique<events::LevelEvent>(12, LevelStatus::Success, 31.5f, ExtraParams{{"moves", 40}}));
    EXPECT_EQ(*buffer[0]->Data("duration"), "31.5");
    EXPECT_EQ(*buffer[0]->Property("session_number"), "3") << "the common parameters come from the facade";

    const std::string text = EventsToJsonText(buffer);  // what the transport stores
    const auto restored = EventsFromJsonText(text);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NE(dynamic_cast<const events::LevelEvent*>(restored[0].get()), nullptr);
    EXPECT_EQ(restored[0]->Id, buffer[0]->Id) << "a repeat carries the first delivery's id";
    EXPECT_EQ(restored[0]->ToJson(), buffer[0]->ToJson()) << "what the service receives is unchanged";
}

}  // namespace
}  // namespace vesk::analytics
