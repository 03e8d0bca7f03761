#pragma once
// The emulator's tracker: analyticspb.Tracker ("Track", "TrackAll") over TLS on its own loopback
// port, beside the HTTP server and started and stopped with it. Every event it receives goes to
// the same event store as the HTTP events, by its "ID" (so an event is stored once whichever way
// it came), as its wire JSON (sdk/wire/tracker/tracker_wire.h). Calls are kept in the request log
// (service "tracker", endpoint "Track" or "TrackAll", with the "deadline_ms" the client gave).
//
// Faults, keyed "tracker", "Track", "TrackAll" or "all", as for an HTTP request: outage fails the
// call at once with UNAVAILABLE; hang holds it until the client gives up (its deadline) or the
// emulator stops; latency holds it that long first (past a client's deadline, the client sees
// DEADLINE_EXCEEDED); a failing call gets the gRPC code that gRPC maps the fault's HTTP status to
// (401 UNAUTHENTICATED, 403 PERMISSION_DENIED, 404 UNIMPLEMENTED, 429/502/503/504 UNAVAILABLE,
// 400 INTERNAL, any other UNKNOWN) with the fault's body as its message; lost_ack stores the
// events and then fails the call.
//
// Thread-safety: Start and Stop from one thread; the hooks are called from the server's threads.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/scenario.h"

namespace vesk::emulator {

/// Fault keys of the tracker beyond "all": its service and its two methods.
bool IsTrackerFaultKey(const std::string& name);

/// The gRPC code gRPC's own HTTP mapping gives a status (as a number).
int GrpcCodeForHttpStatus(int status);

class TrackerServer {
  public:
    struct Hooks {
        /// The fault for a call of `method` ("Track", "TrackAll"), and whether this call fails
        /// (counted like an HTTP request's); none when no fault applies.
        std::function<std::optional<std::pair<Fault, bool>>(const std::string& method)> fault;
        /// Stores one event (ID, Type, its wire JSON): true new, false repeat, none on an error.
        std::function<std::optional<bool>(const std::string& id, const std::string& type,
                                          const nlohmann::ordered_json& event, std::string* error)>
            store;
        /// Keeps a request log entry.
        std::function<void(nlohmann::ordered_json entry)> record;
    };

    TrackerServer();
    ~TrackerServer();  ///< stops it
    TrackerServer(const TrackerServer&) = delete;
    TrackerServer& operator=(const TrackerServer&) = delete;

    /// Listens on 127.0.0.1:`port` (0: a free one) with the PEM certificate chain and key. False
    /// with the reason when a file cannot be read or the port cannot be bound.
    bool Start(int port, const std::string& certFile, const std::string& keyFile, Hooks hooks,
               std::string* error);
    /// Ends held calls and stops serving. Safe to call twice.
    void Stop();
    int Port() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace vesk::emulator
