#pragma once
// Time for the policies: what time it is and "run this after so many seconds". The retry waits
// and the breaker's open time come from here, so tests drive them with a ManualScheduler and never
// wait through real seconds.
//
//   ThreadScheduler   the steady clock and one timer thread of its own (the policies' thread)
//   ManualScheduler   time moves only at Advance, which runs the timers that fall due on the
//                     caller's thread

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace vesk::resilience {

class PolicyScheduler {
  public:
    using TimerId = uint64_t;
    virtual ~PolicyScheduler() = default;
    /// Seconds on a monotonic clock.
    virtual double Now() const = 0;
    /// Runs `work` once `seconds` have passed (never on the calling thread's stack).
    virtual TimerId After(double seconds, std::function<void()> work) = 0;
    /// A timer that has not run yet never will; false when it ran or is running.
    virtual bool Cancel(TimerId id) = 0;
};

class ThreadScheduler final : public PolicyScheduler {
  public:
    ThreadScheduler();
    /// Stops the thread; timers not run yet are dropped.
    ~ThreadScheduler() override;
    double Now() const override;
    TimerId After(double seconds, std::function<void()> work) override;
    bool Cancel(TimerId id) override;

  private:
    void Loop();
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::multimap<double, std::pair<TimerId, std::function<void()>>> _timers;
    TimerId _next = 1;
    bool _stopping = false;
    std::thread _thread;
};

class ManualScheduler final : public PolicyScheduler {
  public:
    double Now() const override;
    TimerId After(double seconds, std::function<void()> work) override;
    bool Cancel(TimerId id) override;
    /// Moves time on by `seconds`, running every timer that falls due in order of its time (each
    /// sees Now() at its own due time); timers they start run too when they fall due in the step.
    void Advance(double seconds);
    /// Timers waiting.
    size_t Pending() const;

  private:
    mutable std::mutex _mutex;
    double _now = 0;
    std::multimap<double, std::pair<TimerId, std::function<void()>>> _timers;
    TimerId _next = 1;
};

}  // namespace vesk::resilience
