#pragma once
// The remote-config service: a hosted table of text values by key that the game and the SDK read
// for tuning. Register defaults, fetch (honouring a maximum cache age), activate what was fetched,
// then read values by key. Fetch completions run on a worker thread; every other call may come
// from any thread.
//
// Desktop wire format (HttpRemoteConfig), plain JSON over http(s), no payload cipher:
//   GET {service URL}/fetch   (the emulator's remote-config service answers plain JSON to it)
//   200 {"entries": {"key": "text", ...}}     values are strings; numbers and booleans are
//                                             taken as their JSON text
//   429 throttled: no new fetch reaches the service for "Retry-After" seconds (60 when absent)
//   any other status, a transport failure, or a body not of that shape: failure with an error.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

enum class FetchStatus { NoFetchYet, Pending, Success, Failure };
enum class FetchFailureReason { None, Error, Throttled };

class RemoteConfig {
  public:
    using Values = std::map<std::string, std::string>;
    /// Called once per fetch, on a worker thread: true when the fetch succeeded.
    using FetchCompletion = std::function<void(bool succeeded)>;

    virtual ~RemoteConfig() = default;
    virtual void SetServiceUrl(const std::string& url) = 0;
    /// Values read when nothing was activated for a key.
    virtual void SetDefaults(Values defaults) = 0;
    /// Fetch unless the last successful fetch is younger than maxCacheAgeSeconds (0: always).
    virtual void Fetch(double maxCacheAgeSeconds, FetchCompletion onComplete) = 0;
    /// Make the fetched values the active ones; false when there was nothing new to activate.
    virtual bool Activate() = 0;
    /// Active value, else default, else the empty string.
    virtual std::string GetValue(const std::string& key) const = 0;
    virtual FetchStatus LastFetchStatus() const = 0;
    virtual FetchFailureReason LastFailureReason() const = 0;
};

/// Desktop implementation over libcurl. Fetched and active values are kept in a cache file so a
/// start without network still reads the values of the last run.
class HttpRemoteConfig final : public RemoteConfig {
  public:
    using ClockFn = std::function<double()>;  ///< Unix seconds
    /// Empty cache file: keep nothing on disk. Empty clock: the system clock.
    explicit HttpRemoteConfig(std::string serviceUrl = {}, std::string cacheFile = {}, ClockFn clock = {});
    ~HttpRemoteConfig() override;

    void SetServiceUrl(const std::string& url) override;
    void SetDefaults(Values defaults) override;
    void Fetch(double maxCacheAgeSeconds, FetchCompletion onComplete) override;
    bool Activate() override;
    std::string GetValue(const std::string& key) const override;
    FetchStatus LastFetchStatus() const override;
    FetchFailureReason LastFailureReason() const override;

    /// Block until every requested fetch has completed (tests, shutdown).
    void WaitIdle();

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

RemoteConfig& RemoteConfigService();
void InstallRemoteConfig(std::unique_ptr<RemoteConfig> service);

}  // namespace platform
