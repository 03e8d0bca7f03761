#pragma once
// The call layer of the tracker's policy stack: one unary Track or TrackAll on the client, with a
// deadline from the call's own start, cancelled through the token, its status as an Outcome
// (code name and detail kept for the retry's log line). The response is not read: a call without
// an error status is a delivery. Runs on any thread; the completion comes on gRPC's.
//
//   stack.Execute(context, token, TrackCall(client, event, 5), done);

#include <grpcpp/support/status.h>

#include <chrono>
#include <cstddef>
#include <memory>

#include "analytics/analytics.grpc.pb.h"
#include "analytics/analytics.pb.h"
#include "sdk/resilience/policy.h"

namespace vesk::analytics {

/// "Unavailable", "DeadlineExceeded", ...: the status codes' usual names.
const char* StatusCodeName(grpc::StatusCode code);
/// Success for an OK status; else a failure carrying the code, its name and the detail.
resilience::Outcome FromStatus(const grpc::Status& status);

/// The call layer for one event. A null client fails every attempt (retried like any failure).
resilience::Action TrackCall(std::shared_ptr<analyticspb::Tracker::Stub> client,
                             std::shared_ptr<const analyticspb::Event> event, int deadlineSeconds);
/// Calls started and not yet finished with (their completion run and their state freed), in the
/// whole process. Any thread.
size_t TrackerCallsInFlight();
/// Waits until TrackerCallsInFlight() is 0 or `limit` passes; true when it is 0. For the end of
/// the process: gRPC must be done with every call before the program's objects go.
bool AwaitTrackerCalls(std::chrono::milliseconds limit);

/// The call layer for a batch, in its order.
resilience::Action TrackAllCall(std::shared_ptr<analyticspb::Tracker::Stub> client,
                                std::shared_ptr<const analyticspb::Events> events, int deadlineSeconds);

}  // namespace vesk::analytics
