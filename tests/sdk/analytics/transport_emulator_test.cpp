// The HTTP transport against the real emulator on loopback, with the faults it injects into the
// analytics service (outage, status, error rate, latency): each event is pushed once, failures are
// retried until delivered, answers that cannot be read drop the event, and a restart pushes what
// the last run left undelivered exactly once.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "sdk/analytics/events/events.h"
#include "tests/support/emulator_suite.h"
#include "transport_fixture.h"

namespace vesk::analytics {
namespace {

using pinwood_test::EmulatorEvents;
using pinwood_test::NumberedEvent;
using pinwood_test::NumberedId;
using pinwood_test::TransportWorld;

// Each test sends numbered or catalogue events through a transport living in a TransportWorld,
// while the emulator's admin interface sets how its analytics service answers. The outcome is then
// checked from three sides: the emulator's request log counts pushes on the wire, its stored
// events show how often an id was received, and the world's stored buffer shows what a restart
// would find. The emulator has to be reset before a world is built on its base URL. The world can
// be torn down and rebuilt within one test, which is how cases are kept apart and a restart is
// played.
class TransportEmulatorTest : public pinwood_test::EmulatorSuite<> {
  protected:
    void SetUp() override {
        ResetEmulatorOrSkip();
        // A skip raised inside the helper ends just the helper, so SetUp has to return by itself.
        // The world then stays empty, and the reset in TearDown does nothing.
        if (IsSkipped()) return;
        world.emplace(Emulator().BaseUrl());
    }
    void TearDown() override { world.reset(); }

    void Fault(const Json& fault) const { Emulator().Admin("PUT", "faults/analytics", fault); }
    void NoFault() const { Emulator().Admin("DELETE", "faults/analytics"); }
    size_t Pushes() const { return Emulator().Requests("Analytics").size(); }
    /// Until nothing is undelivered; then a few frames more, so a stray second push would show.
    void Drain(const AnalyticsServerHttpImpl& t) {
        // Waits on the undelivered count because it includes a push still in flight, which the
        // failed queue alone would not show. A failed assertion here leaves Drain but not the
        // calling test, which goes on to its own checks.
        ASSERT_TRUE(world->StepUntil([&] { return t.UndeliveredCount() == 0; }))
            << t.UndeliveredCount() << " undelivered, " << t.FailedCount() << " queued";
        world->rt.StepFrames(10);
    }

    std::optional<TransportWorld> world;
};

TEST_F(TransportEmulatorTest, AnEventGoesOnTheWireOnceAsItsUntaggedRecord) {
    AnalyticsServerHttpImpl& t = world->Start();
    Fault(Json{{"latency_ms", 100}});  // the answer comes frames later, whatever the machine
    engine::LogCapture capture;
    // A class of the catalogue: its stored form carries a class tag, its push must not.
    auto event = std::make_unique<events::LevelEvent>(3, LevelStatus::Fail, 20.0f);
    event->Id = NumberedId(0, 1);
    // The expected record and the copy are both taken before the first Send, which moves the event
    // away and leaves the pointer null.
    const Json record = event->ToJson();
    ASSERT_TRUE(event->WithTypeTag().contains("$type"));
    auto copy = std::make_unique<events::LevelEvent>(*event);
    t.Send(std::move(event));
    t.Send(std::move(copy));
    EXPECT_TRUE(capture.Contains("[WARN]Vesk/Send: Skipping event " + NumberedId(0, 1) +
                                 " as it was already processed"));
    EXPECT_EQ(t.UndeliveredCount(), 1u);
    world->rt.StepFrame();
    EXPECT_EQ(TransportWorld::StoredIds(), std::vector<std::string>{NumberedId(0, 1)})
        << "stored while in flight";

    Drain(t);
    EXPECT_TRUE(capture.Contains("[DEBUG]Vesk/OnPushDataSuccess: Successfully sent analytics event"));
    EXPECT_EQ(Pushes(), 1u);
    const Json pushed = Emulator().Requests("Analytics").back();
    EXPECT_EQ(pushed["encrypted"], true);
    EXPECT_EQ(pushed["form"], true);
    EXPECT_EQ(pushed["request"], record) << "the record with the service's names and no type tag";
    EXPECT_EQ(TransportWorld::Stored(), Json::array()) << "delivered events leave the buffer";
}

TEST_F(TransportEmulatorTest, OfflineEventsGoOutInOneLoopPassOnceTheConnectionIsBack) {
    AnalyticsServerHttpImpl& t = world->Start();
    world->Online(false);
    for (int n = 0; n < 3; ++n) t.Send(NumberedEvent(n));
    // By the reckoning of 900 frames to two loop passes used further down, 600 frames hold at
    // least one pass, so the zero pushes show the retry loop holding back while offline.
    world->rt.StepFrames(600);
    EXPECT_EQ(Pushes(), 0u);
    EXPECT_EQ(t.FailedCount(), 3u);

    engine::LogCapture capture;
    world->Online(true);
    Drain(t);
    EXPECT_TRUE(capture.Contains("[INFO]Vesk/RetryFailedEvents: Retrying 3 failed events"));
    EXPECT_EQ(Pushes(), 3u) << "one pass pushed each once; a later pass skips a push still on its way";
    EXPECT_TRUE(capture.Contains("[DEBUG]Vesk/OnPushDataSuccess: Removing previously failed event"));
    const auto stored = EmulatorEvents(Emulator());
    ASSERT_EQ(stored.size(), 3u);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(stored.at(NumberedId(0, n)).received, 1);
    EXPECT_EQ(TransportWorld::Stored(), Json::array());
}

TEST_F(TransportEmulatorTest, FailuresAreRetriedUntilDeliveredAndUnreadableAnswersDropTheEvent) {
    struct Case {
        const char* name;
        // A null here makes the fault below apply from the first push on.
        Json before;  // a fault for the first push, then `fault` for the retries; null: none
        Json fault;
        bool queued;  // true: retried until delivered; false: dropped at the first unreadable answer
    };
    const Json unreadable = Json{{"status", 200}, {"body", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}};
    const std::vector<Case> cases = {
        {"500", nullptr, Json{{"status", 500}}, true},
        {"outage", nullptr, Json{{"outage", true}}, true},
        {"200 that is not Base64", nullptr, Json{{"status", 200}, {"body", "not an answer"}}, false},
        {"200 that does not decrypt", nullptr, unreadable, false},
        {"a retry's 200 that does not decrypt", Json{{"status", 500}}, unreadable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sends the same id, so deliveries and pushes counted for the last case must be
        // gone, and the transport must be a new one that has not yet processed that id.
        Emulator().Reset();
        world.reset();
        world.emplace(Emulator().BaseUrl());
        AnalyticsServerHttpImpl& t = world->Start();
        Fault(c.before.is_null() ? c.fault : c.before);
        t.Send(NumberedEvent(1));
        if (!c.before.is_null()) {
            // The first push must have failed before the fault is switched; otherwise the
            // unreadable answer could meet the first push instead of a retry.
            ASSERT_TRUE(world->StepUntil([&] { return t.FailedCount() == 1; }));
            Fault(c.fault);
        }
        if (!c.queued) {
            // Nothing undelivered means dropped here, since the fault is still in force and no
            // readable answer was given.
            ASSERT_TRUE(world->StepUntil([&] { return t.UndeliveredCount() == 0; })) << "not dropped";
            world->rt.StepFrame();
            EXPECT_EQ(t.FailedCount(), 0u);
            EXPECT_EQ(TransportWorld::Stored(), Json::array());
            const size_t pushes = Pushes();
            // A case with a first fault has pushed at least twice, the failure and its retry, so a
            // count of one fits just the others.
            if (c.before.is_null()) {
                EXPECT_EQ(pushes, 1u);
            }
            world->rt.StepFrames(900);  // two loop passes' worth: nothing is pushed again
            EXPECT_EQ(Pushes(), pushes);
            continue;
        }
        // The push count shows that the event reached the emulator and failed there, rather than
        // being queued without an attempt.
        ASSERT_TRUE(world->StepUntil([&] { return Pushes() >= 1 && t.FailedCount() == 1; }));
        world->rt.StepFrame();
        EXPECT_EQ(TransportWorld::StoredIds(), std::vector<std::string>{NumberedId(0, 1)});
        NoFault();
        Drain(t);
        const auto stored = EmulatorEvents(Emulator());
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.begin()->second.received, 1);
        EXPECT_EQ(TransportWorld::Stored(), Json::array());
    }
}

TEST_F(TransportEmulatorTest, ErrorsAtARateWithLatencyStillDeliverEveryEvent) {
    AnalyticsServerHttpImpl& t = world->Start();
    Fault(Json{{"error_rate", 0.4}, {"status", 503}, {"latency_ms", 20}});
    for (int n = 0; n < 40; ++n) {
        t.Send(NumberedEvent(n));
        // Steps after events 0, 8, 16, 24 and 32, so later events are handed over in bursts of
        // eight while earlier pushes may still be waiting for answers.
        if (n % 8 == 0) world->rt.StepFrame();
    }
    Drain(t);
    const auto stored = EmulatorEvents(Emulator());
    ASSERT_EQ(stored.size(), 40u);
    for (int n = 0; n < 40; ++n) {
        const auto& e = stored.at(NumberedId(0, n));
        EXPECT_EQ(e.received, 1) << "a push waits for the answer to the last one";
        // The parameter was appended as a number but is recorded as text: event 7 carries "7".
        EXPECT_EQ(e.event["event_data"]["seq"], std::to_string(n));
    }
    // If pushes fail independently at 0.4, the chance that all 40 first pushes succeed is 0.6 to
    // the 40th, about one in a billion.
    EXPECT_GT(Emulator().Requests("Analytics").size(), 40u) << "some were retried";
}

TEST_F(TransportEmulatorTest, ARestartPushesWhatTheKilledRunLeftUndeliveredOnce) {
    // Held as a copy, because DataDir returns a reference into the world that is destroyed before
    // the restart.
    const std::string dataDir = world->DataDir();
    {
        AnalyticsServerHttpImpl& t = world->Start();
        for (int n = 0; n < 3; ++n) t.Send(NumberedEvent(n));
        Drain(t);
        Fault(Json{{"outage", true}});
        for (int n = 3; n < 6; ++n) t.Send(NumberedEvent(n));
        world->rt.StepFrame();
        // Events 0 to 2 were delivered and have left the buffer, so the three stored ones are 3 to
        // 5.
        EXPECT_EQ(TransportWorld::StoredIds().size(), 3u);
        // What a SIGKILL here would leave: nothing is waiting for a write.
        ASSERT_FALSE(t.BufferWritePending());
    }
    world.reset();
    // The outage is lifted after the first world is gone, so that run has no chance to deliver
    // events 3 to 5 itself.
    NoFault();
    world.emplace(Emulator().BaseUrl(), dataDir);
    AnalyticsServerHttpImpl& t = world->Start();
    // Checked before a frame is stepped, so the three events can only have come from the store
    // during Start.
    EXPECT_EQ(t.FailedCount(), 3u);
    Drain(t);
    world->rt.StepFrames(900);  // two more loop passes: nothing goes again

    const auto stored = EmulatorEvents(Emulator());
    ASSERT_EQ(stored.size(), 6u);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(stored.at(NumberedId(0, n)).received, 1) << n;
    EXPECT_EQ(TransportWorld::Stored(), Json::array());
}

}  // namespace
}  // namespace vesk::analytics
