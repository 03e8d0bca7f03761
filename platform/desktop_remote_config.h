#pragma once
// The desktop's remote config over libcurl. Fetched and active values are kept in a cache file so
// a start without network still reads the values of the last run. Include this only where one is
// constructed; callers use platform/remote_config.h.
//
// Wire format, plain JSON over http(s), no payload cipher:
//   GET {service URL}/fetch   (the emulator's remote-config service answers plain JSON to it)
//   200 {"entries": {"key": "text", ...}}     values are strings; numbers and booleans are
//                                             taken as their JSON text
//   429 throttled: no new fetch reaches the service for "Retry-After" seconds (60 when absent)
//   any other status, a transport failure, or a body not of that shape: failure with an error.

#include <functional>
#include <memory>
#include <string>

#include "platform/remote_config.h"

namespace platform {

class DesktopRemoteConfig final : public RemoteConfig {
  public:
    using ClockFn = std::function<double()>;  ///< Unix seconds
    /// Empty cache file: keep nothing on disk. Empty clock: the system clock.
    explicit DesktopRemoteConfig(std::string serviceUrl = {}, std::string cacheFile = {}, ClockFn clock = {});
    ~DesktopRemoteConfig() override;

    void SetServiceUrl(const std::string& url) override;
    void SetDefaults(Values defaults) override;
    void Fetch(double maxCacheAgeSeconds, FetchCompletion onComplete) override;
    bool Activate() override;
    std::string GetValue(const std::string& key) const override;
    FetchStatus LastFetchStatus() const override;
    FetchFailureReason LastFailureReason() const override;

    /// Block until every requested fetch has completed (tests, shutdown).
    void WaitIdle();

    /// The service's answer body, {"entries": {KEY: VALUE, ...}}: each value as its text (a
    /// string as it is, null as "", anything else as its JSON). False, `out` untouched, when the
    /// body is no such object.
    static bool ParseAnswer(const std::string& body, Values& out);

    static constexpr double kDefaultThrottleSeconds = 60;
    static constexpr long kTimeoutSeconds = 30;

  private:
    struct Job {
        double maxCacheAge;
        FetchCompletion onComplete;
    };
    struct State;
    void WorkerLoop();
    void RunJob(Job& job);
    void SaveLocked() const;
    void LoadCache();

    std::unique_ptr<State> s_;
};

}  // namespace platform
