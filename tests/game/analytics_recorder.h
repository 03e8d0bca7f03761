#pragma once
// The SDK's analytics facade with a recording transport in place of its own: every event the game
// reports reaches the log below, in order, as the transport received it. Installed without the
// facade's Init, so no session events and no network are involved.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/analytics/vesk_analytics.h"

namespace pinwood_test {

using RecordedEvents = std::vector<std::unique_ptr<vesk::analytics::EventBase>>;

class RecordingTransport final : public vesk::analytics::IAnalyticsServer {
  public:
    explicit RecordingTransport(std::shared_ptr<RecordedEvents> log) : log_(std::move(log)) {}
    void Init() override {}
    void HandlePause(bool) override {}
    void Send(std::unique_ptr<vesk::analytics::EventBase> item) override {
        if (item) log_->push_back(std::move(item));
    }

  private:
    std::shared_ptr<RecordedEvents> log_;
};

/// Puts a recording transport on the facade (made now when there is none); the log it fills.
inline std::shared_ptr<RecordedEvents> RecordAnalytics() {
    auto log = std::make_shared<RecordedEvents>();
    if (vesk::analytics::VeskAnalytics* facade = vesk::analytics::VeskAnalytics::Instance())
        facade->AnalyticsServer = std::make_unique<RecordingTransport>(log);
    return log;
}

/// The recorded events of one type, in order.
inline std::vector<const vesk::analytics::EventBase*> OfType(const RecordedEvents& log,
                                                             std::string_view type) {
    std::vector<const vesk::analytics::EventBase*> out;
    for (const auto& e : log)
        if (e->EventType() == type) out.push_back(e.get());
    return out;
}

/// The value of an event-data key, "<none>" when the event has no such key.
inline std::string DataOf(const vesk::analytics::EventBase& e, std::string_view key) {
    const std::string* value = e.Data(key);
    return value ? *value : "<none>";
}

}  // namespace pinwood_test
