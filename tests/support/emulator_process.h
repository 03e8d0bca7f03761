#pragma once
// The emulator for tests and benchmarks: the real vesk-emulator executable as its own process, on
// a free loopback port ("--port 0", the address read from its first line, the tracker's from its third), with
// its own data folder, stopped with SIGTERM when the handle goes. Its own process keeps its cipher key, its
// log and its threads apart from the code under test, as on a player's machine. Plus a small
// client for its admin API (plain JSON).
//
// The executable is $VESK_EMULATOR, else bin/vesk-emulator in the build tree above the running
// binary.

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"

namespace pinwood_test {

/// The shipped SDK settings file of the source tree (resources/VeskSettings.json).
std::filesystem::path ShippedSettingsFile();

/// The emulator executable; empty when it cannot be found.
std::filesystem::path EmulatorBinary();

/// Settings as the SDK ships them but with `key` as the payload key; the services at their
/// shipped addresses (the port is the emulator's own, from "--port 0").
nlohmann::ordered_json EmulatorSettingsJson(const std::string& key);

/// The game executable (bin/pinwood in the build tree above the running test); empty when absent.
std::filesystem::path PinwoodBinary();

/// Writes dir/VeskSettings.json for the game: EmulatorSettingsJson(key) with `more` over it and
/// every service at `base` ("http://127.0.0.1:PORT"). Returns the file.
std::filesystem::path WriteGameSettings(
    const std::filesystem::path& dir, const std::string& key, const std::string& base,
    const nlohmann::ordered_json& more = nlohmann::ordered_json::object());

struct EmulatorLaunch {
    /// Names its folder: <test tmp>/emulator/<name>-<pid>, so parallel test processes stay apart.
    std::string name = "emulator";
    /// The folder for its data and settings; empty: a fresh one (removed again at the end). A
    /// folder given is used as it is, so a second emulator can start over the first one's data.
    std::filesystem::path folder;
    /// The settings document; null: the shipped settings file.
    nlohmann::ordered_json settings;
    /// Seed of the error-rate rolls, for repeatable runs.
    std::optional<uint32_t> seed;
    /// A scenario file applied at start and at every reset.
    std::string scenarioFile;
    /// "--contract": "strict" (what the SDK's tests hold it to), "lenient", or empty for the
    /// emulator's own choice (the scenario's, a kept state's).
    std::string contract = "strict";
    /// "--import": an export to restore at start.
    std::string importFile;
    /// The loopback port; 0: a free one the emulator picks.
    int port = 0;
    /// Its access log on stderr (a line per request); off ("--quiet") unless asked for, so that
    /// tests sending many requests do not fill their output with it.
    bool accessLog = false;
};

class EmulatorProcess {
  public:
    /// Starts it with the shipped settings; Ok() tells whether it came up (Why() says why not).
    explicit EmulatorProcess(const std::string& name);
    explicit EmulatorProcess(EmulatorLaunch launch);
    ~EmulatorProcess();  ///< SIGTERM, and waits for it
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool Ok() const { return !base_.empty(); }
    const std::string& Why() const { return why_; }
    /// "http://127.0.0.1:PORT".
    const std::string& BaseUrl() const { return base_; }
    int Port() const { return port_; }
    /// Its process id (for /proc/PID/status); -1 when it did not start.
    pid_t Pid() const { return child_ ? child_->Pid() : -1; }
    /// What its second line printed; sent by Admin() on every call but GET.
    const std::string& AdminToken() const { return token_; }
    /// Its gRPC tracker, from its third line: "127.0.0.1:PORT", and the certificate it serves
    /// with (the trust root a client needs).
    const std::string& TrackerAddress() const { return trackerAddress_; }
    const std::string& TrackerCertificate() const { return trackerCert_; }
    /// Holds data/ (the event store) and the settings file it was given.
    const std::filesystem::path& Folder() const { return folder_; }

    /// The admin API's answer (GET "requests?endpoint=Stepback", PUT "faults/ga", ...); null when
    /// it did not answer or the answer was not JSON.
    nlohmann::ordered_json Admin(const std::string& method, const std::string& path,
                                 const nlohmann::ordered_json& body = nullptr) const;
    /// Received requests, oldest first, optionally for one endpoint ("Stepback").
    nlohmann::ordered_json Requests(const std::string& endpoint = {}) const;
    /// Every stored analytics event matching `filters` ("event_type=level_end", "" for all),
    /// read `pageSize` at a time; null when a page did not come.
    nlohmann::ordered_json Events(const std::string& filters = {}, int pageSize = 1000) const;
    void Reset() const;
    void Scenario(const nlohmann::ordered_json& document) const;

    /// Sends `signal` and returns at once (SIGSTOP and SIGCONT freeze and thaw it).
    void Signal(int signal) const {
        if (child_) child_->Signal(signal);
    }
    /// Sends `signal` and waits for the emulator to end on its own.
    ExitStatus Stop(int signal = SIGTERM);

  private:
    std::unique_ptr<ChildProcess> child_;
    std::filesystem::path folder_;
    bool ownFolder_ = false;
    std::string base_;
    std::string token_;
    std::string trackerAddress_, trackerCert_;
    int port_ = 0;
    std::string why_;
};

/// One blocking HTTP exchange with a JSON body (none for GET and DELETE); the status (0 when
/// nothing answered), the answer's body in `body`. A `token` goes out as "X-Emulator-Token".
long HttpExchange(const std::string& method, const std::string& url, const std::string& data,
                  std::string* body, const std::string& token = {});

}  // namespace pinwood_test
