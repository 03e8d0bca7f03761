#pragma once
// IAnalyticsServer: the transport the analytics facade and other SDK parts hand events to. Send
// takes the event over and never reports an error back; what happens to it then (delivery,
// retry, offline storage) is the transport's business. The facade starts on the no-op transport
// and picks the real one in its Init.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "sdk/analytics/events/event_base.h"

namespace vesk::analytics {

class IAnalyticsServer {
  public:
    virtual ~IAnalyticsServer() = default;
    /// Prepare the transport; called once, right after it is made.
    virtual void Init() = 0;
    /// The application goes to the background (true) or comes back (false).
    virtual void HandlePause(bool pause) = 0;
    /// Hand over one event (null is ignored).
    virtual void Send(std::unique_ptr<EventBase> item) = 0;
    /// Events handed over and not delivered yet (on their way, or waiting to be sent again).
    virtual size_t UndeliveredCount() const { return 0; }
};

/// Drops every event: the transport until the facade's Init.
class AnalyticsServerDefaultImpl final : public IAnalyticsServer {
  public:
    void Init() override {}
    void HandlePause(bool) override {}
    void Send(std::unique_ptr<EventBase>) override {}
};

/// Tells an observer of every event as it is handed to the transport it wraps (taken false) and
/// once the transport has taken it (taken true: its Send returned, so whatever the transport keeps
/// at once is kept). Tools that check deliveries learn exactly what was handed over, and after a
/// kill which event was on its way in.
///
///   auto t = std::make_unique<ObservedTransport>(
///       std::move(http), [](const std::string& id, const std::string& type, bool taken) { ... });
class ObservedTransport final : public IAnalyticsServer {
  public:
    using Observer = std::function<void(const std::string& id, const std::string& type, bool taken)>;
    ObservedTransport(std::unique_ptr<IAnalyticsServer> inner, Observer observer)
        : _inner(std::move(inner)), _observer(std::move(observer)) {}
    void Init() override { _inner->Init(); }
    void HandlePause(bool pause) override { _inner->HandlePause(pause); }
    void Send(std::unique_ptr<EventBase> item) override {
        if (!item) return;
        std::string id = item->Id, type = item->EventType();
        if (_observer) _observer(id, type, false);
        _inner->Send(std::move(item));
        if (_observer) _observer(id, type, true);
    }
    size_t UndeliveredCount() const override { return _inner->UndeliveredCount(); }
    IAnalyticsServer& Inner() { return *_inner; }

  private:
    std::unique_ptr<IAnalyticsServer> _inner;
    Observer _observer;
};

}  // namespace vesk::analytics
