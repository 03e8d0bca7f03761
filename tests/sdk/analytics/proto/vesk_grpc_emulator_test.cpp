// The gRPC transport against the emulator's TLS tracker: batches before singles, the breaker's
// hold on the network, each call's deadline, a wrong trust root, quit in a retry wait and the
// store kept for the next start.
#include <gtest/gtest.h>

#include <filesystem>

#include "grpc_fixture.h"
#include "sdk/analytics/proto/tracker_call.h"

namespace pinwood_test {
namespace {

class GrpcEmulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!emulator.Ok()) GTEST_SKIP() << emulator.Why();
    }
    GrpcWorld World(std::string dataDir = {}) {
        return GrpcWorld(emulator.TrackerAddress(), emulator.TrackerCertificate(), std::move(dataDir));
    }
    size_t Calls() const { return TrackerCalls(emulator).size(); }
    // Steps frames for a while to see that nothing more reaches the tracker.
    void StaysAt(GrpcWorld& w, size_t calls) {
        for (int i = 0; i < 200; ++i) {
            w.rt.StepFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(Calls(), calls);
    }
    static std::vector<std::string> Ids(const Json& call) {
        std::vector<std::string> ids;
        for (const Json& id : call["events"]) ids.push_back(id.get<std::string>());
        return ids;
    }

    EmulatorProcess emulator{EmulatorLaunch{"grpc"}};
};

TEST_F(GrpcEmulatorTest, OfflineEventsGoAsOneBatchBeforeTheNextEventAndAnIdIsSentOnce) {
    GrpcWorld w(emulator.TrackerAddress(), emulator.TrackerCertificate());
    VeskGRPC& grpc = w.Start();
    w.Online(false);
    for (int n = 1; n <= 3; ++n) grpc.Send(WireEvent(n));
    w.rt.StepFrame();
    const std::vector<std::string> offline{WireEvent(1).id(), WireEvent(2).id(), WireEvent(3).id()};
    EXPECT_EQ(GrpcWorld::StoredIds(), offline);
    EXPECT_EQ(grpc.FailedCount(), 3u);

    w.Online(true);
    engine::LogCapture log;
    grpc.Send(WireEvent(4));
    ASSERT_TRUE(w.StepUntil([&] { return log.Contains("Sent event " + WireEvent(4).id()); }));
    const Json calls = TrackerCalls(emulator);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["endpoint"], "TrackAll");
    EXPECT_EQ(Ids(calls[0]), offline);
    EXPECT_EQ(calls[1]["endpoint"], "Track");
    EXPECT_EQ(Ids(calls[1]), std::vector<std::string>{WireEvent(4).id()});
    EXPECT_TRUE(log.Contains("Sending 3 events"));
    EXPECT_TRUE(log.Contains("Sent 3 events!"));
    EXPECT_FALSE(GrpcWorld::StoreExists());
    EXPECT_EQ(grpc.UndeliveredCount(), 0u);

    // Stored once each, as their wire form.
    const Json stored = emulator.Events();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3]["event"]["EventData"]["seq"], "4");

    // The same id again: nothing is sent, nothing logged.
    log.Clear();
    grpc.Send(WireEvent(4));
    grpc.Send(WireEvent(2));
    StaysAt(w, 2);
    EXPECT_FALSE(log.Contains("Sending event"));

    // Quit: nothing left to keep, and the ready channel is shut down.
    w.rt.Quit();
    EXPECT_FALSE(GrpcWorld::StoreExists());
    EXPECT_TRUE(log.Contains("Disconnecting from Tracker"));
}

TEST_F(GrpcEmulatorTest, TheBreakerHoldsAttemptsOffTheNetworkAndEachCallHasItsOwnDeadline) {
    ASSERT_EQ(emulator.Admin("PUT", "faults/tracker", Json{{"status", 503}, {"body", "down"}})["status"],
              503);
    GrpcWorld w = World();
    VeskGRPC& grpc = w.Start();
    w.Online(true);
    engine::LogCapture log;
    grpc.Send(WireEvent(1));
    ASSERT_TRUE(w.StepUntil([&] { return Calls() == 1 && log.Contains("Retrying 1"); }));
    // Attempts at 0, 3 and 6 s reach the tracker; the third failure opens the circuit.
    for (size_t n : {2u, 3u}) {
        w.Advance(VeskGRPC::RetryWaitTime);
        ASSERT_TRUE(
            w.StepUntil([&] { return Calls() == n && log.Contains("Retrying " + std::to_string(n)); }));
    }
    // At 9 s the fourth attempt is rejected without a call.
    w.Advance(VeskGRPC::RetryWaitTime);
    ASSERT_TRUE(w.StepUntil([&] { return log.Contains("] RPC: Exception: The circuit is now open"); }));
    StaysAt(w, 3);
    EXPECT_FALSE(log.Contains("Half-open"));
    // At 12 s (past 6 + 5) one trial goes out; the tracker is back, so it closes the circuit.
    emulator.Admin("DELETE", "faults/tracker");
    w.Advance(VeskGRPC::RetryWaitTime);
    ASSERT_TRUE(w.StepUntil([&] { return log.Contains("Sent event " + WireEvent(1).id()); }));
    EXPECT_EQ(Calls(), 4u);
    EXPECT_TRUE(
        log.Contains(engine::LogChannel::Warning, "RPC: Half-open: Next call decides if we continue"));
    EXPECT_TRUE(log.Contains(engine::LogChannel::Warning, "RPC: Closing the circuit"));
    // The retry warnings carry the thread, the status and the count.
    EXPECT_TRUE(log.Contains("] RPC: Exception: Unavailable - down - "));

    // Every call's deadline was 5 s from its own start, whatever time the retries took (the wire
    // rounds a timeout up a little).
    for (const Json& call : TrackerCalls(emulator)) {
        SCOPED_TRACE(call.dump());
        const int64_t left = call.value("deadline_ms", int64_t{-1});
        EXPECT_GT(left, 4000);
        EXPECT_LE(left, 5100);
    }
}

TEST_F(GrpcEmulatorTest, AWrongTrustRootIsRefusedAndRetriedNeverDelivered) {
    const std::string untrusted =
        (std::filesystem::path(emulator.TrackerCertificate()).parent_path() / "untrusted.crt").string();
    ASSERT_TRUE(std::filesystem::exists(untrusted));
    // Another certificate, or a file that cannot be read (which must not fall back to the
    // system's roots).
    for (const std::string& roots : {untrusted, untrusted + ".missing"}) {
        SCOPED_TRACE(roots);
        GrpcWorld w(emulator.TrackerAddress(), roots);
        engine::LogCapture log;
        VeskGRPC& grpc = w.Start();
        w.Online(true);
        grpc.Send(WireEvent(1));
        ASSERT_TRUE(w.StepUntil([&] { return log.Contains("Retrying 1"); }));
        w.Advance(VeskGRPC::RetryWaitTime);
        ASSERT_TRUE(w.StepUntil([&] { return log.Contains("Retrying 2"); }));
        EXPECT_TRUE(log.Contains("RPC: Exception: Unavailable"));
        EXPECT_FALSE(log.Contains("Sent event"));
        EXPECT_EQ(log.Contains("Cannot read the tracker's trust roots"), roots != untrusted);
        EXPECT_EQ(Calls(), 0u) << "the handshake fails before any call reaches the tracker";
        EXPECT_EQ(emulator.Events().size(), 0u);
    }
}

TEST_F(GrpcEmulatorTest, QuitInARetryWaitKeepsEveryUndeliveredEventForTheNextStart) {
    std::string dataDir;
    const std::vector<std::string> kept{WireEvent(1).id(), WireEvent(2).id(), WireEvent(3).id()};
    {
        GrpcWorld w = World();
        dataDir = w.DataDir();
        VeskGRPC& grpc = w.Start();
        w.Online(false);
        grpc.Send(WireEvent(1));
        grpc.Send(WireEvent(2));
        w.rt.StepFrame();
        ASSERT_EQ(emulator.Admin("PUT", "faults/TrackAll", Json{{"status", 503}})["status"], 503);
        w.Online(true);
        engine::LogCapture log;
        grpc.Send(WireEvent(3));
        ASSERT_TRUE(w.StepUntil([&] { return Calls() == 1 && log.Contains("Retrying 1"); }));
        // The batch is on its way, not delivered, and the event behind it is in its own send: the
        // store holds all three, so a kill now loses none of them.
        EXPECT_EQ(GrpcWorld::StoredIds(), kept);
        w.rt.Quit();
        // Stopped in its wait: no further attempt, and every undelivered event is in the store.
        EXPECT_EQ(GrpcWorld::StoredIds(), kept);
        w.scheduler->Advance(60);
        EXPECT_EQ(w.scheduler->Pending(), 0u);
    }
    EXPECT_EQ(Calls(), 1u);
    emulator.Admin("DELETE", "faults");

    GrpcWorld next = World(dataDir);
    engine::LogCapture log;
    VeskGRPC& grpc = next.Start();
    EXPECT_TRUE(log.Contains("Loaded 3 in failed requests from offline buffer"));
    next.Online(true);
    grpc.Send(WireEvent(4));
    ASSERT_TRUE(next.StepUntil([&] { return log.Contains("Sent event " + WireEvent(4).id()); }));
    const Json calls = TrackerCalls(emulator);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(Ids(calls[1]), kept);
    EXPECT_EQ(calls[1]["outcome"], "answered");
    EXPECT_EQ(Ids(calls[2]), std::vector<std::string>{WireEvent(4).id()});
    EXPECT_FALSE(GrpcWorld::StoreExists());
    EXPECT_EQ(emulator.Events().size(), 4u);
}

// Calls the tracker holds unanswered at quit are cancelled, and quit returns only once gRPC is done
// with them: a completion still running on gRPC's threads while the process tears down made it
// abort now and then.
TEST_F(GrpcEmulatorTest, QuitWithCallsHeldByTheTrackerReturnsOnlyOnceTheyHaveEnded) {
    ASSERT_EQ(emulator.Admin("PUT", "faults/tracker", Json{{"hang", true}})["hang"], true);
    GrpcWorld w = World();
    VeskGRPC& grpc = w.Start();
    w.Online(true);
    for (int i = 1; i <= 4; ++i) grpc.Send(WireEvent(i));
    ASSERT_TRUE(w.StepUntil([] { return vesk::analytics::TrackerCallsInFlight() == 4; }));
    w.rt.Quit();
    EXPECT_EQ(vesk::analytics::TrackerCallsInFlight(), 0u);
    EXPECT_EQ(GrpcWorld::StoredIds().size(), 4u) << "kept for the next start";
}

}  // namespace
}  // namespace pinwood_test
