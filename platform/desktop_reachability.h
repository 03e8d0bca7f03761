#pragma once
// The desktop's reachability: reachable when a TCP connection to the probe target (the SDK points
// it at its analytics service) can be opened. Probes run on a worker thread at most once a second;
// IsReachable() answers from the last probe and so never blocks the frame, except the very first
// call, which waits briefly for the first answer. Include this only where one is constructed;
// callers use platform/reachability.h.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/reachability.h"

namespace platform {

class DesktopReachability final : public Reachability {
  public:
    using ClockFn = std::function<double()>;  ///< seconds, monotonic
    /// `clock` decides when a result is stale (the system's steady clock when empty).
    explicit DesktopReachability(ClockFn clock = {});
    ~DesktopReachability() override;

    bool IsReachable() override;
    bool ViaLocalNetwork() override { return IsReachable(); }
    bool ViaCarrier() override { return false; }
    void SetForcedOffline(bool offline) override;
    void SetProbeTarget(const std::string& url) override;

    /// Block until no probe is running (tests).
    void WaitForProbe();

    static constexpr double kMinProbeInterval = 1.0;  ///< seconds between probes
    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kFirstAnswerWaitMs = 250;

    /// One blocking probe: does host:port accept a TCP connection within the time-out?
    static bool CanConnect(const std::string& host, int port, int timeoutMs);

  private:
    void WorkerLoop();

    ClockFn clock_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string targetUrl_;  // the last target asked for, as given: a repeat costs a compare
    std::string host_;
    int port_ = 0;
    bool targetValid_ = false;
    bool forcedOffline_ = false;
    bool hasResult_ = false;
    bool result_ = false;
    bool probeWanted_ = false;
    bool probing_ = false;
    bool stop_ = false;
    unsigned generation_ = 0;  // bumped when the target changes; stale answers are dropped
    double lastProbeStart_ = 0;
    std::thread worker_;
};

}  // namespace platform
