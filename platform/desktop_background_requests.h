#pragma once
// The desktop's background requests: each body is POSTed as text/plain over libcurl, in order,
// from one worker thread. Include this only where one is constructed; callers use
// platform/background_requests.h.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/background_requests.h"

namespace platform {

class DesktopBackgroundRequests final : public BackgroundRequests {
  public:
    DesktopBackgroundRequests();
    /// Finishes the request in flight; requests still queued are dropped with a warning line.
    ~DesktopBackgroundRequests() override;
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

}  // namespace platform
