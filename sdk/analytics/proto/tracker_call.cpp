#include "sdk/analytics/proto/tracker_call.h"

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vesk::analytics {

using resilience::CancellationToken;
using resilience::Done;
using resilience::Failure;
using resilience::Outcome;
using resilience::PolicyContext;

const char* StatusCodeName(grpc::StatusCode code) {
    switch (code) {
        case grpc::StatusCode::OK:
            return "OK";
        case grpc::StatusCode::CANCELLED:
            return "Cancelled";
        case grpc::StatusCode::UNKNOWN:
            return "Unknown";
        case grpc::StatusCode::INVALID_ARGUMENT:
            return "InvalidArgument";
        case grpc::StatusCode::DEADLINE_EXCEEDED:
            return "DeadlineExceeded";
        case grpc::StatusCode::NOT_FOUND:
            return "NotFound";
        case grpc::StatusCode::ALREADY_EXISTS:
            return "AlreadyExists";
        case grpc::StatusCode::PERMISSION_DENIED:
            return "PermissionDenied";
        case grpc::StatusCode::RESOURCE_EXHAUSTED:
            return "ResourceExhausted";
        case grpc::StatusCode::FAILED_PRECONDITION:
            return "FailedPrecondition";
        case grpc::StatusCode::ABORTED:
            return "Aborted";
        case grpc::StatusCode::OUT_OF_RANGE:
            return "OutOfRange";
        case grpc::StatusCode::UNIMPLEMENTED:
            return "Unimplemented";
        case grpc::StatusCode::INTERNAL:
            return "Internal";
        case grpc::StatusCode::UNAVAILABLE:
            return "Unavailable";
        case grpc::StatusCode::DATA_LOSS:
            return "DataLoss";
        case grpc::StatusCode::UNAUTHENTICATED:
            return "Unauthenticated";
        default:
            return "Unknown";
    }
}

Outcome FromStatus(const grpc::Status& status) {
    if (status.ok()) return Outcome::Succeeded();
    Failure f;
    Failure::Status s;
    s.code = static_cast<int>(status.error_code());
    s.codeName = StatusCodeName(status.error_code());
    s.detail = status.error_message();
    f.message = "Status(StatusCode=\"" + s.codeName + "\", Detail=\"" + s.detail + "\")";
    f.status = std::move(s);
    return Outcome::Failed(std::move(f));
}

namespace {

std::atomic<size_t> gCallsInFlight{0};

struct CallState {
    CallState() { gCallsInFlight.fetch_add(1, std::memory_order_relaxed); }
    ~CallState() {
        cancel.Reset();
        gCallsInFlight.fetch_sub(1, std::memory_order_release);
    }
    CallState(const CallState&) = delete;
    CallState& operator=(const CallState&) = delete;

    grpc::ClientContext context;
    analyticspb::EventResponse response;
    resilience::CancellationRegistration cancel;
};

template <class Request>
using Starter = void (*)(analyticspb::Tracker::Stub&, grpc::ClientContext*, const Request*,
                         analyticspb::EventResponse*, std::function<void(grpc::Status)>);

template <class Request>
resilience::Action CallAction(std::shared_ptr<analyticspb::Tracker::Stub> client,
                              std::shared_ptr<const Request> request, int deadlineSeconds,
                              Starter<Request> start) {
    return [client = std::move(client), request = std::move(request), deadlineSeconds, start](
               PolicyContext&, const CancellationToken& token, Done done) {
        if (token.IsCancelled()) return done(Outcome::Cancelled());
        if (!client) {
            Failure f;
            f.message = "No client for the tracker";
            return done(Outcome::Failed(std::move(f)));
        }
        auto call = std::make_shared<CallState>();
        call->context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(deadlineSeconds));
        // Dropped when the call completes; until then a cancellation ends the call at once. The
        // cancellation runs on the cancelling thread while the completion may run on gRPC's at the
        // same moment (and free the call's state): it holds the state for as long as it uses it.
        call->cancel = token.Register([weak = std::weak_ptr<CallState>(call)] {
            if (const std::shared_ptr<CallState> held = weak.lock()) held->context.TryCancel();
        });
        start(*client, &call->context, request.get(), &call->response,
              [call, request, done = std::move(done)](grpc::Status status) {
                  call->cancel.Reset();
                  done(FromStatus(status));
              });
    };
}

void StartTrack(analyticspb::Tracker::Stub& stub, grpc::ClientContext* c, const analyticspb::Event* r,
                analyticspb::EventResponse* out, std::function<void(grpc::Status)> f) {
    stub.async()->Track(c, r, out, std::move(f));
}

void StartTrackAll(analyticspb::Tracker::Stub& stub, grpc::ClientContext* c, const analyticspb::Events* r,
                   analyticspb::EventResponse* out, std::function<void(grpc::Status)> f) {
    stub.async()->TrackAll(c, r, out, std::move(f));
}

}  // namespace

size_t TrackerCallsInFlight() {
    return gCallsInFlight.load(std::memory_order_acquire);
}

bool AwaitTrackerCalls(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (TrackerCallsInFlight() > 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

resilience::Action TrackCall(std::shared_ptr<analyticspb::Tracker::Stub> client,
                             std::shared_ptr<const analyticspb::Event> event, int deadlineSeconds) {
    return CallAction<analyticspb::Event>(std::move(client), std::move(event), deadlineSeconds, StartTrack);
}

resilience::Action TrackAllCall(std::shared_ptr<analyticspb::Tracker::Stub> client,
                                std::shared_ptr<const analyticspb::Events> events, int deadlineSeconds) {
    return CallAction<analyticspb::Events>(std::move(client), std::move(events), deadlineSeconds,
                                           StartTrackAll);
}

}  // namespace vesk::analytics
