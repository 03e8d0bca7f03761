/*
 * Init, Send and the undelivered count each look VeskGRPC up afresh and handle a null result, so
 * this transport keeps no state of its own.
 */
#include "sdk/analytics/analytics_server_grpc.h"

#include "sdk/analytics/proto/vesk_grpc.h"
#include "sdk/analytics/proto/wire_event.h"
#include "sdk/core/log.h"

namespace vesk::analytics {

void AnalyticsServergRPCImpl::Init() {
    if (VeskGRPC* grpc = VeskGRPC::Instance()) {
        grpc->InitFromProtocol();
    } else {
        Log::Instance().Error("No running application: the gRPC transport cannot start", "Init");
    }
}

void AnalyticsServergRPCImpl::HandlePause(bool) {}

void AnalyticsServergRPCImpl::Send(std::unique_ptr<EventBase> item) {
    if (!item) return;
    // Without an instance the event is dropped with no log entry.
    if (VeskGRPC* grpc = VeskGRPC::Instance()) grpc->Send(ToWireEvent(*item));
}

size_t AnalyticsServergRPCImpl::UndeliveredCount() const {
    const VeskGRPC* grpc = VeskGRPC::NullableInstance();
    // Zero can also mean that no VeskGRPC exists, not only that everything was delivered.
    return grpc ? grpc->UndeliveredCount() : 0;
}

}  // namespace vesk::analytics
