#pragma once
// What the services answer and how they misbehave. Built-in defaults carry the SDK through its
// whole start-up chain; a scenario document changes them, from a file (--scenario) or through the
// admin API (POST /_emulator/scenario). A document:
//
//   {
//     "answers": {                       // per endpoint: a JSON merge patch onto the answer
//       "GetGameConfig": {"data": {"stepback_config_id": "-1"}},
//       "GDPRGetConsent": {"needs_consent": true},
//       "RemoteConfig": {"entries": {"sb": "7"}},
//       "LtvRange": {"conversion_value": 12},   // a prediction's value; {"error_code": 1}: refused
//       "D0Range": {"conversion_value": 4}      // (a time-out: the fault {"hang": true})
//     },
//     "faults": {                        // per endpoint, service or "all": replaces that fault;
//       "analytics": {"status": 500, "error_rate": 0.5, "body": "busy"},   // null clears it
//       "remote_config": {"status": 429, "headers": {"Retry-After": "1"}},
//       "all": {"latency_ms": 20},
//       "prediction": {"outage": true},
//       "Stepback": {"fail_next": 2, "status": 503},   // an endpoint: the request type's name
//       "GetGameConfig": {"hang": true},
//       "Analytics": {"fail_next": 1, "lost_ack": true}
//     },
//     "plain_bodies": true,              // accept unencrypted JSON bodies (debug builds)
//     "contract": "strict",              // or "lenient" (emulator/contract.h)
//     "videos": {"woodland.mp4": "videos/woodland.mp4"}, // served files, paths relative to the document;
//                                    // regular files in the data or scenario folder, 64 MB at most
//     "consent": {"scenario": "needs_consent", "language": "zh"}  // or "needs_consent" alone
//   }                                // (emulator/consent.h)
//
// Answer texts may name the emulator: "{{emulator}}" becomes http://127.0.0.1:PORT and
// "{{crosspromo}}" (any service name) that service's base URL.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/consent.h"
#include "emulator/contract.h"

namespace vesk::emulator {

using Json = nlohmann::ordered_json;

/// How one endpoint, one service or every service misbehaves. A request takes its endpoint's
/// fault, else its service's, else the one for "all". Checked in this order for each request:
/// outage, hang, latency, then whether it fails: the next `failNext` do, then a share
/// `errorRate` of the rest.
struct Fault {
    /// Requests are cut off without an answer: the connection is dropped, so a client sees a
    /// transport failure with no status (libcurl: "Empty reply from server" or a reset).
    bool outage = false;
    /// Requests are held without an answer until the client gives up, the emulator stops or
    /// kHangLimitMs pass (beyond every client time-out), then cut off.
    bool hang = false;
    /// Added before the request is answered (or fails), in milliseconds.
    int latencyMs = 0;
    /// The next this many requests fail, counted down as they come (0..kMaxFailNext).
    int failNext = 0;
    /// Share of requests (0..1) answered with `status` and `body` instead of the service's answer.
    /// Left out: 1 when a status, lost_ack or tamper is given and fail_next is not, else 0.
    double errorRate = 0;
    /// A failing request is served in full first (its analytics event is stored) and only its
    /// answer fails: the lost acknowledgement, after which a client sends the request again.
    bool lostAck = false;
    /// A failing request is served in full first (its analytics event is stored) and its answer
    /// is the service's own with one character changed: an encrypted answer then fails the
    /// client's tag check, a plain one its parse. Status 200 unless `status` is given. The
    /// tracker stores the events, then fails the call with INTERNAL (an answer that can't be read).
    bool tamper = false;
    int status = 500;
    /// Sent as given (not encrypted); a status of 200 with a body that is not a payload makes the
    /// client's decryption fail, an empty one its "no data" path.
    std::string body;
    /// Extra headers of the injected answer, e.g. {"Retry-After": "1"} with a 429.
    std::map<std::string, std::string> headers;

    Json ToJson() const;
    static std::optional<Fault> FromJson(const Json& json, std::string* error);

    static constexpr int kHangLimitMs = 10 * 60 * 1000;
    static constexpr int kMaxFailNext = 1000000;
};

/// The largest video file served, and the most that a scenario's videos hold in all (they are
/// kept in memory).
inline constexpr size_t kMaxVideoBytes = size_t{64} << 20;
inline constexpr size_t kMaxVideoBytesInAll = size_t{256} << 20;

struct Scenario {
    Json answers = Json::object();        ///< endpoint name -> answer record
    std::map<std::string, Fault> faults;  ///< endpoint name, service name or "all" -> fault
    bool plainBodies = false;
    ContractMode contract = ContractMode::Lenient;
    std::map<std::string, std::string> videos;  ///< file name -> bytes
    ConsentState consent;                       ///< what the consent service answers (emulator/consent.h)

    /// The built-in answers (see scenario.cpp) and no faults.
    static Scenario Defaults(bool plainBodies);

    /// Applies a document (format above). All or nothing: on an error nothing changes. Video paths
    /// are relative to `baseDir` and must name regular files inside one of `videoDirs` (none
    /// given: `baseDir`) after every link is resolved, of at most kMaxVideoBytes each.
    bool Apply(const Json& document, const std::filesystem::path& baseDir, std::string* error,
               const std::vector<std::filesystem::path>& videoDirs = {});
    /// Applies the document in a file; paths in it are relative to the file's folder, and videos
    /// may lie in that folder or in `videoDirs`.
    bool ApplyFile(const std::string& file, std::string* error,
                   const std::vector<std::filesystem::path>& videoDirs = {});

    /// The fault that applies to a request of an endpoint of a service: the endpoint's, else the
    /// service's, else (for the consent service in service_down) a 503, else the one for "all";
    /// none without any.
    Fault* FaultFor(const std::string& endpoint, const std::string& service);
};

/// A name faults may be set for: an endpoint ("Stepback"), a service ("config") or "all".
bool IsFaultKey(const std::string& name);

/// A video or other file name that is safe to serve: letters, digits, ".", "-", "_", no leading ".".
bool IsSafeFileName(const std::string& name);

}  // namespace vesk::emulator
