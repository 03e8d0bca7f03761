#pragma once
// Mobile analytics: the device's own analytics service, which hears an event name with a list of
// typed parameters (text, 64-bit integer or double) and reports nothing back. The SDK's analytics
// adapter is its one caller. The desktop implementation is DesktopMobileAnalytics
// (platform/desktop_mobile_analytics.h), which writes each event as a JSON line.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

/// One parameter of a mobile analytics event; its kind travels with it.
struct AnalyticsParameter {
    using Value = std::variant<std::string, int64_t, double>;

    std::string name;
    Value value;

    AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v ? v : "")) {}
    AnalyticsParameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
    AnalyticsParameter(std::string n, int32_t v) : name(std::move(n)), value(int64_t{v}) {}
    AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}

    bool operator==(const AnalyticsParameter&) const = default;
};

using AnalyticsParameters = std::vector<AnalyticsParameter>;

class MobileAnalytics {
  public:
    virtual ~MobileAnalytics() = default;
    /// Log one event. Never throws; a failure stays inside the service.
    virtual void LogEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;
};

/// The installed mobile analytics (a DesktopMobileAnalytics unless replaced).
MobileAnalytics& MobileAnalyticsService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallMobileAnalytics(std::unique_ptr<MobileAnalytics> service);

}  // namespace platform
