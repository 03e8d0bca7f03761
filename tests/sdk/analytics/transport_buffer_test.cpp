// The HTTP transport's offline side, with a fake connection and nothing on the wire: events handed
// over offline wait in the retry queue and in the stored buffer "Vesk.EventData", which is written
// once per frame however many events changed, moved out and back by a pause, read back at the next
// start, and read past damage.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/player_prefs.h"
#include "sdk/analytics/events/events.h"
#include "sdk/core/request_runner.h"
#include "transport_fixture.h"

namespace vesk::analytics {
namespace {

using pinwood_test::NumberedEvent;
using pinwood_test::NumberedId;
using pinwood_test::TransportWorld;
namespace fs = std::filesystem;

std::vector<std::string> Ids(int from, int to) {
    std::vector<std::string> ids;
    for (int n = from; n < to; ++n) ids.push_back(NumberedId(0, n));
    return ids;
}

std::vector<std::string> FailedIds(const AnalyticsServerHttpImpl& t) {
    std::vector<std::string> ids;
    for (const auto& e : t.FailedEvents()) ids.push_back(e->Id);
    return ids;
}

std::string Tagged(int n) {
    return NumberedEvent(n)->WithTypeTag().dump();
}

TEST(TransportSplit, FindsEachElementAndItsIdWithoutParsing) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> ids;  // one per element; "" for an element without a text id
    };
    const std::vector<Case> cases = {
        {"empty", " [ ] ", {}},
        {"compact", R"([{"event_id":"a"},{"event_id":"b"}])", {"a", "b"}},
        {"spaced, id not first",
         "[\n  { \"x\" : [1, {\"event_id\": \"inner\"}], \"event_id\" : \"outer\" } ,\n{\"event_id\":\"c\"} "
         "]",
         {"outer", "c"}},
        {"brackets and quotes inside strings", R"([{"s":"]},{\"","event_id":"d"}])", {"d"}},
        {"escaped id", R"([{"event_id":"e\u0066\"g"}])", {"ef\"g"}},
        {"id as a value, not a key", R"([{"k":"event_id","v":"x"}])", {""}},
        {"id of another kind", R"([{"event_id":7},{"event_id":{"a":"b"}}])", {"", ""}},
        {"elements that are no objects", R"([1, "event_id", null, [{"event_id":"z"}]])", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BufferElement> elements;
        ASSERT_TRUE(SplitEventArray(c.text, elements));
        ASSERT_EQ(elements.size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(elements[i].id, c.ids[i]);
            // Each element's text is a JSON value of its own.
            EXPECT_FALSE(Json::parse(elements[i].text, nullptr, false).is_discarded()) << elements[i].text;
        }
    }
}

TEST(TransportSplit, RefusesWhatIsNoArray) {
    for (const std::string& text :
         std::vector<std::string>{"", "   ", "{}", "not json", R"([{"event_id":"a"})",
                                  R"([{"event_id":"a"}] x)", R"([{"event_id":"a"]])", R"([{"event_id":"a}])",
                                  "[1,,2]", "[1,]", "[,1]", "[\"bad\x01control\"]", "[{]"}) {
        SCOPED_TRACE(text);
        std::vector<BufferElement> elements{{"left over", "x"}};
        EXPECT_FALSE(SplitEventArray(text, elements));
        EXPECT_TRUE(elements.empty());
    }
}

TEST(TransportOffline, QueuesWithoutANetworkAttemptAndStoresAtTheEndOfTheFrame) {
    TransportWorld world;
    AnalyticsServerHttpImpl& t = world.Start();
    world.Online(false);
    engine::LogCapture capture;

    t.Send(NumberedEvent(1));
    auto copy = std::make_unique<EventBase>(*NumberedEvent(1));
    t.Send(std::move(copy));  // the same id again: still one queued event
    t.Send(nullptr);

    EXPECT_EQ(t.FailedCount(), 1u);
    EXPECT_EQ(t.SessionEventCount(), 0u) << "only pushed events count as processed";
    EXPECT_TRUE(capture.Contains("[WARN]Vesk/Send: Not sending Analytics data until the connection is back"));
    EXPECT_TRUE(
        capture.Contains("[DEBUG]Vesk/OnPushError: Failed sending analytics event with error: "
                         "RequestError. Will be retried at a later time"));
    EXPECT_EQ(RequestRunner::NullableInstance(), nullptr) << "nothing went near the network";

    EXPECT_TRUE(t.BufferWritePending());
    world.rt.StepFrames(120);
    EXPECT_FALSE(t.BufferWritePending());
    EXPECT_EQ(TransportWorld::StoredIds(), Ids(1, 2));
    EXPECT_EQ(RequestRunner::NullableInstance(), nullptr) << "the retry loop waits for the connection";
    EXPECT_FALSE(capture.Contains("Retrying"));
}

TEST(TransportOffline, ABurstOfEventsCostsOneWriteAtTheEndOfItsFrame) {
    TransportWorld world;
    AnalyticsServerHttpImpl& t = world.Start();
    world.Online(false);
    world.rt.StepFrame();
    TransportWorld::Store("[]");

    const size_t writes = t.BufferWrites();
    for (int n = 0; n < 1000; ++n) t.Send(NumberedEvent(n));
    // The buffer is not rewritten during the burst (each event is kept under a small key of its
    // own meanwhile): it still holds what it held.
    EXPECT_EQ(TransportWorld::Stored(), Json::array());
    EXPECT_TRUE(t.BufferWritePending());

    world.rt.StepFrame();
    EXPECT_EQ(t.BufferWrites(), writes + 1);
    world.rt.StepFrames(10);
    EXPECT_EQ(t.BufferWrites(), writes + 1) << "nothing changed since";
    EXPECT_EQ(TransportWorld::StoredIds(), Ids(0, 1000));
    EXPECT_EQ(t.FailedCount(), 1000u);

    // Each element is the event's tagged object, member for member (but its creation time).
    Json stored = TransportWorld::Stored()[7];
    Json expected = Json::parse(Tagged(7));
    stored.erase("event_timestamp");
    expected.erase("event_timestamp");
    EXPECT_EQ(stored, expected);
}

TEST(TransportOffline, PauseMovesTheQueueToTheBufferAndResumeBringsItBackOnce) {
    TransportWorld world;
    AnalyticsServerHttpImpl& t = world.Start();
    world.Online(false);
    for (int n = 0; n < 3; ++n) t.Send(NumberedEvent(n));
    engine::LogCapture capture;

    t.HandlePause(true);
    EXPECT_TRUE(capture.Contains("[INFO]Vesk/OnApplicationPause: Saving 3 events into offline buffer"));
    EXPECT_EQ(TransportWorld::StoredIds(), Ids(0, 3)) << "written at once, not at the end of the frame";
    EXPECT_FALSE(t.BufferWritePending());
    EXPECT_EQ(t.FailedCount(), 0u);

    // Handed over while in the background: queued and stored with the others.
    t.Send(NumberedEvent(3));
    world.rt.StepFrame();
    EXPECT_EQ(TransportWorld::StoredIds(), Ids(0, 4));

    t.HandlePause(false);
    EXPECT_TRUE(
        capture.Contains("[INFO]Vesk/LoadOfflineBuffer: Loaded 4 failed events from previous session"));
    EXPECT_EQ(t.FailedCount(), 4u);
    EXPECT_EQ(FailedIds(t), (std::vector<std::string>{NumberedId(0, 3), NumberedId(0, 0), NumberedId(0, 1),
                                                      NumberedId(0, 2)}));

    // A second resume, and a second round trip, double nothing.
    t.HandlePause(false);
    t.HandlePause(true);
    t.HandlePause(false);
    EXPECT_EQ(t.FailedCount(), 4u);
    EXPECT_EQ(t.UndeliveredCount(), 4u);
    world.rt.StepFrame();
    EXPECT_EQ(TransportWorld::StoredIds(), Ids(0, 4));
}

TEST(TransportOffline, AKillBetweenFramesLosesNothingAndTheNextStartQueuesIt) {
    std::string dataDir;
    {
        TransportWorld first;
        dataDir = first.DataDir();
        AnalyticsServerHttpImpl& t = first.Start();
        first.Online(false);
        for (int n = 0; n < 5; ++n) t.Send(NumberedEvent(n));
        first.rt.StepFrame();
        for (int n = 5; n < 8; ++n) t.Send(NumberedEvent(n));
        first.rt.StepFrame();
        // What a SIGKILL here would leave: nothing is waiting for a write.
        ASSERT_FALSE(t.BufferWritePending());
        // Two more in the middle of a frame: the buffer waits for the frame's end, but each was
        // kept under its own key as it was taken.
        for (int n = 8; n < 10; ++n) t.Send(NumberedEvent(n));
        ASSERT_TRUE(t.BufferWritePending());
        EXPECT_EQ(t.TakenSinceWrite(), 2u);
        // A kill now: the store as its committed transactions leave it, copied aside.
        fs::remove_all(dataDir + "-killed");
        fs::copy(dataDir, dataDir + "-killed", fs::copy_options::recursive);
    }
    TransportWorld second("http://127.0.0.1:9", dataDir + "-killed");
    engine::LogCapture capture;
    AnalyticsServerHttpImpl& t = second.Start();
    EXPECT_TRUE(
        capture.Contains("[INFO]Vesk/LoadOfflineBuffer: Loaded 10 failed events from previous session"));
    EXPECT_EQ(FailedIds(t), Ids(0, 10));
    EXPECT_EQ(t.FailedEvents()[3]->Data("seq") ? *t.FailedEvents()[3]->Data("seq") : "", "3");
    // The next write folds the kept ones into the buffer and clears their keys.
    second.rt.StepFrame();
    EXPECT_EQ(TransportWorld::StoredIds(), Ids(0, 10));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(AnalyticsServerHttpImpl::kTakenCountKey));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(std::string(AnalyticsServerHttpImpl::kTakenCountKey) + ".0"));
}

TEST(TransportOffline, StoredEventsComeBackAsTheirOwnClassesWithEveryMember) {
    std::string dataDir;
    Json before;
    {
        TransportWorld first;
        dataDir = first.DataDir();
        AnalyticsServerHttpImpl& t = first.Start();
        first.Online(false);
        t.Send(std::make_unique<events::LevelEvent>(4, LevelStatus::Success, 12.5f,
                                                    ExtraParams{{"piece_count", 9}, {"hinted", true}}));
        t.Send(std::make_unique<events::GenericEvent>("shop_opened"));
        first.rt.StepFrame();
        before = TransportWorld::Stored();
    }
    TransportWorld second("http://127.0.0.1:9", dataDir);
    AnalyticsServerHttpImpl& t = second.Start();
    const auto restored = t.FailedEvents();
    ASSERT_EQ(restored.size(), 2u);
    const auto* level = dynamic_cast<const events::LevelEvent*>(restored[0].get());
    const auto* generic = dynamic_cast<const events::GenericEvent*>(restored[1].get());
    ASSERT_NE(level, nullptr) << "a level event comes back as one";
    ASSERT_NE(generic, nullptr) << "a generic event comes back as one";
    EXPECT_EQ(generic->EventType(), "shop_opened");
    EXPECT_EQ(level->EventType(), "level_event");
    for (size_t i = 0; i < restored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(restored[i]->WithTypeTag(), before[i]) << "ids, times, parameters and records as stored";
    }
    EXPECT_EQ(*level->Data("hinted"), "True");
}

TEST(TransportOffline, ACorruptBufferIsIgnoredSilentlyAndTheQueueStays) {
    for (int i = 0; i < 5; ++i) {
        TransportWorld world;  // first: an event is made with a runtime running
        const std::string text = std::vector<std::string>{
            "not json", R"({"event_id":"a"})", "[" + Tagged(1) + ",", "[" + Tagged(1) + "]]", ""}[i];
        SCOPED_TRACE(text);
        TransportWorld::Store(text);
        engine::LogCapture capture;
        AnalyticsServerHttpImpl& t = world.Start();
        EXPECT_EQ(t.FailedCount(), 0u);
        EXPECT_FALSE(capture.Contains("Loaded"));

        world.Online(false);
        t.Send(NumberedEvent(9));
        TransportWorld::Store(text);  // damaged again behind the transport's back
        t.HandlePause(false);
        EXPECT_EQ(FailedIds(t), Ids(9, 10)) << "the queue is left as it was";
        EXPECT_EQ(capture.Count(engine::LogChannel::Error), 0u);
        world.rt.StepFrame();
        EXPECT_EQ(TransportWorld::StoredIds(), Ids(9, 10)) << "the next write puts the buffer right";
    }
}

TEST(TransportOffline, AMalformedElementIsSkippedWithAnErrorAndTheOthersKept) {
    TransportWorld world;
    Json badTime = Json::parse(Tagged(2));
    badTime["event_timestamp"] = "yesterday";
    Json unknownClass = Json::parse(Tagged(3));
    unknownClass["$type"] = "NoSuchEvent";
    TransportWorld::Store("[" + Tagged(0) + R"(,5,{"no_id":1},)" + badTime.dump() + "," +
                          unknownClass.dump() + "," + Tagged(1) + "]");
    engine::LogCapture capture;
    AnalyticsServerHttpImpl& t = world.Start();

    // The two elements without an id go at once; the two that only a restore finds wrong wait.
    EXPECT_EQ(capture.Count(engine::LogChannel::Error), 2u);
    EXPECT_TRUE(capture.Contains("Skipping stored event 1"));
    EXPECT_TRUE(capture.Contains("Skipping stored event 2"));
    EXPECT_EQ(t.FailedCount(), 4u);
    EXPECT_EQ(FailedIds(t), (std::vector<std::string>{NumberedId(0, 0), NumberedId(0, 1)}));
    EXPECT_EQ(capture.Count(engine::LogChannel::Error), 4u) << "each unreadable one named in the log";

    // The retry loop drops the unreadable ones before pushing (to a closed port: the others fail
    // again and stay), and the buffer is rewritten without them.
    capture.Clear();
    ASSERT_TRUE(world.StepUntil([&] { return t.FailedCount() == 2 && capture.Contains("Failed sending"); }));
    EXPECT_TRUE(
        capture.Contains("[ERROR]Vesk/RetryFailedEvents: Dropping a stored event that cannot be read"));
    world.rt.StepFrame();
    EXPECT_EQ(TransportWorld::StoredIds(), Ids(0, 2));
}

}  // namespace
}  // namespace vesk::analytics
