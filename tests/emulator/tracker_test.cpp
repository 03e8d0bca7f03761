// The emulator's gRPC tracker, called with a plain stub over TLS: events land in the one event
// store by id whichever way they came, and the faults reach the tracker as gRPC statuses.
#include <grpcpp/grpcpp.h>

#include <fstream>
#include <sstream>

#include "emulator_fixture.h"
#include "sdk/wire/tracker/tracker_wire.h"

namespace {

using pinwood_test::Json;

class EmulatorTracker : public pinwood_test::EmulatorTest {
  protected:
    std::unique_ptr<analyticspb::Tracker::Stub> Stub() const {
        std::ifstream in(emulator_->TrackerCertificate());
        std::stringstream pem;
        pem << in.rdbuf();
        grpc::SslCredentialsOptions tls;
        tls.pem_root_certs = pem.str();
        return analyticspb::Tracker::NewStub(
            grpc::CreateChannel(emulator_->TrackerAddress(), grpc::SslCredentials(tls)));
    }
    static grpc::StatusCode Track(analyticspb::Tracker::Stub& stub, const std::string& id,
                                  int deadlineMs = 5000) {
        analyticspb::Event e;
        e.set_id(id);
        e.set_type("level_end");
        (*e.mutable_eventdata())["level"] = "3";
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(deadlineMs));
        analyticspb::EventResponse response;
        return stub.Track(&context, e, &response).error_code();
    }
};

TEST_F(EmulatorTracker, AnEventIsStoredOnceWhicheverWayItCame) {
    Start();
    auto stub = Stub();
    EXPECT_EQ(Track(*stub, "e-1"), grpc::StatusCode::OK);
    EXPECT_EQ(client_->Call("/analytics/v3", SampleEvent("e-1", "level_end"), true).reply.status, 200);
    EXPECT_EQ(Track(*stub, "e-1"), grpc::StatusCode::OK);
    const Json events = Admin("GET", "events");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["received"], 3);
    EXPECT_EQ(events[0]["event"]["EventData"]["level"], "3")
        << "the first delivery's record, as its wire JSON";
    const Json calls = Admin("GET", "requests?service=tracker");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["endpoint"], "Track");
    EXPECT_EQ(calls[0]["stored"], Json::array({"new"}));
    EXPECT_EQ(calls[1]["stored"], Json::array({"repeat"}));
}

TEST_F(EmulatorTracker, FaultsBecomeStatuses) {
    struct Case {
        const char* key;
        Json fault;
        grpc::StatusCode code;
        bool stored;
    };
    const Case cases[] = {
        {"tracker", {{"status", 503}}, grpc::StatusCode::UNAVAILABLE, false},
        {"Track", {{"status", 401}}, grpc::StatusCode::UNAUTHENTICATED, false},
        {"all", {{"status", 500}}, grpc::StatusCode::UNKNOWN, false},
        {"tracker", {{"outage", true}}, grpc::StatusCode::UNAVAILABLE, false},
        {"tracker", {{"lost_ack", true}, {"status", 503}}, grpc::StatusCode::UNAVAILABLE, true},
        {"TrackAll", {{"status", 503}}, grpc::StatusCode::OK, true},  // another method's fault
        // Held past the client's deadline (kept short here: the rule, not the SDK's 5 s).
        {"tracker", {{"latency_ms", 2000}}, grpc::StatusCode::DEADLINE_EXCEEDED, false},
    };
    Start();
    auto stub = Stub();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        Admin("DELETE", "faults");
        Admin("DELETE", "events");
        ASSERT_TRUE(Admin("PUT", std::string("faults/") + c.key, c.fault).is_object());
        EXPECT_EQ(Track(*stub, "f-" + std::to_string(++n), 200), c.code);
        EXPECT_EQ(Admin("GET", "events").size(), c.stored ? 1u : 0u);
    }
    // fail_next counts calls down as they come.
    Admin("DELETE", "faults");
    Admin("PUT", "faults/tracker", Json{{"fail_next", 1}, {"status", 503}});
    EXPECT_EQ(Track(*stub, "g-1"), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(Track(*stub, "g-1"), grpc::StatusCode::OK);
}

// The tracker's fault keys are kept across a restart like the others, and a scenario document may
// name them.
TEST_F(EmulatorTracker, ItsFaultsAreKeptAndTakenFromAScenario) {
    Start();
    Admin("PUT", "faults/Track", Json{{"status", 503}});
    Start();  // over the same data
    EXPECT_EQ(Admin("GET", "faults")["Track"]["status"], 503);
    EXPECT_EQ(Track(*Stub(), "g-kept"), grpc::StatusCode::UNAVAILABLE);

    Admin("POST", "scenario", Json{{"faults", {{"tracker", {{"outage", true}}}, {"Track", nullptr}}}});
    EXPECT_EQ(Admin("GET", "faults")["tracker"]["outage"], true);
    EXPECT_EQ(Track(*Stub(), "g-scenario"), grpc::StatusCode::UNAVAILABLE);
}

}  // namespace
