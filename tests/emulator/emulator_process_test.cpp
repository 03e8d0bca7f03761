// The vesk-emulator executable as other tools use it: start it on port 0, read the first line for
// the address, talk to it, stop it with a signal; it refuses what it cannot serve.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "emulator_fixture.h"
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
    EXPECT_TRUE(help.Wait().ExitedWith(0));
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
