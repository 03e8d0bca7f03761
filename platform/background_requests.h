#pragma once
// Fire-and-forget requests: hand over (url, data) and go on; nobody hears how it went. The
// desktop implementation POSTs each body as text/plain from one worker thread, in order.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace platform {

class BackgroundRequests {
  public:
    virtual ~BackgroundRequests() = default;
    /// Queue a POST of `data` to `url`; returns at once.
    virtual void Start(const std::string& url, const std::string& data) = 0;
};

class CurlBackgroundRequests final : public BackgroundRequests {
  public:
    CurlBackgroundRequests();
    /// Finishes the request in flight; requests still queued are dropped with a warning line.
    ~CurlBackgroundRequests() override;
    void Start(const std::string& url, const std::string& data) override;
    /// Block until the queue is empty and nothing is in flight (tests).
    void WaitIdle();

    static constexpr long kTimeoutSeconds = 60;

  private:
    void WorkerLoop();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<std::string, std::string>> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};

BackgroundRequests& Background();
void InstallBackground(std::unique_ptr<BackgroundRequests> background);

}  // namespace platform
