// vesk-emulator: serves every publisher service on 127.0.0.1 until SIGINT or SIGTERM.
// The first line on stdout says where: "vesk-emulator listening on http://127.0.0.1:PORT"; the
// second the admin token: "vesk-emulator admin token: TOKEN".

#include <signal.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/emulator.h"
#include "emulator/services.h"

namespace {

// The --help footer: the admin API, the fault fields and the scenario format, for a terminal of
// 100 columns. The lists of endpoints and services come from the tables the server uses.
constexpr const char* kAdminRoutes =
    R"(Admin API: plain JSON under http://127.0.0.1:PORT/_emulator/ (never faulted)
  GET    ui                          the web console (open it in a browser on this machine)
  GET    status                      address, service prefixes, contract mode, consent, counts
  GET    consent                     the consent service's scenario, language, choice on record
  PUT    consent {STATE}             choose them (below)
  GET    requests[?service=&endpoint=&outcome=&since=SEQ]
                                     received requests, decrypted, oldest first
  DELETE requests                    empty the request log
  GET    events[?FILTERS&limit=N&cursor=C|after=SEQ]
                                     stored analytics events with their delivery counts, N (1..1000,
                                     default 100) at a time; X-Next-Cursor names the next page
         FILTERS: event_type=A[,B...] event_id=ID from_ms= to_ms= received_from_ms=
                  received_to_ms= repeats=true
  GET    events/counts               events, deliveries and repeats, by event type
  DELETE events                      forget every stored event
  GET    answers, answers/ENDPOINT   what the endpoints answer
  PUT    answers/ENDPOINT {...}      replace an endpoint's answer (PATCH: merge into it)
  GET    faults                      the faults set, by KEY
  PUT    faults/KEY {FIELDS}         set KEY's fault (DELETE faults/KEY, DELETE faults: clear)
  GET    contract                    the mode and every endpoint's contract, with a sample record
  PUT    contract {"mode": MODE}     strict: off-contract requests (method, worker, content type,
                                     X-Vesk-Agent, record keys and kinds) get 400 and the reasons;
                                     lenient: served, the reasons in the request log ("violations")
  POST   scenario {DOCUMENT}         apply a scenario document (below)
  POST   reset                       back to the start: built-in answers, --scenario, no requests,
                                     no events
  GET    export                      answers, faults, mode, plain_bodies and every stored event as
                                     one document; --import FILE restores it (events merged by id)
  PUT, PATCH, POST and DELETE send Content-Type: application/json and X-Emulator-Token: TOKEN.
)";

// Last part of the footer, placed straight after the text of FaultKeys, which ends in a newline of
// its own. In this raw string, as in the one above, a closing parenthesis directly followed by a
// double quote would end the literal early, so the help text must not contain that pair.
constexpr const char* kFaultFields = R"(Fault FIELDS, checked in this order:
  outage      true|false   cut the connection without an answer
  hang        true|false   hold the request unanswered until the client leaves (10 min at most)
  latency_ms  0..60000     wait this long, then go on
  fail_next   0..1000000   the next N requests fail (counted down, kept across restarts)
  error_rate  0..1         share of the other requests that fail; left out: 1 with a status,
                           lost_ack or tamper and no fail_next, else 0
  lost_ack    true|false   a failing request is served (its event stored), then its answer fails
  tamper      true|false   a failing request is served (its event stored), then answered with
                           its own answer, one character changed (status 200 unless given)
  status      100..599     the failing answer's status (default 500)
  body        text         the failing answer's body, sent as it is (not encrypted)
  headers     {NAME: TEXT} extra headers of the failing answer, e.g. {"Retry-After": "1"}

Scenario DOCUMENT (--scenario FILE, POST scenario), every member optional:
  {"answers":  {"ENDPOINT": {...}},       a JSON merge patch onto the endpoint's answer
   "faults":   {"KEY": {FIELDS} | null},  replaces KEY's fault; null clears it
   "plain_bodies": true,                  take unencrypted JSON bodies as well
   "contract": "strict" | "lenient",
   "videos":   {"NAME.mp4": "PATH"},      served at /crosspromo/videos/NAME.mp4; PATH relative to
                                          the document, a regular file in the data or scenario
                                          folder, 64 MB at most
   "consent":  {STATE} | "SCENARIO"}      the consent service (below)
  Answer texts may name the emulator: {{emulator}} is http://127.0.0.1:PORT, {{SERVICE}} (e.g.
  {{analytics}}) that service's base URL.

Consent STATE, every member optional: {"scenario": SCENARIO, "language": "auto"|"en"|"zh",
  "forced": true|false, "recorded": true|false|null}
  not_needed     needs_consent false (the default)
  needs_consent  needs_consent true, has_consent false: the SDK shows its consent screens
  has_consent    a choice on record with ads allowed (has_consent true, ads_consent true)
  refused_ads    a choice on record without (ads_consent false: the game's support banner)
  service_down   both consent endpoints answer 503 (a fault set for them or "consent" comes first)
  The texts (49 fields) follow the request's "locale": CN, TW, HK, SG, MO Chinese, else English;
  "language" forces one. GDPRSetConsent puts its "ac" on record, so later answers say has_consent
  true with it; choosing a scenario starts afresh; "forced" keeps the scenario's answer whatever
  is set. What answers/GDPRGetConsent sets itself wins until a scenario is chosen again.

With --data, answers, faults, the mode and the consent state are kept in DATA/state.json across
restarts, the events in DATA/analytics.sqlite; --scenario and --contract apply over them. More:
emulator/README.md.)";

// "KEY: an endpoint (A, B, ...), a service (...) or all", wrapped to `width` columns.
std::string FaultKeys(size_t width) {
    // Each word is its own element with its punctuation attached, so the wrapping below can break
    // between words but can't push a comma or parenthesis onto the next line.
    std::vector<std::string> words{"KEY:", "an", "endpoint"};
    const std::vector<std::string>& endpoints = vesk::emulator::EndpointNames();
    // The first name takes the opening parenthesis and the last one the closing, with a comma
    // after it because the sentence goes on. Names A and B become "(A," and "B),"; a single name A
    // becomes "(A),".
    for (size_t i = 0; i < endpoints.size(); ++i)
        words.push_back((i == 0 ? "(" : "") + endpoints[i] + (i + 1 < endpoints.size() ? "," : "),"));
    words.insert(words.end(), {"a", "service"});
    for (size_t i = 0; i < vesk::emulator::kServices.size(); ++i) {
        // Held as a std::string so that the + below joins text whatever string type the table
        // uses.
        const std::string name(vesk::emulator::kServices[i].name);
        // Same pattern as for the endpoints, but the last name closes without a comma, as "or
        // all;" follows directly.
        words.push_back((i == 0 ? "(" : "") + name + (i + 1 < vesk::emulator::kServices.size() ? "," : ")"));
    }
    // The fixed end of the sentence, split by hand like the rest. It also states the precedence of
    // faults, from the most specific key to the least: endpoint, then service, then all.
    for (const char* word :
         {"or",       "all;",       "the",     "gRPC",  "tracker's", "Track,",     "TrackAll", "or",
          "tracker.", "A",          "request", "takes", "its",       "endpoint's", "fault,",   "else",
          "its",      "service's,", "else",    "the",   "one",       "for",        "all."})
        words.emplace_back(word);
    // `out` collects finished lines and `line` is the one being filled.
    std::string out, line;
    for (const std::string& word : words) {
        // The 1 is the space that would precede the word. At width 98, a line of 90 characters
        // still takes a word of 7 (90 + 1 + 7 = 98), while a word of 8 starts a new line. An empty
        // line is never flushed, so the output can't begin with a blank one, and a word longer
        // than the width is kept whole on a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            // Continuation lines are indented by two spaces, which count towards the width at the
            // next check.
            line = "  ";
        }
        // No separator at the very start or right after the indent, else continuation lines would
        // begin with three spaces.
        line += (line.empty() || line == "  " ? "" : " ") + word;
    }
    // The loop flushes a line only when the next word overflows it, so the last one is still
    // pending here.
    return out + line + "\n";
}

// Like the game's data folder: $XDG_DATA_HOME/pinwood, else ~/.local/share/pinwood.
std::string DefaultDataDir() {
    namespace fs = std::filesystem;
    // An empty variable counts as unset. Joining onto an empty path would otherwise give a
    // relative "pinwood/vesk-emulator" under the current directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return (fs::path(xdg) / "pinwood" / "vesk-emulator").string();
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return (fs::path(home) / ".local" / "share" / "pinwood" / "vesk-emulator").string();
    }
    // With neither variable set, the folder is relative to the working directory, so a restart
    // finds its kept state only when launched from the same place.
    return "vesk-emulator-data";
}

}  // namespace

// Runs in a fixed order: declare the options, parse, copy the optional ones over, block the stop
// signals, start the emulator, announce it, then sleep until a signal. Exit status is 0 after a
// signalled stop, 1 if starting fails, and the parser's own code if the command line ends the run.
int main(int argc, char** argv) {
    CLI::App app{
        "Local emulator of the Vesk publisher services (consent, configuration, analytics, identity,\n"
        "cross-promotion, prediction, GA, stepback, remote config, and the gRPC tracker over TLS) on\n"
        "127.0.0.1. Admin API under /_emulator/.\n"
        "Admin requests need the Host 127.0.0.1:PORT or localhost:PORT and no foreign Origin; PUT, PATCH,\n"
        "POST and DELETE also send JSON (application/json) and the header X-Emulator-Token: TOKEN, the\n"
        "token on the second line of output (and in DATA/admin-token).\n"
        "Limits: bodies 16 MB whatever their framing; JSON nested at most 64 deep; videos are regular\n"
        "files of at most 64 MB in the data or scenario folder; 5 s read and write time-outs."};
    vesk::emulator::EmulatorOptions options;
    // -1 means "not given". It lies outside the 0..65535 the option accepts, so it can't be
    // confused with 0, which asks for a free port.
    int port = -1;
    // No value can stand for "not given" here, since 0 is a usable seed too; the option's count
    // decides below.
    uint32_t seed = 0;
    // Must come before --data is declared, because capture_default_str copies the value of that
    // moment into the help text. It also stays in force when --data is left out.
    options.dataDir = DefaultDataDir();
    // The parser keeps references to the bound variables and writes them during the parse, so they
    // have to outlive it. ExistingFile rejects a missing path then, before any server work begins.
    app.add_option("--settings", options.settingsFile,
                   "SDK settings file: payload key and service URLs\n(default: the shipped VeskSettings)")
        ->check(CLI::ExistingFile);
    app.add_option("--port", port, "port on 127.0.0.1; 0 picks a free one (default: the settings' port)")
        ->check(CLI::Range(0, 65535));
    // Same "not given" marker as for `port`.
    int trackerPort = -1;
    app.add_option("--tracker-port", trackerPort,
                   "port of the gRPC tracker (TLS) on 127.0.0.1; 0 picks a free one\n"
                   "(default: 0 with --port 0, else the settings' TrackerAddress port)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--tracker-cert", options.trackerCertFile,
                   "the tracker's PEM certificate (default: the one the build generated)")
        ->check(CLI::ExistingFile);
    app.add_option("--tracker-key", options.trackerKeyFile, "the tracker's PEM key (with --tracker-cert)")
        ->check(CLI::ExistingFile);
    // No existence check, unlike the file options: an empty string is a valid value here.
    app.add_option("--data", options.dataDir,
                   "data folder: the event database, the kept state, the admin token\n"
                   "(\"\": keep everything in memory)")
        ->capture_default_str();
    app.add_option("--scenario", options.scenarioFile, "scenario file: answers, faults, videos")
        ->check(CLI::ExistingFile);
    // The pointer is kept to ask after the parse whether --seed was given at all.
    CLI::Option* seedOption =
        app.add_option("--seed", seed, "seed of the error-rate rolls, for repeatable runs");
    bool quiet = false;
    // Stays empty unless --contract is given; IsMember lets only the two mode names through, so
    // the conversion below sees nothing else.
    std::string contract;
    app.add_option("--contract", contract,
                   "strict: refuse off-contract requests with 400; lenient: serve them\n"
                   "and log why (default: the scenario's, else lenient)")
        ->check(CLI::IsMember({"strict", "lenient"}));
    app.add_option("--import", options.importFile,
                   "an export (GET /_emulator/export) to restore: its state, and its\n"
                   "events merged by id")
        ->check(CLI::ExistingFile);
    app.add_flag("--quiet", quiet,
                 "no access log (a line per request on stderr: method, path, status,\n"
                 "time in ms); warnings and errors still go there");
    // Set before the parse because --help is answered inside it. The width of 98 keeps the key
    // list within the 100 columns the rest is laid out for.
    app.footer(std::string(kAdminRoutes) + "\n" + FaultKeys(98) + kFaultFields);
    // The macro returns from main on --help as well as on a bad argument, so nothing below runs in
    // either case.
    CLI11_PARSE(app, argc, argv);
    // Only values really given are copied over; otherwise the options keep their own defaults,
    // which lets the settings decide the ports.
    if (port >= 0) options.port = port;
    if (trackerPort >= 0) options.trackerPort = trackerPort;
    options.accessLog = !quiet;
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
    // Has to precede the emulator, whose threads copy this mask when they are created. With one
    // thread left unblocked, a signal could be delivered there and its default action would kill
    // the process without Stop. A signal that arrives during start-up stays pending and is taken
    // by sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server

    vesk::emulator::Emulator emulator(options);
    std::string error;
    // Returns once the servers are up instead of blocking, so main can go on to announce them and
    // wait.
    if (!emulator.Start(&error)) {
        std::fprintf(stderr, "vesk-emulator: %s\n", error.c_str());
        return 1;
    }
    // The address is asked of the started emulator and not taken from `options`, since with port 0
    // the real number is known only now.
    std::printf("vesk-emulator listening on %s\n", emulator.BaseUrl().c_str());
    // Tools read the token from here or from <data>/admin-token; mutating admin calls send it.
    std::printf("vesk-emulator admin token: %s\n", emulator.AdminToken().c_str());
    // The gRPC tracker (TLS; its certificate is the trust root clients need).
    std::printf("vesk-emulator tracker listening on 127.0.0.1:%d (TLS, certificate %s)\n",
                emulator.TrackerPort(), emulator.TrackerCertificateFile().c_str());
    // Into a pipe or file stdout is fully buffered, and main is about to sleep: without the flush,
    // a tool waiting for the address would see nothing.
    std::fflush(stdout);

    int received = 0;
    // Sleeps until one of the two blocked signals is pending and takes it off the queue, storing
    // its number in `received`.
    sigwait(&stopSignals, &received);
    // Runs as ordinary code on the main thread, not in a signal handler, so it isn't limited to
    // async-signal-safe calls. Both signals are still blocked, so a second Ctrl-C doesn't cut the
    // shutdown short.
    emulator.Stop();
    // The set holds just two signals, so anything but SIGINT is SIGTERM. It goes to stderr,
    // leaving only the start-up lines from main on stdout.
    std::fprintf(stderr, "vesk-emulator: stopped (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
