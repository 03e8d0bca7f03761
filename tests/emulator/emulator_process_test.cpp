// The vesk-emulator executable as other tools use it: start it on port 0, read the first line for
// the address, talk to it, stop it with a signal; it refuses what it cannot serve.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "emulator/scenario.h"
#include "emulator/services.h"
#include "emulator_fixture.h"
#include "sdk/crypto/crpyto.h"
#include "tests/support/child_process.h"

namespace {

using pinwood_test::ChildProcess;
using pinwood_test::EmulatorTest;
using pinwood_test::Json;

// A client connection to 127.0.0.1:port; -1 when it cannot connect.
int Connect(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// Whether the peer has closed the connection, waiting for that at most `waitMs`.
bool ClosedByPeer(int sock, int waitMs) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    char c;
    return recv(sock, &c, 1, MSG_DONTWAIT) <= 0;
}

TEST_F(EmulatorTest, ExecutableAnnouncesItsAddressAndStopsOnSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Start();
        EXPECT_TRUE(std::regex_match(emulator_->BaseUrl(), std::regex(R"(http://127\.0\.0\.1:\d+)")))
            << emulator_->BaseUrl();
        EXPECT_EQ(client_->Call("/analytics/v3", SampleEvent("p-1"), true).reply.status, 200);
        EXPECT_TRUE(emulator_->Stop(signal).ExitedWith(0)) << "it ends on its own, cleanly";
    }
}

TEST_F(EmulatorTest, ExecutableRefusesBadSettingsAndHelps) {
    const std::string settings = (dir_ / "short-key.json").string();
    Json bad = pinwood_test::EmulatorSettingsJson(key_);
    bad["PayloadKey"] = "short";
    std::ofstream(settings) << bad.dump();
    ChildProcess refused({pinwood_test::EmulatorBinary().string(), "--port", "0", "--settings", settings},
                         /*mergeStderr=*/true);
    ASSERT_TRUE(refused.Started()) << refused.Why();
    EXPECT_NE(refused.ReadToEnd().find("PayloadKey"), std::string::npos) << "the reason names the setting";
    EXPECT_TRUE(refused.Wait().ExitedWith(1));

    ChildProcess help({pinwood_test::EmulatorBinary().string(), "--help"});
    EXPECT_NE(help.ReadLine().value_or("").find("emulator"), std::string::npos);
    const std::string text = help.ReadToEnd();
    EXPECT_TRUE(help.Wait().ExitedWith(0));
    // What a developer looks up there: every field a fault has, every endpoint and service a
    // fault may be set for, the scenario members and the consent scenarios, on lines that fit 100
    // columns.
    const Json faultFields = vesk::emulator::Fault{}.ToJson();
    for (const auto& [field, value] : faultFields.items())
        EXPECT_NE(text.find("  " + field + " "), std::string::npos) << "fault field " << field;
    for (const std::string& endpoint : vesk::emulator::EndpointNames())
        EXPECT_NE(text.find(endpoint), std::string::npos) << "endpoint " << endpoint;
    for (const vesk::emulator::ServiceInfo& service : vesk::emulator::kServices)
        EXPECT_NE(text.find(std::string(service.name)), std::string::npos) << "service " << service.name;
    for (const char* member :
         {"\"answers\"", "\"faults\"", "\"plain_bodies\"", "\"contract\"", "\"videos\"", "\"consent\""})
        EXPECT_NE(text.find(member), std::string::npos) << "scenario member " << member;
    for (const std::string_view scenario : vesk::emulator::kConsentScenarioNames)
        EXPECT_NE(text.find("  " + std::string(scenario) + " "), std::string::npos) << "consent " << scenario;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  --data TEXT=", 0) == 0) continue;  // the default folder is the user's own path
        EXPECT_LE(line.size(), 100u) << line;
    }
}

// The server library waits out an open connection before its threads end: a stop that relied on
// it would wait on the idle client for seconds, and on a client in the middle of a request for as
// long as that client keeps sending. The emulator closes every connection at stop instead.
TEST_F(EmulatorTest, StopClosesOpenConnectionsInsteadOfWaitingForThem) {
    Start();
    const int idle = Connect(emulator_->Port());  // connects and says nothing, as keep-alive does
    ASSERT_GE(idle, 0);
    const int slow = Connect(emulator_->Port());
    ASSERT_GE(slow, 0);
    ASSERT_EQ(client_->Get("/identity").status, 200);

    // The slow client sends a header line whenever its connection stays open for another few
    // milliseconds, and never ends its request; it stops when the server closes the connection or
    // after kMaxLines, long after any stop should have happened.
    constexpr int kMaxLines = 1000;
    const std::string start = "POST /identity HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_EQ(send(slow, start.data(), start.size(), MSG_NOSIGNAL), ssize_t(start.size()));
    std::atomic<bool> closedByServer{false};
    std::thread sender([&] {
        for (int i = 0; i < kMaxLines; ++i) {
            if (ClosedByPeer(slow, 5)) {
                closedByServer = true;
                return;
            }
            const std::string line = "X-Slow-" + std::to_string(i) + ": 1\r\n";
            if (send(slow, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
                closedByServer = true;
                return;
            }
        }
    });
    EXPECT_TRUE(emulator_->Stop(SIGTERM).ExitedWith(0)) << "it ends on its own, cleanly";
    sender.join();
    EXPECT_TRUE(closedByServer) << "the slow client gave up before the emulator closed its connection";
    EXPECT_TRUE(ClosedByPeer(idle, 0)) << "the idle connection is closed";
    close(idle);
    close(slow);
}

// The executable as a developer runs it: its two announced lines first, then one access line on
// stderr per request, whatever its outcome, with nothing of what a client sent in it but the
// method and its path made harmless; --quiet leaves the access lines out.
TEST_F(EmulatorTest, AccessLogHasALinePerRequestAndNothingSecret) {
    const std::string settings = (dir_ / "settings.json").string();
    std::ofstream(settings) << pinwood_test::EmulatorSettingsJson(key_).dump();
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "--quiet" : "access log on");
        std::vector<std::string> args{
            pinwood_test::EmulatorBinary().string(),       "--port", "0", "--settings", settings, "--data",
            (dir_ / (quiet ? "quiet" : "logged")).string()};
        if (quiet) args.push_back("--quiet");
        ChildProcess emulator(args, /*mergeStderr=*/true);
        ASSERT_TRUE(emulator.Started()) << emulator.Why();
        const std::string first = emulator.ReadLine().value_or("");
        const std::string second = emulator.ReadLine().value_or("");
        const std::string prefix = "vesk-emulator listening on ", tokenPrefix = "vesk-emulator admin token: ";
        ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
        ASSERT_EQ(second.rfind(tokenPrefix, 0), 0u) << second;
        const std::string base = first.substr(prefix.size());
        const std::string token = second.substr(tokenPrefix.size());
        vesk::emulator::ServiceClient client(base, key_);
        client.SetAdminToken(token);
        const vesk::emulator::ServiceClient withoutToken(base, key_);

        const std::string sealed =
            vesk::Crpyto::TryEncrypt(SampleEvent("secret-event-id", "level_end").dump(), key_).text;
        EXPECT_EQ(client.PostForm("/analytics/v3", sealed).status, 200);
        EXPECT_EQ(client.Get("/identity?user=secret-query").status, 200);
        EXPECT_EQ(client.Send("PUT", "/_emulator/faults/ga", R"({"outage": true})").status, 200);
        EXPECT_EQ(client.Call("/ga/v1", Sample("Ga"), true).reply.status, 0) << "cut off by the outage";
        EXPECT_EQ(withoutToken.Send("PUT", "/_emulator/contract", R"({"mode": "lenient"})").status, 401);
        // A path that would start a forged line of its own if written as it is.
        EXPECT_EQ(client.Get("/no%0A%5BAccess%5D%20GET%20/forged%20200%200.1%20ms").status, 404);

        emulator.Signal(SIGTERM);
        const std::string output = emulator.ReadToEnd();
        EXPECT_TRUE(emulator.Wait().ExitedWith(0));

        const std::regex access(R"(\[Access\] (\S+) (\S+) (\d+) \d+\.\d ms)");
        std::vector<std::string> logged;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.find(token), std::string::npos) << line;
            EXPECT_EQ(line.find(key_), std::string::npos) << line;
            EXPECT_EQ(line.find(sealed.substr(0, 24)), std::string::npos) << line;
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
            if (line.rfind("[Access]", 0) != 0) continue;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, access)) << line;
            logged.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
        }
        // Each line is written once its answer is out, on the connection's own thread: in the
        // order of the requests only as far as those threads keep it.
        std::sort(logged.begin(), logged.end());
        std::vector<std::string> expected;
        if (!quiet) {
            expected = {
                "GET /identity 200",           "GET /no%0A[Access]%20GET%20/forged%20200%200.1%20ms 404",
                "POST /analytics/v3 200",      "POST /ga/v1 0",
                "PUT /_emulator/contract 401", "PUT /_emulator/faults/ga 200"};
        }
        EXPECT_EQ(logged, expected) << output;
    }
}

TEST_F(EmulatorTest, PortInUseIsAClearError) {
    Start();
    const std::string port = std::to_string(emulator_->Port());
    std::ofstream(dir_ / "second.json") << pinwood_test::EmulatorSettingsJson(key_).dump();
    ChildProcess second({pinwood_test::EmulatorBinary().string(), "--port", port, "--settings",
                         (dir_ / "second.json").string(), "--data", ""},
                        /*mergeStderr=*/true);
    ASSERT_TRUE(second.Started()) << second.Why();
    const std::string output = second.ReadToEnd();
    EXPECT_NE(output.find("127.0.0.1:" + port), std::string::npos) << output;
    EXPECT_TRUE(second.Wait().ExitedWith(1));
    EXPECT_EQ(client_->Get("/identity").status, 200) << "the first one serves on";
}

}  // namespace
