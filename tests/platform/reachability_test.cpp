// Reachability: a TCP probe of the configured service, at most once a second, never blocking the
// frame after the first answer; the offline switch wins over everything.

#include "platform/desktop_reachability.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>

namespace platform {
namespace {

// A listening loopback socket on a free port; connections are accepted by the kernel's backlog.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 16);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~Listener() { Close(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/analytics"; }
};

struct ReachabilityTest : ::testing::Test {
    std::atomic<double> now{1000.0};
    DesktopReachability net{[this] { return now.load(); }};
};

TEST_F(ReachabilityTest, FollowsTheServiceAtMostOnceASecond) {
    Listener service;
    net.SetProbeTarget(service.Url());
    EXPECT_TRUE(net.IsReachable()) << "the first call waits for the first probe";
    EXPECT_TRUE(net.ViaLocalNetwork());
    EXPECT_FALSE(net.ViaCarrier());

    service.Close();
    now = now + 0.5;
    EXPECT_TRUE(net.IsReachable()) << "half a second later the last answer stands";
    net.WaitForProbe();
    EXPECT_TRUE(net.IsReachable());

    now = now + 0.5;
    net.IsReachable();  // stale: starts a probe, answers from the last one
    net.WaitForProbe();
    EXPECT_FALSE(net.IsReachable()) << "a second after the last probe the closed port shows";
}

TEST_F(ReachabilityTest, OfflineSwitchAndBadTargetsAreUnreachable) {
    Listener service;
    net.SetProbeTarget(service.Url());
    ASSERT_TRUE(net.IsReachable());
    net.SetForcedOffline(true);
    EXPECT_FALSE(net.IsReachable());
    EXPECT_FALSE(net.ViaLocalNetwork());
    net.SetForcedOffline(false);
    EXPECT_TRUE(net.IsReachable());

    for (const char* target : {"", "not a url", "file:///etc/passwd", "ftp://127.0.0.1:21/"}) {
        net.SetProbeTarget(target);
        EXPECT_FALSE(net.IsReachable()) << target;
    }
}

TEST_F(ReachabilityTest, ChangingTheTargetDropsTheOldAnswer) {
    Listener up;
    Listener down;
    const std::string downUrl = down.Url();
    down.Close();
    net.SetProbeTarget(up.Url());
    ASSERT_TRUE(net.IsReachable());
    net.SetProbeTarget(up.Url());  // the same target again keeps the answer: no new wait
    EXPECT_TRUE(net.IsReachable());
    net.SetProbeTarget(downUrl);
    EXPECT_FALSE(net.IsReachable());
}

}  // namespace
}  // namespace platform
