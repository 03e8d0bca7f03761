#pragma once
// The desktop's mobile analytics: each event becomes one JSON line appended to a file (normally
// mobile_analytics.jsonl in the data directory), flushed at once so `tail -f` shows it as it
// happens:
//
//   {"time":1735000000000,"event":"level_event","parameters":[{"name":"progress","type":"int","value":3},
//    {"name":"level","type":"text","value":"12"},{"name":"duration","type":"double","value":60.0}]}
//
// "type" is "text", "int" (64-bit) or "double". A file that cannot be opened or written is
// logged once and the events are dropped; nothing is thrown. Include this only where one is
// constructed; callers use platform/mobile_analytics.h.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "platform/mobile_analytics.h"

namespace platform {

class DesktopMobileAnalytics final : public MobileAnalytics {
  public:
    using ClockFn = std::function<int64_t()>;  ///< Unix ms
    /// The file name inside the data directory.
    static constexpr const char* kFileName = "mobile_analytics.jsonl";

    /// Empty path: nothing is written (logged once at the first event). Empty clock: the system
    /// clock.
    explicit DesktopMobileAnalytics(std::string filePath, ClockFn clock = {});
    ~DesktopMobileAnalytics() override;
    DesktopMobileAnalytics(const DesktopMobileAnalytics&) = delete;
    DesktopMobileAnalytics& operator=(const DesktopMobileAnalytics&) = delete;

    void LogEvent(const std::string& name, const AnalyticsParameters& parameters) override;

    const std::string& FilePath() const { return path_; }
    /// The line LogEvent writes for an event at `unixMillis` (without the newline).
    static std::string EventLine(int64_t unixMillis, const std::string& name,
                                 const AnalyticsParameters& parameters);

  private:
    void ReportFailureOnce(const std::string& why);

    std::mutex mutex_;
    std::string path_;
    ClockFn clock_;
    std::FILE* file_ = nullptr;
    bool failureReported_ = false;
};

}  // namespace platform
