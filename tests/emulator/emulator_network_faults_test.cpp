// Faults real networks have, per endpoint: the next N requests failing, a request that hangs past
// every client time-out, the lost acknowledgement that makes a client send a repeat. And the state
// that outlives a restart: faults, answers and the contract mode in the data folder, the export of
// everything and its import.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "emulator_fixture.h"

namespace {

using pinwood_test::EmulatorTest;
using pinwood_test::Json;
using vesk::emulator::ServiceClient;

class EmulatorNetworkFaults : public EmulatorTest {
  protected:
    long Status(const char* path, bool form) {
        return client_->Call(path, SampleAt(path), form).reply.status;
    }
};

TEST_F(EmulatorNetworkFaults, AnEndpointsFaultComesBeforeItsServicesAndTheOneForAll) {
    Start();
    Admin("PUT", "faults/all", Json{{"status", 502}});
    Admin("PUT", "faults/config", Json{{"status", 500}});
    Admin("PUT", "faults/Stepback", Json{{"status", 503}});
    const struct {
        const char* path;
        bool form;
        long status;
    } cases[] = {
        {"/config/s/v3", true, 503},  // its own
        {"/config/v1", true, 500},    // its service's
        {"/ga/v1", true, 502},        // the one for all
    };
    for (const auto& c : cases) EXPECT_EQ(Status(c.path, c.form), c.status) << c.path;
    EXPECT_EQ(Admin("GET", "faults")["Stepback"]["status"], 503);
    Admin("DELETE", "faults/Stepback");
    EXPECT_EQ(Status("/config/s/v3", true), 500) << "back to the service's fault";
    EXPECT_EQ(client_->Send("PUT", "/_emulator/faults/NoSuchEndpoint", "{}").status, 404);
}

TEST_F(EmulatorNetworkFaults, TheNextRequestsFailAndThenTheEndpointRecovers) {
    Start();
    Admin("PUT", "faults/Stepback", Json{{"fail_next", 2}, {"status", 503}, {"body", "later"}});
    std::vector<long> stepback, config;
    for (int i = 0; i < 4; ++i) {
        stepback.push_back(Status("/config/s/v3", true));
        config.push_back(Status("/config/v1", true));
    }
    EXPECT_EQ(stepback, (std::vector<long>{503, 503, 200, 200}));
    EXPECT_EQ(config, (std::vector<long>{200, 200, 200, 200})) << "the service's other endpoint is untouched";
    EXPECT_EQ(Admin("GET", "faults")["Stepback"]["fail_next"], 0) << "counted down";
    EXPECT_EQ(Admin("GET", "requests?outcome=fault").size(), 2u);
}

TEST_F(EmulatorNetworkFaults, ALostAcknowledgementStoresTheEventAndTheRepeatIsCountedOnce) {
    Start();
    Admin("PUT", "faults/Analytics", Json{{"fail_next", 1}, {"lost_ack", true}, {"status", 502}});
    const Json event = SampleEvent("ack-1", "level_end");
    const auto lost = client_->Call("/analytics/v3", event, true);
    EXPECT_EQ(lost.reply.status, 502) << "the client sees a failure";
    EXPECT_FALSE(lost.answer.has_value());
    ASSERT_EQ(Admin("GET", "events?event_id=ack-1").size(), 1u) << "but the event was stored";

    // The client sends it again, as the SDK's retry does, and this time hears back.
    EXPECT_EQ(client_->Call("/analytics/v3", event, true).reply.status, 200);
    const Json log = Admin("GET", "requests?endpoint=Analytics");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["outcome"], "lost_ack");
    EXPECT_EQ(log[0]["stored"], "new");
    EXPECT_EQ(log[1]["outcome"], "answered");
    EXPECT_EQ(log[1]["stored"], "repeat");
    const Json counts = Admin("GET", "events/counts");
    EXPECT_EQ(counts["events"], 1);
    EXPECT_EQ(counts["deliveries"], 2);
}

// A tampered answer: the request is served (its event stored) and its answer comes back with a
// 200, one character changed, so the client's tag check fails; a plain one no longer parses.
TEST_F(EmulatorNetworkFaults, ATamperedAnswerStoresTheEventAndFailsTheClientsCheck) {
    Start();
    Admin("PUT", "faults/Analytics", Json{{"fail_next", 1}, {"tamper", true}});
    const Json event = SampleEvent("tamper-1", "level_end");
    const auto tampered = client_->Call("/analytics/v3", event, true);
    EXPECT_EQ(tampered.reply.status, 200);
    EXPECT_FALSE(tampered.answer.has_value()) << "the answer does not decrypt";
    EXPECT_FALSE(tampered.reply.body.empty());
    EXPECT_EQ(Admin("GET", "events?event_id=tamper-1").size(), 1u) << "the event was stored";
    const Json log = Admin("GET", "requests?endpoint=Analytics");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["outcome"], "tampered");
    // The count ran out: the next answer is the service's own again.
    EXPECT_TRUE(
        client_->Call("/analytics/v3", SampleEvent("tamper-2", "level_end"), true).answer.has_value());

    Admin("PUT", "faults/remote_config", Json{{"tamper", true}, {"status", 202}});
    const auto plain = client_->PostRaw("/remote-config/fetch", SampleAt("/remote-config/fetch").dump(),
                                        {"Content-Type: application/json"});
    EXPECT_EQ(plain.status, 202);
    EXPECT_FALSE(plain.body.empty());
    EXPECT_TRUE(Json::parse(plain.body, nullptr, false).is_discarded()) << plain.body;
}

TEST_F(EmulatorNetworkFaults, AHungRequestGetsNoAnswerAndHoldsNeitherOthersNorTheStop) {
    Start();
    Admin("PUT", "faults/GetGameConfig", Json{{"hang", true}});
    // More clients than the server has threads (32), each giving up after a short while: a hang
    // that outlived its client would leave none to serve the request after them. A few at a time,
    // so that none waits on the listen queue past its time-out.
    constexpr int kClients = 40;
    constexpr int kAtOnce = 8;
    std::vector<vesk::emulator::ClientReply> replies(kClients);
    for (int first = 0; first < kClients; first += kAtOnce) {
        std::vector<std::thread> clients;
        for (int i = first; i < first + kAtOnce; ++i) {
            clients.emplace_back([&, i] {
                const ServiceClient impatient(emulator_->BaseUrl(), key_, /*timeoutMs=*/300);
                replies[i] = impatient.Call("/config/v1", SampleAt("/config/v1"), true).reply;
            });
        }
        for (std::thread& t : clients) t.join();
    }
    for (const auto& reply : replies) {
        EXPECT_FALSE(reply.Completed()) << "answered with " << reply.status;
        EXPECT_EQ(reply.status, 0);
    }
    EXPECT_EQ(Status("/config/s/v3", true), 200) << "other endpoints are served";
    // A client that lost its time before its request went out is not among them.
    const size_t hung = Admin("GET", "requests?outcome=hung").size();
    EXPECT_GT(hung, 32u) << "more requests hung than the server has threads";

    // A patient client is still waiting when the emulator stops: the stop does not wait for it.
    vesk::emulator::ClientReply patient;
    std::thread waiting([&] {
        const ServiceClient client(emulator_->BaseUrl(), key_, /*timeoutMs=*/20000);
        patient = client.Call("/config/v1", SampleAt("/config/v1"), true).reply;
    });
    EXPECT_EQ(AdminListOnce("requests?outcome=hung", hung + 1).size(), hung + 1);
    EXPECT_TRUE(emulator_->Stop(SIGTERM).ExitedWith(0)) << "it ends on its own, cleanly";
    waiting.join();
    EXPECT_NE(patient.status, 200) << "cut off, never answered";
}

TEST_F(EmulatorNetworkFaults, FaultsAnswersAndTheModeOutliveARestart) {
    launch_.contract.clear();  // the kept mode, not the command line's
    Start();
    Admin("PATCH", "answers/Ga", Json{{"t", "42"}});
    Admin("PUT", "faults/Stepback", Json{{"fail_next", 3}, {"status", 503}});
    Admin("PUT", "contract", Json{{"mode", "lenient"}});
    EXPECT_EQ(Status("/config/s/v3", true), 503);

    Start();  // the same data folder
    EXPECT_EQ(Admin("GET", "faults")["Stepback"]["fail_next"], 2) << "what was left of the count";
    EXPECT_EQ(client_->Call("/ga/v1", SampleAt("/ga/v1"), true).answer.value_or(Json())["t"], "42");
    EXPECT_EQ(Admin("GET", "contract")["mode"], "lenient");
    EXPECT_EQ(Status("/config/s/v3", true), 503);

    Admin("POST", "reset");
    Start();
    EXPECT_TRUE(Admin("GET", "faults").empty()) << "the reset was kept too";
    EXPECT_EQ(Admin("GET", "contract")["mode"], "lenient") << "the start's mode: none given, lenient";

    // A damaged state file costs the kept state, not the start.
    Admin("PUT", "faults/ga", Json{{"status", 500}});
    emulator_.reset();
    std::ofstream(dir_ / "data" / "state.json", std::ios::trunc) << "{\"faults\": {\"ga\": ";
    Start();
    EXPECT_TRUE(Admin("GET", "faults").empty());
    EXPECT_EQ(Status("/ga/v1", true), 200);
}

TEST_F(EmulatorNetworkFaults, AnExportRestoresTheWholeStateAndMergesEventsById) {
    launch_.contract.clear();
    Start();
    for (const char* id : {"e1", "e1", "e2"})
        ASSERT_EQ(client_->Call("/analytics/v3", SampleEvent(id, "level_end"), true).reply.status, 200);
    Admin("PATCH", "answers/Ga", Json{{"t", "42"}});
    Admin("PUT", "faults/D0Range", Json{{"fail_next", 4}, {"status", 504}});
    Admin("PUT", "contract", Json{{"mode", "lenient"}});
    const auto reply = client_->Get("/_emulator/export");
    ASSERT_EQ(reply.status, 200);
    const Json exported = Json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(exported.is_object()) << reply.body.substr(0, 200);
    EXPECT_EQ(exported["vesk_emulator_export"], 1);
    EXPECT_EQ(exported["contract"], "lenient");
    EXPECT_EQ(exported["faults"]["D0Range"]["fail_next"], 4);
    EXPECT_EQ(exported["answers"]["Ga"]["t"], "42");
    ASSERT_EQ(exported["events"].size(), 2u);
    EXPECT_EQ(exported["events"][0]["event_id"], "e1");
    EXPECT_EQ(exported["events"][0]["received"], 2);
    const std::filesystem::path file = dir_ / "export.json";
    std::ofstream(file) << reply.body;

    // A second emulator that holds one of the events already, and one of its own.
    launch_.folder = dir_ / "second";
    std::filesystem::create_directories(launch_.folder);
    Start();
    for (const char* id : {"e2", "e3"})
        ASSERT_EQ(client_->Call("/analytics/v3", SampleEvent(id, "level_end"), true).reply.status, 200);
    launch_.importFile = file.string();
    Start();
    EXPECT_EQ(Admin("GET", "contract")["mode"], "lenient");
    EXPECT_EQ(Admin("GET", "faults")["D0Range"]["fail_next"], 4);
    EXPECT_EQ(client_->Call("/ga/v1", SampleAt("/ga/v1"), true).answer.value_or(Json())["t"], "42");
    const Json events = Admin("GET", "events");
    ASSERT_EQ(events.size(), 3u) << events.dump();
    EXPECT_EQ(events[0]["event_id"], "e2");
    EXPECT_EQ(events[0]["received"], 1) << "stored once: the larger count of the two";
    EXPECT_EQ(events[2]["event_id"], "e1");
    EXPECT_EQ(events[2]["received"], 2);
    EXPECT_EQ(events[2]["event"], SampleEvent("e1", "level_end"));

    // Importing the same export again changes nothing.
    Start();
    EXPECT_EQ(Admin("GET", "events/counts")["deliveries"], 4);

    // A document that is not an export is refused, and the emulator does not come up on it.
    std::ofstream(dir_ / "not-an-export.json") << R"({"answers": {}})";
    launch_.importFile = (dir_ / "not-an-export.json").string();
    launch_.settings = pinwood_test::EmulatorSettingsJson(key_);
    emulator_.reset();
    const pinwood_test::EmulatorProcess refused(launch_);
    EXPECT_FALSE(refused.Ok());
}

}  // namespace
