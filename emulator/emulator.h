#pragma once
// vesk-emulator (vesk_emulator_lib): a local stand-in for the publisher's web services, so the SDK
// runs and is tested for real with no internet. One HTTP server on 127.0.0.1 serves every service
// under the path prefix of its base URL setting; requests are decrypted with the payload cipher and
// answers encrypted with it; analytics events are kept in SQLite. Of our code it uses only the
// cipher (vesk_crypto) and the endpoint table (vesk_wire): never the engine, the SDK or the game.
//
// Services, with the shipped settings' prefixes (each is the path of the service's URL setting):
//   consent        POST /consent/c, /consent/s             GDPRGetConsent, GDPRSetConsent
//   config         POST /config/v1, /config/s/v3           GetGameConfig, Stepback
//   analytics      POST /analytics/v3                      Analytics (stored by "event_id")
//   identity       GET|POST /identity                      IdentityGeoLocation
//   crosspromo     GET|POST /crosspromo                    CrossPromo (list of games)
//                  GET /crosspromo/videos/NAME             the videos the list names (plain bytes)
//                  GET /crosspromo/track/...               tracking links (plain "tracked")
//   prediction     POST /prediction/v1/p, /prediction/v1/d LtvRange, D0Range
//   ga             POST /ga/v1                             Ga
//   remote_config  GET|POST /remote-config/fetch           RemoteConfig: {"entries": {key: text}}
//   tracker        gRPC analyticspb.Tracker over TLS on a port of its own (the setting TrackerAddress
//                  names the default): emulator/tracker_server.h. Started and stopped with the HTTP
//                  server, sharing the event store, the request log and the faults (keys "tracker",
//                  "Track", "TrackAll").
//
// A request body is the raw text (raw worker) or the multipart field "data" (form worker): a
// Base64 payload, or plain JSON when the scenario accepts plain bodies. An empty body is a request
// without a record (GET). The answer is the endpoint's record, encrypted, "text/plain", status 200.
// The remote-config service answers in kind: plain JSON to a plain or empty request.
// A body that does not decrypt, or whose text is not JSON, gets 400 and
// {"status": "rejected", "reason": ...}, and is logged and kept as a rejected request.
//
// Admin API (plain JSON, under /_emulator/; never faulted). Every admin request carries the Host
// 127.0.0.1:PORT or localhost:PORT and no Origin but those two (403 otherwise); the mutating ones
// (PUT, PATCH, POST, DELETE) send JSON as "application/json" (415) and the header
// "X-Emulator-Token: TOKEN" (401), TOKEN being AdminToken():
//   GET    status                         port, prefixes, counts
//   GET    requests[?service=&endpoint=&outcome=&since=SEQ]   received requests, decrypted (with
//                                         "latency_ms" where a latency fault held the answer back)
//   DELETE requests
//   GET    events[?FILTERS&limit=&cursor=|after=]   stored analytics events with their delivery
//                                         counts, a page at a time in order of first delivery (below)
//   GET    events/counts                  events and deliveries (repeats included) by event type
//   DELETE events
//   GET    answers, answers/ENDPOINT; PUT answers/ENDPOINT (replace); PATCH answers/ENDPOINT (merge)
//   GET    faults; PUT faults/KEY; DELETE faults/KEY; DELETE faults   KEY: an endpoint
//                                         ("Stepback"), a service ("config") or all
//   GET    contract                       the mode and every endpoint's contract, with a sample record
//   PUT    contract {"mode": "strict"|"lenient"}
//   POST   scenario                       apply a scenario document (emulator/scenario.h)
//   POST   reset                          back to the start: defaults plus --scenario, no requests,
//                                         no events
//   GET    export                         the whole state and every event (emulator/saved_state.h);
//                                         --import FILE restores one at start
//
// The contract (emulator/contract.h): each service request is checked against its endpoint's
// method, worker, content type, agent header and record. Strict: 400 {"status": "rejected",
// "reason": "off contract: ..."}; lenient: served, with "violations" in its request log entry.
//
// With a data folder the state beyond the events (answers, faults, plain bodies, contract mode,
// the consent scenario with its choice on record) is kept there as well and restored at the next
// start; --scenario and --contract then apply over it.
//
// Listing events: FILTERS are event_type=A[,B...], event_id=, from_ms=/to_ms= (the event's own
// "event_timestamp", from inclusive, to exclusive), received_from_ms=/received_to_ms= (its first
// delivery, likewise) and repeats=true (delivered more than once). limit is 1 to 1000 (default
// 100). The body is an array of rows {"seq", "event_id", "event_type", "received",
// "first_received_ms", "last_received_ms", "event"}; the header "X-Total-Count" says how many rows
// match on all pages, and "X-Next-Cursor", present while more follow, is the token to pass as
// cursor= for the next page (it holds only with the same filters). after=SEQ (the last row's "seq")
// pages as well. An unknown, repeated or malformed parameter gets 400 {"error": reason}.
//
// Limits, so that no client can take the process down or hold it up: a body is at most 16 MB
// whatever its framing (a longer declared length, a form without one and a method not served are
// refused before reading, 413, 411 or 405, and the connection ends); JSON nests at most 64 deep
// (400, checked before parsing); videos are regular files of at most 64 MB in the data or scenario
// folder; the request log keeps the first 4 KB of each raw body and at most 8 MB in all. Each
// connection has a thread of its own (up to 512 at once), and a client silent for 5 s mid-request
// or between requests is cut off.
//
// Access log (EmulatorOptions::accessLog): a line per request once its answer is out, with the
// time from its headers to then; the path is cut to 200 bytes and anything unprintable in it is
// written as %XX, so a client cannot forge or break lines of it.
//
// Thread-safety: every member is safe to call from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulator/contract.h"
#include "emulator/emulator_settings.h"

namespace vesk::emulator {

struct EmulatorOptions {
    /// The SDK settings file; empty: the shipped "VeskSettings". Ignored when `settings` is set.
    std::string settingsFile;
    std::optional<EmulatorSettings> settings;
    /// 0 picks a free port; none: the port the settings' URLs name.
    std::optional<int> port;
    /// Folder of the event database; empty keeps events in memory.
    std::string dataDir;
    /// Applied over the built-in answers at start and at every reset.
    std::string scenarioFile;
    /// Seed of the error-rate rolls (repeatable runs); none: random.
    std::optional<uint32_t> seed;
    /// How off-contract requests are met (emulator/contract.h), over the scenario's setting;
    /// none: the scenario's (lenient by default).
    std::optional<ContractMode> contract;
    /// An export to restore at start (its state, and its events merged by id).
    std::string importFile;
    /// One line on stderr per request answered or refused: "[Access] METHOD PATH STATUS TIME ms"
    /// (status 0: cut off without an answer). Never a body, a query, a header or a key. The
    /// executable turns it on unless --quiet.
    bool accessLog = false;
    /// The tracker's port; none: 0 (a free one) when `port` is 0, else the settings'
    /// TrackerAddress port.
    std::optional<int> trackerPort;
    /// The tracker's PEM certificate and key; empty: the pair the build generated.
    std::string trackerCertFile, trackerKeyFile;
};

class Emulator {
  public:
    explicit Emulator(EmulatorOptions options);
    ~Emulator();  ///< stops the server
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    /// Loads settings and scenario, opens the store, binds 127.0.0.1 and starts serving on its own
    /// threads. False with the reason on any failure (nothing is left running). Once per object.
    bool Start(std::string* error);
    /// Stops serving and waits for the server's threads. Safe to call twice.
    void Stop();

    /// The bound port (after a successful Start).
    int Port() const;
    /// "http://127.0.0.1:PORT".
    std::string BaseUrl() const;
    /// What mutating admin calls send as "X-Emulator-Token" (32 hex digits, new at every start;
    /// also written to <data folder>/admin-token, owner-only). After a successful Start.
    const std::string& AdminToken() const;
    /// Base URL of a service on this emulator ("http://127.0.0.1:PORT/analytics"); empty when the
    /// settings do not serve it.
    std::string ServiceUrl(ServiceId service) const;
    /// The tracker's port (after a successful Start).
    int TrackerPort() const;
    /// The certificate the tracker serves with: the trust root a client needs.
    std::string TrackerCertificateFile() const;
    /// The certificate and key the build generated (empty when the build made none).
    static std::string DefaultTrackerCertificateFile();
    static std::string DefaultTrackerKeyFile();

    /// A request as the server has it once read: its query split off the path, a multipart
    /// form's fields by name (the Content-Type header says whether it is a form).
    struct DirectRequest {
        std::string method;
        std::string path;  ///< may carry "?name=value&..." (taken as given, not decoded)
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::vector<std::pair<std::string, std::string>> formFields;
    };
    struct DirectAnswer {
        int status = 0;
        std::string body;
    };
    /// Answers a request in-process exactly as the server answers a request it has read, with no
    /// connection (fuzzing, tests); after a successful Start. The body limit and the connection
    /// faults are the server's and do not apply; a latency or hang fault holds this call too. An
    /// exception, which the server answers with 500 "internal error", escapes, so that it shows.
    DirectAnswer AnswerDirectly(const DirectRequest& request);

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace vesk::emulator
