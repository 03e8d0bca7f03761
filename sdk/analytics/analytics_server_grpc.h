#pragma once
// AnalyticsServergRPCImpl: the gRPC event transport the facade picks for
// "server_implementation_protocol" = 1. It turns each event into the tracker's wire Event and hands
// it to VeskGRPC (sdk/analytics/proto/vesk_grpc.h), which owns the channel, the retries and the
// offline store. Main thread only.

#include <memory>

#include "sdk/analytics/analytics_server.h"

namespace vesk::analytics {

class AnalyticsServergRPCImpl final : public IAnalyticsServer {
  public:
    /// Creates VeskGRPC on first use and loads its offline store.
    void Init() override;
    /// Nothing to do: the store is written as events meet an offline device, and at quit.
    void HandlePause(bool pause) override;
    void Send(std::unique_ptr<EventBase> item) override;
    size_t UndeliveredCount() const override;
};

}  // namespace vesk::analytics
