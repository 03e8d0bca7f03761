/*
 * Gives a test a live service to talk to and a way to steer it. The EmulatorProcess constructor
 * finds the binary, spawns it with its standard output on a pipe, and reads the first line to
 * learn the address it listens on. That address is the base for everything else: Admin sends JSON
 * through HttpCall below "/_emulator/", and Requests, Reset and Scenario are short forms of Admin.
 * Check Ok before using them, since a failed start leaves the address empty. The destructor ends
 * the child and waits for it.
 */
#pragma once
// Starts the real vesk-emulator for integration tests: a child process on a free loopback port
// with its own data folder, stopped with SIGTERM when the handle goes. Plus a small admin-API
// client (plain JSON over libcurl). The binary is <build>/bin/vesk-emulator (the test binary
// sits in <build>/tests), or $VESK_EMULATOR.

#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// POSIX leaves this declaration to the program; posix_spawn below needs it to hand the test's
// environment on to the child.
extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

inline fs::path TempDir(const std::string& name) {
    const char* base = std::getenv("PINWOOD_TEST_TMP");
    fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / name;
    // Whatever an earlier run left under this name is deleted, so two users of one name at the
    // same time would wipe each other's files.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline fs::path EmulatorBinary() {
    if (const char* env = std::getenv("VESK_EMULATOR"); env && *env) return env;
    std::error_code ec;
    // The error_code form doesn't throw; if the link can't be read the path is empty, the loop
    // doesn't run and the caller gets an empty path.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Climbs from the test binary's folder to the root: for /p/build/tests/t it tries
    // /p/build/tests/bin, then /p/build/bin, and so on upwards. The nearest match wins.
    for (fs::path dir = self.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::exists(dir / "bin" / "vesk-emulator")) return dir / "bin" / "vesk-emulator";
    return {};
}

/// Source tree's shipped settings file.
inline fs::path ShippedSettingsFile() {
    // Starts from this header's folder as it was named when compiled. When nothing is found, the
    // emulator is simply started without "--settings".
    for (fs::path dir = fs::path(__FILE__).parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path())
        if (fs::exists(dir / "resources" / "VeskSettings.json"))
            return dir / "resources" / "VeskSettings.json";
    return {};
}

// libcurl may call this several times for one answer, so it appends. It must return the full byte
// count; any other number makes the transfer fail.
inline size_t AppendTo(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

/// One blocking HTTP exchange; returns the status (0 when none) and fills `body`.
inline long HttpCall(const std::string& method, const std::string& url, const std::string& data,
                     std::string* body) {
    CURL* h = curl_easy_init();
    std::string out;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // Bounds the whole exchange to 10 seconds, so an emulator that hangs can't hang the test.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
    if (method != "GET" && method != "DELETE") {  // a body, even an empty one, with its length
        // libcurl keeps only the pointer, so `data` has to stay alive until the transfer is done.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, data.c_str());
        // With the size given, libcurl doesn't measure the text itself, which would cut a body at
        // its first zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size()));
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendTo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
    long status = 0;
    if (curl_easy_perform(h) == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    if (body) *body = out;
    return status;
}

class EmulatorProcess {
  public:
    /// Starts the emulator; Ok() tells whether it came up (Why() says why not).
    explicit EmulatorProcess(const std::string& name, const std::vector<std::string>& extraArgs = {}) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const fs::path bin = EmulatorBinary();
        if (bin.empty()) {
            why_ = "vesk-emulator binary not found (build it, or set VESK_EMULATOR)";
            return;
        }
        // The process id sets apart test binaries running at the same time; within one process,
        // emulators alive together need different names.
        dataDir_ = TempDir(name + "_emulator_" + std::to_string(getpid()));  // parallel runs apart
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Port 0 lets the system pick a free port, which is why the address has to be read from
        // the child's output.
        std::vector<std::string> args{bin.string(), "--port", "0", "--data", dataDir_.string()};
        if (const fs::path settings = ShippedSettingsFile(); !settings.empty()) {
            args.push_back("--settings");
            args.push_back(settings.string());
        }
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of `args`, so nothing may be added to `args` from
        // here until the spawn.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end; while it is open, a child that dies
        // early would not show as end of file and the loop below would wait out its full 15
        // seconds.
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            // Back to "no child", so that the destructor doesn't signal or wait for anything.
            pid_ = -1;
            why_ = "can't start " + bin.string();
            return;
        }
        out_ = out[0];
        // The first line names the address: "vesk-emulator listening on http://127.0.0.1:PORT".
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 100 ms lets the loop look at the deadline again even if the
            // child stays silent.
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        const std::string prefix = "vesk-emulator listening on ";
        if (line.rfind(prefix, 0) != 0) {
            why_ = "unexpected first line: " + line;
            return;
        }
        base_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
    }
    ~EmulatorProcess() {
        // The guard matters: kill with -1 would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            // Collects the exit status so that no zombie stays behind; it blocks until the child
            // has really ended.
            waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // A copy would signal the same child and close the same descriptor a second time.
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool Ok() const { return !base_.empty(); }
    const std::string& Why() const { return why_; }
    /// "http://127.0.0.1:PORT".
    const std::string& BaseUrl() const { return base_; }

    Json Admin(const std::string& method, const std::string& path, const Json& body = nullptr) const {
        std::string text;
        // A null document is sent as an empty body, not as the text "null".
        HttpCall(method, base_ + "/_emulator/" + path, body.is_null() ? "" : body.dump(), &text);
        // Parsing without exceptions turns an empty or malformed answer into null, so a failed
        // call gives the test a null value instead of a throw.
        Json j = Json::parse(text, nullptr, false);
        return j.is_discarded() ? Json(nullptr) : j;
    }
    /// Received requests, oldest first, optionally for one endpoint ("Stepback").
    Json Requests(const std::string& endpoint = {}) const {
        return Admin("GET", endpoint.empty() ? "requests" : "requests?endpoint=" + endpoint);
    }
    void Reset() const { Admin("POST", "reset"); }
    void Scenario(const Json& document) const { Admin("POST", "scenario", document); }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string base_;
    std::string why_;
    fs::path dataDir_;
};

}  // namespace testing_support
