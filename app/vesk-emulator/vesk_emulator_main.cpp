// vesk-emulator: serves every publisher service on 127.0.0.1 until SIGINT or SIGTERM.
// The first line on stdout says where: "vesk-emulator listening on http://127.0.0.1:PORT"; the
// second the admin token: "vesk-emulator admin token: TOKEN".

#include <signal.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "emulator/emulator.h"

namespace {

constexpr const char* kAdminHelp = R"(Contract, faults and state (admin API under /_emulator/):
  GET contract; PUT contract {"mode":"strict"|"lenient"}
      strict answers an off-contract request (method, worker, content type, X-Vesk-Agent,
      record keys and kinds) with 400 and the reasons; lenient serves it and puts the reasons
      in its request log entry ("violations"). Scenario member: "contract".
  PUT faults/KEY {FIELDS}   KEY: an endpoint (Stepback, Analytics, RemoteConfig, ...), a service
      (config, analytics, ...) or all; an endpoint's fault comes before its service's.
      FIELDS: outage (bool), hang (bool: no answer until the client leaves or the emulator
      stops), latency_ms (0..60000), fail_next (the next N requests fail), error_rate (0..1),
      lost_ack (bool: serve and store, then fail the answer), status, body, headers.
  GET export   answers, faults, contract mode, plain_bodies and every stored event as one JSON
      document; --import FILE restores it (events merged by event_id, each stored once).
  With --data, answers, faults and the mode are kept in DATA/state.json across restarts;
  --scenario and --contract apply over them.)";

// Like the game's data folder: $XDG_DATA_HOME/pinwood, else ~/.local/share/pinwood.
std::string DefaultDataDir() {
    namespace fs = std::filesystem;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return (fs::path(xdg) / "pinwood" / "vesk-emulator").string();
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return (fs::path(home) / ".local" / "share" / "pinwood" / "vesk-emulator").string();
    }
    return "vesk-emulator-data";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Local emulator of the Vesk publisher services (consent, configuration, analytics, identity,\n"
        "cross-promotion, prediction, GA, stepback, remote config) on 127.0.0.1. Admin API under "
        "/_emulator/.\n"
        "Admin requests need the Host 127.0.0.1:PORT or localhost:PORT and no foreign Origin; PUT, PATCH,\n"
        "POST and DELETE also send JSON (application/json) and the header X-Emulator-Token: TOKEN, the\n"
        "token on the second line of output (and in DATA/admin-token).\n"
        "Limits: bodies 16 MB whatever their framing; JSON nested at most 64 deep; videos are regular\n"
        "files of at most 64 MB in the data or scenario folder; 5 s read and write time-outs."};
    vesk::emulator::EmulatorOptions options;
    int port = -1;
    uint32_t seed = 0;
    options.dataDir = DefaultDataDir();
    app.add_option("--settings", options.settingsFile,
                   "SDK settings file: payload key and service URLs (default: the shipped VeskSettings)")
        ->check(CLI::ExistingFile);
    app.add_option("--port", port, "port on 127.0.0.1; 0 picks a free one (default: the settings' port)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--data", options.dataDir,
                   "folder of the analytics event database (\"\": keep events in memory)")
        ->capture_default_str();
    app.add_option("--scenario", options.scenarioFile, "scenario file: answers, faults, videos")
        ->check(CLI::ExistingFile);
    CLI::Option* seedOption =
        app.add_option("--seed", seed, "seed of the error-rate rolls, for repeatable runs");
    std::string contract;
    app.add_option("--contract", contract,
                   "strict: refuse off-contract requests with 400; lenient: serve them and log why "
                   "(default: the scenario's, else lenient)")
        ->check(CLI::IsMember({"strict", "lenient"}));
    app.add_option("--import", options.importFile,
                   "an export (GET /_emulator/export) to restore: its state, its events merged by id")
        ->check(CLI::ExistingFile);
    app.footer(kAdminHelp);
    CLI11_PARSE(app, argc, argv);
    if (port >= 0) options.port = port;
    if (seedOption->count() > 0) options.seed = seed;
    if (!contract.empty()) options.contract = vesk::emulator::ContractModeByName(contract);

    // Signals are taken by sigwait below; every server thread inherits the mask. A shell starts
    // background jobs with SIGINT ignored, and an ignored signal never reaches sigwait.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server

    vesk::emulator::Emulator emulator(options);
    std::string error;
    if (!emulator.Start(&error)) {
        std::fprintf(stderr, "vesk-emulator: %s\n", error.c_str());
        return 1;
    }
    std::printf("vesk-emulator listening on %s\n", emulator.BaseUrl().c_str());
    // Tools read the token from here or from <data>/admin-token; mutating admin calls send it.
    std::printf("vesk-emulator admin token: %s\n", emulator.AdminToken().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    emulator.Stop();
    std::fprintf(stderr, "vesk-emulator: stopped (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
