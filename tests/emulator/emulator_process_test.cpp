// The vesk-emulator executable as other tools use it: start it on port 0, read the first line for
// the address, talk to it, stop it with a signal; and the library's own clean stop.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "emulator/emulator_test_support.h"

namespace {

using pinwood_test::EmulatorTest;
using pinwood_test::Json;

struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's stdout
};

Child Spawn(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

// The first line, waiting at most `timeoutMs` for it.
std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line.push_back(c);
    }
    return line;
}

// The exit status, waiting at most `timeoutMs`; -1 if it did not end.
int WaitExit(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

#ifdef VESK_EMULATOR_BINARY
TEST_F(EmulatorTest, ExecutableAnnouncesItsAddressAndStopsOnSignals) {
    const std::string settings = (dir_ / "VeskSettings.json").string();
    std::ofstream(settings) << pinwood_test::EmulatorSettingsJson(key_).dump();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Child child = Spawn({VESK_EMULATOR_BINARY, "--port", "0", "--settings", settings, "--data",
                             (dir_ / "data").string()});
        ASSERT_GT(child.pid, 0);
        const std::string line = ReadLine(child.out, 10000);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match,
                                     std::regex(R"(vesk-emulator listening on (http://127\.0\.0\.1:(\d+)))")))
            << "first line: " << line;
        vesk::emulator::ServiceClient client(match[1], key_);
        EXPECT_EQ(client.Call("/analytics/v3", Json{{"event_id", "p-1"}}, true).reply.status, 200);
        kill(child.pid, signal);
        EXPECT_EQ(WaitExit(child.pid, 5000), 0);
        close(child.out);
    }
}

TEST_F(EmulatorTest, ExecutableRefusesBadSettingsAndHelps) {
    const std::string settings = (dir_ / "short-key.json").string();
    Json bad = pinwood_test::EmulatorSettingsJson(key_);
    bad["PayloadKey"] = "short";
    std::ofstream(settings) << bad.dump();
    Child child = Spawn({VESK_EMULATOR_BINARY, "--port", "0", "--settings", settings});
    EXPECT_EQ(WaitExit(child.pid, 5000), 1);
    close(child.out);

    Child help = Spawn({VESK_EMULATOR_BINARY, "--help"});
    EXPECT_NE(ReadLine(help.out, 5000).find("emulator"), std::string::npos);
    EXPECT_EQ(WaitExit(help.pid, 5000), 0);
    close(help.out);
}
#endif

TEST_F(EmulatorTest, StopDoesNotWaitForIdleConnections) {
    Start();
    // A client that connects and then says nothing, as an idle keep-alive connection does.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(emulator_->Port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(client_->Get("/identity").status, 200);
    const auto begin = std::chrono::steady_clock::now();
    emulator_->Stop();
    // The server's own idle wait is five seconds; a stop that honours it would take that long.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    close(sock);
}

TEST_F(EmulatorTest, PortInUseIsAClearError) {
    Start();
    vesk::emulator::EmulatorOptions second = options_;
    second.port = emulator_->Port();
    vesk::emulator::Emulator other(second);
    std::string error;
    EXPECT_FALSE(other.Start(&error));
    EXPECT_NE(error.find(std::to_string(emulator_->Port())), std::string::npos) << error;
}

}  // namespace
