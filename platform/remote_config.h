#pragma once
// The remote-config service: a hosted table of text values by key that the game and the SDK read
// for tuning. Register defaults, fetch (honouring a maximum cache age), activate what was fetched,
// then read values by key. Fetch completions run on a worker thread; every other call may come
// from any thread. The desktop implementation is DesktopRemoteConfig
// (platform/desktop_remote_config.h).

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

/// The installed remote config (a DesktopRemoteConfig unless replaced).
RemoteConfig& RemoteConfigService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallRemoteConfig(std::unique_ptr<RemoteConfig> service);

}  // namespace platform
