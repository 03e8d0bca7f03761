// The emulator as an attacker meets it: each attack is refused with a reason, and the emulator
// serves on afterwards. Raw sockets where a well-behaved client library would not send what an
// attacker sends (a foreign Host, an endless chunked body, a header line now and then).

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "emulator/emulator_settings.h"
#include "emulator/json_depth.h"
#include "emulator/scenario.h"
#include "emulator_fixture.h"
#include "sdk/crypto/crpyto.h"

namespace {

using pinwood_test::Json;

// Attacks are bodies and connections no client should send, so the emulator runs lenient here:
// what it does with them is the subject, not whether they keep to an endpoint's contract.
class EmulatorAttacks : public pinwood_test::EmulatorTest {
  protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        launch_.contract = "lenient";
    }
};
using pinwood_test::kHangGuard;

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

bool SendAll(int sock, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = send(sock, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What the server sends until it has sent a whole answer (its headers and Content-Length bytes),
// closes, or the hang guard runs out.
std::string ReadAnswer(int sock) {
    std::string in;
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
        const size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
            const size_t at = in.find("Content-Length: ");
            const size_t length = at == std::string::npos || at > end ? 0 : std::stoul(in.substr(at + 16));
            if (in.size() >= end + 4 + length) return in;
        }
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(sock, buffer, sizeof(buffer), 0);
        if (n <= 0) return in;
        in.append(buffer, static_cast<size_t>(n));
    }
    return in;
}

// The status of an answer's first line ("HTTP/1.1 403 Forbidden"); 0 when there is none.
int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::atoi(answer.c_str() + 9);
}

// One request written out by hand on a connection of its own: the answer.
std::string RawExchange(int port, const std::string& request) {
    const int sock = Connect(port);
    if (sock < 0) return {};
    std::string answer = SendAll(sock, request) ? ReadAnswer(sock) : std::string();
    close(sock);
    return answer;
}

// "[[[...]]]" `depth` deep.
std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonDepthTest, CountsBracketsOutsideStrings) {
    struct Case {
        std::string text;
        size_t depth;
    };
    const std::vector<Case> cases = {
        {"17", 0},
        {"[]", 1},
        {R"({"a": [1, {"b": []}]})", 4},
        {R"(["[[[", "]]]"])", 1},
        {R"(["\"[[", "\\"])", 1},  // escaped quotes do not end a string; an escaped backslash does
        {"]]][[", 2},              // not JSON, and measured all the same
        {Nested(64), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vesk::emulator::JsonDepth(c.text), c.depth);
    }
    EXPECT_TRUE(vesk::emulator::WithinJsonDepth(Nested(64)));
    EXPECT_FALSE(vesk::emulator::WithinJsonDepth(Nested(65)));
    EXPECT_FALSE(vesk::emulator::WithinJsonDepth(Nested(1000000))) << "a flat scan: no stack to overflow";
}

// Stack overflow by nesting, on every way a body comes in: it used to end the process.
TEST_F(EmulatorAttacks, DeeplyNestedJsonIsRefusedWhereverItComesIn) {
    Start();
    const std::string deep = Nested(50000);
    const std::string sealed = vesk::Crpyto::TryEncrypt(deep, key_).text;
    ASSERT_FALSE(sealed.empty());
    struct Case {
        const char* what;
        vesk::emulator::ClientReply reply;
    };
    const std::vector<Case> cases = {
        {"plain remote config (no key needed)", client_->PostRaw("/remote-config/fetch", deep)},
        {"encrypted analytics event", client_->PostRaw("/analytics/v3", sealed)},
        {"encrypted form field", client_->PostForm("/config/v1", sealed)},
        {"admin answer", client_->Send("PUT", "/_emulator/answers/Ga", deep)},
        {"admin scenario", client_->Send("POST", "/_emulator/scenario", "{\"answers\": " + deep + "}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reply.status, 400) << c.reply.error;
        EXPECT_NE(c.reply.body.find("deeper than 64"), std::string::npos) << c.reply.body;
    }
    EXPECT_EQ(client_->PostRaw("/remote-config/fetch", Nested(64)).status, 200) << "64 levels are fine";
    EXPECT_EQ(client_->Call("/analytics/v3", Json{{"event_id", "after"}}, false).reply.status, 200);
    EXPECT_TRUE(Admin("GET", "status").contains("listening")) << "it serves on";

    std::ofstream(dir_ / "deep-scenario.json") << deep;
    vesk::emulator::Scenario scenario = vesk::emulator::Scenario::Defaults(false);
    std::string error;
    EXPECT_FALSE(scenario.ApplyFile((dir_ / "deep-scenario.json").string(), &error));
    EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
}

// A scenario's video paths used to be read from anywhere: the password file, the process's
// environment, the settings with the payload key; a FIFO hung every service, /dev/zero ate memory.
TEST_F(EmulatorAttacks, VideosAreRegularFilesOfBoundedSizeInsideTheEmulatorsFolders) {
    Start();
    namespace fs = std::filesystem;
    const fs::path data = emulator_->Folder() / "data";
    std::ofstream(data / "ok.mp4", std::ios::binary) << "video bytes";
    fs::create_symlink(emulator_->Folder() / "VeskSettings.json", data / "settings-link.mp4");
    fs::create_symlink("/etc/passwd", data / "passwd-link.mp4");
    ASSERT_EQ(mkfifo((data / "fifo.mp4").c_str(), 0600), 0);
    fs::create_directory(data / "folder.mp4");
    {
        std::ofstream(data / "big.mp4").close();
        fs::resize_file(data / "big.mp4", vesk::emulator::kMaxVideoBytes + 1);  // sparse: no disk used
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/etc/passwd", "data or scenario folder"},
        {"/proc/self/environ", "data or scenario folder"},
        {"../VeskSettings.json", "data or scenario folder"},
        {(data / ".." / "VeskSettings.json").string(), "data or scenario folder"},
        {"settings-link.mp4", "data or scenario folder"},
        {"passwd-link.mp4", "data or scenario folder"},
        {"/dev/zero", "data or scenario folder"},
        {"fifo.mp4", "not a regular file"},
        {"folder.mp4", "not a regular file"},
        {"big.mp4", "larger than 64 MB"},
        {"missing.mp4", "no such file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        const auto reply =
            client_->Send("POST", "/_emulator/scenario", Json{{"videos", {{"taken.mp4", path}}}}.dump());
        EXPECT_EQ(reply.status, 400);
        EXPECT_NE(reply.body.find(reason), std::string::npos) << reply.body;
        EXPECT_EQ(client_->Get("/crosspromo/videos/taken.mp4").status, 404);
    }
    const auto ok =
        client_->Send("POST", "/_emulator/scenario", Json{{"videos", {{"ok.mp4", "ok.mp4"}}}}.dump());
    EXPECT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(client_->Get("/crosspromo/videos/ok.mp4").body, "video bytes");
}

// A web page can reach loopback: with a form (text/plain, its own Origin), or by DNS rebinding
// (its own Host). Mutating calls also need the token the emulator printed.
TEST_F(EmulatorAttacks, AdminCallsNeedTheLoopbackHostNoForeignOriginJsonAndTheToken) {
    Start();
    const int port = emulator_->Port();
    const std::string token = emulator_->AdminToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::filesystem::path tokenFile = emulator_->Folder() / "data" / "admin-token";
    std::ifstream in(tokenFile);
    std::string written;
    std::getline(in, written);
    EXPECT_EQ(written, token) << "tools find it in the data folder";
    struct stat info {};
    ASSERT_EQ(stat(tokenFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by its owner only";

    const std::string loopback = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string json = "Content-Type: application/json\r\n";
    const std::string withToken = "X-Emulator-Token: " + token + "\r\n";
    auto request = [](const std::string& method, const std::string& path, const std::string& headers,
                      const std::string& body) {
        return method + " /_emulator/" + path + " HTTP/1.1\r\n" + headers +
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    };
    const std::string fault = R"({"status": 500})";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::vector<Case> refused = {
        {"no token", request("PUT", "faults/analytics", loopback + json, fault), 401},
        {"a wrong token",
         request("PUT", "faults/analytics",
                 loopback + json + "X-Emulator-Token: " + std::string(32, '0') + "\r\n", fault),
         401},
        {"a form's text/plain body",
         request("PUT", "faults/analytics", loopback + "Content-Type: text/plain\r\n" + withToken, fault),
         415},
        {"no content type", request("POST", "reset", loopback + withToken, "{}"), 415},
        {"a foreign Host (rebinding)",
         request("GET", "requests", "Host: pages.example:" + std::to_string(port) + "\r\n", ""), 403},
        {"no Host", request("GET", "requests", "", ""), 403},
        {"a foreign Host reading the console (its token)",
         request("GET", "ui", "Host: pages.example:" + std::to_string(port) + "\r\n", ""), 403},
        {"a foreign Origin reading",
         request("GET", "requests", loopback + "Origin: http://pages.example\r\n", ""), 403},
        {"a foreign Origin writing",
         request("PUT", "faults/analytics", loopback + json + withToken + "Origin: http://pages.example\r\n",
                 fault),
         403},
        {"another port's Origin",
         request("PUT", "faults/analytics", loopback + json + withToken + "Origin: http://127.0.0.1:1\r\n",
                 fault),
         403},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StatusOf(RawExchange(port, c.request)), c.status);
    }
    EXPECT_EQ(Admin("GET", "faults"), Json::object()) << "no refused call changed anything";

    const std::string localhost = "Host: localhost:" + std::to_string(port) + "\r\n";
    const std::vector<Case> allowed = {
        {"token and JSON", request("PUT", "faults/analytics", loopback + json + withToken, fault), 200},
        {"localhost and its own Origin",
         request("PUT", "faults/ga",
                 localhost + json + withToken + "Origin: http://localhost:" + std::to_string(port) + "\r\n",
                 fault),
         200},
        {"a read needs no token", request("GET", "faults", localhost, ""), 200},
        {"a body-less call needs no type", request("DELETE", "faults", loopback + withToken, ""), 200},
        // As "curl -X POST" sends it: without a length or chunks, so without a body.
        {"a body-less call without a length",
         "POST /_emulator/reset HTTP/1.1\r\n" + loopback + withToken + "Connection: close\r\n\r\n", 200},
    };
    for (const Case& c : allowed) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StatusOf(RawExchange(port, c.request)), c.status);
    }
    EXPECT_EQ(client_->Call("/analytics/v3", Json{{"event_id", "served"}}, false).reply.status, 200);
}

// Streams a chunked body of up to `total` bytes of `filler` between `head` and `tail` (each in
// a chunk of its own), stopping as soon as the server answers or stops taking it; then the answer
// and how much was sent.
struct Streamed {
    std::string answer;
    size_t sent = 0;
};
Streamed StreamChunked(int port, const std::string& headers, const std::string& head, size_t total,
                       const std::string& tail) {
    Streamed out;
    const int sock = Connect(port);
    if (sock < 0) return out;
    timeval limit{5, 0};  // a server that stops reading without answering fails the send
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    auto chunk = [&](std::string_view data) {
        char size[32];
        std::snprintf(size, sizeof(size), "%zx\r\n", data.size());
        return SendAll(sock, size) && SendAll(sock, data) && SendAll(sock, "\r\n");
    };
    auto answered = [&] {
        pollfd p{sock, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    };
    const std::string filler(size_t{1} << 20, 'a');  // one buffer, sent again and again
    bool open =
        SendAll(sock, headers + "Transfer-Encoding: chunked\r\n\r\n") && (head.empty() || chunk(head));
    while (open && out.sent < total && !answered()) {
        open = chunk(filler);
        if (open) out.sent += filler.size();
    }
    if (open && !answered()) open = (tail.empty() || chunk(tail)) && SendAll(sock, "0\r\n\r\n");
    out.answer = ReadAnswer(sock);
    close(sock);
    return out;
}

// Chunked bodies used to skip the size limit (300 MB peaked at 1.5 GB); a declared length over
// it is refused before reading.
TEST_F(EmulatorAttacks, BodiesAreLimitedWhateverTheirFraming) {
    Start();
    const int port = emulator_->Port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    constexpr size_t k300MB = size_t{300} << 20;
    struct Case {
        const char* what;
        std::string headers;
        std::string head, tail;
        int status;
        const char* reason;
    };
    const std::string form =
        "POST /config/v1 HTTP/1.1\r\n" + host + "Content-Type: multipart/form-data; boundary=b\r\n";
    const std::vector<Case> cases = {
        {"raw body", "POST /remote-config/fetch HTTP/1.1\r\n" + host + "Content-Type: text/plain\r\n", "", "",
         413, "larger than 16 MB"},
        {"admin body",
         "PUT /_emulator/answers/Ga HTTP/1.1\r\n" + host +
             "Content-Type: application/json\r\nX-Emulator-Token: " + emulator_->AdminToken() + "\r\n",
         "\"", "\"", 413, "larger than 16 MB"},
        // The form parser keeps whatever follows a form's last part: only a declared length bounds it.
        {"form field", form, "--b\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n", "\r\n--b--\r\n",
         411, "needs a Content-Length"},
        {"form epilogue", form,
         "--b\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\nabc\r\n--b--\r\n", "", 411,
         "needs a Content-Length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Streamed streamed = StreamChunked(port, c.headers, c.head, k300MB, c.tail);
        EXPECT_EQ(StatusOf(streamed.answer), c.status) << streamed.answer.substr(0, 200);
        EXPECT_NE(streamed.answer.find(c.reason), std::string::npos);
        EXPECT_LT(streamed.sent, k300MB) << "refused while it was still coming";
    }
    const std::string declared = RawExchange(port, "POST /analytics/v3 HTTP/1.1\r\n" + host +
                                                       "Content-Length: " + std::to_string(size_t{17} << 20) +
                                                       "\r\nContent-Type: text/plain\r\n\r\n");
    EXPECT_EQ(StatusOf(declared), 413);
    EXPECT_EQ(StatusOf(RawExchange(port, "PRI /analytics/v3 HTTP/1.1\r\n" + host +
                                             "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n")),
              405)
        << "a method whose body the server library would read unchecked";

    EXPECT_EQ(client_->Call("/analytics/v3", Json{{"event_id", "after"}}, true).reply.status, 200);
    const Json rejected = AdminListOnce("requests?outcome=rejected", cases.size() + 2);
    EXPECT_EQ(rejected.size(), cases.size() + 2) << "each refusal is logged once: " << rejected.dump();
}

// The log used to keep every body whole: 40 bodies of 15 MB held 2.7 GB.
TEST_F(EmulatorAttacks, RequestLogKeepsTheStartOfEachBodyAndABoundedSize) {
    Start();
    const std::string big(size_t{1} << 20, 'x');
    for (int i = 0; i < 3; ++i) ASSERT_EQ(client_->PostRaw("/config/v1", big).status, 400);
    const Json rejected = Admin("GET", "requests?outcome=rejected");
    ASSERT_EQ(rejected.size(), 3u);
    for (const Json& entry : rejected) {
        EXPECT_EQ(entry["raw"], big.substr(0, 4096));
        EXPECT_EQ(entry["raw_bytes"], big.size());
        EXPECT_EQ(entry["raw_truncated"], true);
    }

    // Answers of 15 KB (kept whole) fill the log past its 8 MB: the oldest entries go.
    Admin("PUT", "answers/Ga", Json{{"t", std::string(15000, 't')}});
    constexpr int kCalls = 700;
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(client_->Call("/ga/v1", Json{{"n", i}}, false).reply.status, 200);
    const Json log = Admin("GET", "requests");
    EXPECT_LT(log.size(), static_cast<size_t>(kCalls));
    EXPECT_LE(log.dump().size(), size_t{8} << 20);
    EXPECT_EQ(log.back()["request"]["n"], kCalls - 1) << "the newest stay";
    EXPECT_EQ(log.back()["answer"]["t"].get<std::string>().size(), 15000u);

    Admin("DELETE", "requests");
    EXPECT_TRUE(Admin("GET", "requests").empty());
}

// 40 clients sending a header line now and then used to hold all 32 worker threads: nobody else
// was served until they gave up.
TEST_F(EmulatorAttacks, SlowClientsDoNotStarveTheOthers) {
    Start();
    const int port = emulator_->Port();
    constexpr int kSlowClients = 48;
    std::vector<int> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        const int sock = Connect(port);
        ASSERT_GE(sock, 0);
        ASSERT_TRUE(SendAll(sock, "POST /identity HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
        slow.push_back(sock);
    }
    // Each sends another header line every 100 ms (well inside the read time-out) until the others
    // have been served, or for as long as the hang guard allows.
    std::atomic<bool> done{false};
    std::atomic<int> cutOff{0};
    std::thread dripper([&] {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        for (int line = 0; !done && std::chrono::steady_clock::now() < deadline; ++line) {
            for (const int sock : slow) {
                if (!SendAll(sock, "X-Drip-" + std::to_string(line) + ": 1\r\n")) ++cutOff;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the slow ones are in their requests
    const auto reply = client_->Call("/analytics/v3", Json{{"event_id", "meanwhile"}}, false).reply;
    const auto status = client_->Get("/_emulator/status");
    const int cutOffMeanwhile = cutOff;
    done = true;
    dripper.join();
    for (const int sock : slow) close(sock);
    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_EQ(status.status, 200) << status.error;
    EXPECT_EQ(cutOffMeanwhile, 0) << "served beside the slow clients, not after them";
}

// The library listened with a backlog of 5: a burst of connections while the server was busy lost
// its SYNs and waited a second for the retry.
TEST_F(EmulatorAttacks, ListenQueueHoldsABurstOfConnections) {
    Start();
    const int port = emulator_->Port();
    // Frozen, it accepts nothing: what connects is what the kernel queues for it.
    emulator_->Signal(SIGSTOP);
    struct Thaw {
        pinwood_test::EmulatorProcess& emulator;
        ~Thaw() { emulator.Signal(SIGCONT); }
    } thaw{*emulator_};
    constexpr int kBurst = 200;
    std::vector<pollfd> socks;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    for (int i = 0; i < kBurst; ++i) {
        const int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socks.push_back(pollfd{sock, POLLOUT, 0});
    }
    // Loopback handshakes take microseconds; a dropped SYN is retried only after a second.
    int connected = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (connected < kBurst && std::chrono::steady_clock::now() < deadline) {
        poll(socks.data(), socks.size(), 50);
        connected = 0;
        for (const pollfd& p : socks) {
            int error = -1;
            socklen_t size = sizeof(error);
            if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                error == 0)
                ++connected;
        }
    }
    EXPECT_EQ(connected, kBurst);
    for (const pollfd& p : socks) close(p.fd);
    emulator_->Signal(SIGCONT);
    EXPECT_EQ(client_->Get("/identity").status, 200);
}

// The key must never show, not even when the settings file breaks inside it or it sits in the
// wrong field.
TEST(EmulatorSettingsTest, ErrorsQuoteNoSettingsValue) {
    const std::string key = pinwood_test::RandomPayloadKey(32);
    std::string safeKey = key;
    for (char& c : safeKey)
        if (c == '"' || c == '\\') c = 'k';
    const std::filesystem::path dir = pinwood_test::FreshDir("emulator_tests", "settings-values");
    auto settingsWith = [&](const std::vector<std::pair<const char*, std::string>>& fields) {
        Json settings = pinwood_test::EmulatorSettingsJson(safeKey);
        for (const auto& [field, value] : fields) settings[field] = value;
        return settings.dump();
    };
    std::string brokenKey = pinwood_test::EmulatorSettingsJson(safeKey).dump();
    brokenKey.insert(brokenKey.find(safeKey) + 20, "\x01");  // a control character inside the key string
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"broken inside the key", brokenKey},
        {"key as an address", settingsWith({{"GAServiceUrl", safeKey}})},
        {"key in an address", settingsWith({{"GAServiceUrl", "https://127.0.0.1/" + safeKey}})},
        {"key in a shared prefix", settingsWith({{"GAServiceUrl", "http://127.0.0.1:8787/k" + safeKey},
                                                 {"ConfigServiceUrl", "http://127.0.0.1:8787/k" + safeKey}})},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        std::ofstream(dir / "VeskSettings.json") << text;
        std::string error;
        EXPECT_FALSE(
            vesk::emulator::EmulatorSettings::Load((dir / "VeskSettings.json").string(), &error).has_value());
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(safeKey.substr(0, 16)), std::string::npos) << error;
    }
}

}  // namespace
