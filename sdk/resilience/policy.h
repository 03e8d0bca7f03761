#pragma once
// Policies around an asynchronous call, stacked outermost first: a retry that waits between
// attempts, a circuit breaker shared by many calls, then the call itself. Each layer gets the
// policy context, the cancellation token and the layer below it, and reports exactly one Outcome
// through its Done. Semantics as the well-known resilience libraries give them:
//
//   RetryPolicy            retries every failure (forever, or up to a count), waiting before each
//                          new attempt; a cancelled token ends it at once, waiting or not.
//   CircuitBreakerPolicy   closed: calls go through, failures in a row are counted, a success
//                          resets the count; at the threshold it opens for the break time and
//                          rejects every call at once (a failure with Rejected set, which a retry
//                          above it waits out like any other); then the next call goes through as
//                          the one half-open trial (others are still rejected) and its outcome
//                          closes the circuit or opens it again. Safe to share between threads.
//
//   auto breaker = std::make_shared<CircuitBreakerPolicy>(scheduler, 3, 5.0);
//   PolicyStack stack({std::make_shared<RetryPolicy>(scheduler, 3.0), breaker});
//   stack.Execute(PolicyContext::Make("RetryContext"), token,
//                 [](PolicyContext&, const CancellationToken&, Done done) { /* call; done(...) */ },
//                 [](const Outcome& o) { /* success or cancelled */ });
//
// Layers and Done callbacks run on whatever thread completes the step below them: the call's,
// the scheduler's, or the one cancelling the token.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/resilience/cancellation.h"
#include "sdk/resilience/scheduler.h"

namespace vesk::resilience {

/// What went wrong in an attempt.
struct Failure {
    std::string message;
    /// A status from the remote end (the RPC's code name and detail), when the error carried one.
    struct Status {
        int code = 0;
        std::string codeName;
        std::string detail;
    };
    std::optional<Status> status;
    /// Rejected by an open circuit, without a call.
    bool rejected = false;
};

struct Outcome {
    enum class Kind { Success, Failure, Cancelled };
    Kind kind = Kind::Success;
    Failure failure;  ///< for Kind::Failure

    static Outcome Succeeded() { return {}; }
    static Outcome Failed(Failure f) { return {Kind::Failure, std::move(f)}; }
    static Outcome Cancelled() { return {Kind::Cancelled, {}}; }
    bool IsSuccess() const { return kind == Kind::Success; }
};

/// Named bag of values that travels with one execution through every layer.
class PolicyContext {
  public:
    static std::shared_ptr<PolicyContext> Make(std::string operationKey) {
        auto c = std::make_shared<PolicyContext>();
        c->OperationKey = std::move(operationKey);
        return c;
    }
    std::string OperationKey;
    /// Set before Execute; read by layers and the call (any thread, so no writes during it).
    std::map<std::string, std::any> Items;
};

using Done = std::function<void(const Outcome&)>;
/// One step of the stack: the call, or a layer with everything below it.
using Action = std::function<void(PolicyContext&, const CancellationToken&, Done)>;

class Policy {
  public:
    virtual ~Policy() = default;
    /// Runs `inner` under this policy and reports one outcome through `done`.
    virtual void Execute(PolicyContext& context, const CancellationToken& token, const Action& inner,
                         Done done) = 0;
};

class PolicyStack {
  public:
    /// Outermost first.
    explicit PolicyStack(std::vector<std::shared_ptr<Policy>> layers) : _layers(std::move(layers)) {}
    /// Runs `call` inside every layer. The context is kept alive until `done` has run.
    void Execute(std::shared_ptr<PolicyContext> context, const CancellationToken& token, Action call,
                 Done done) const;

  private:
    std::vector<std::shared_ptr<Policy>> _layers;
};

class RetryPolicy final : public Policy {
  public:
    /// Told before each wait: the failure, the retry's number (1, 2, ...) and the context.
    using OnRetry = std::function<void(const Failure&, int retryCount, PolicyContext&)>;
    static constexpr int kForever = -1;
    RetryPolicy(std::shared_ptr<PolicyScheduler> scheduler, double waitSeconds, OnRetry onRetry = {},
                int maxRetries = kForever)
        : _scheduler(std::move(scheduler)),
          _wait(waitSeconds),
          _onRetry(std::move(onRetry)),
          _maxRetries(maxRetries) {}
    void Execute(PolicyContext& context, const CancellationToken& token, const Action& inner,
                 Done done) override;

  private:
    struct Run;
    static void Attempt(const std::shared_ptr<Run>& run);
    std::shared_ptr<PolicyScheduler> _scheduler;
    double _wait;
    OnRetry _onRetry;
    int _maxRetries;
};

class CircuitBreakerPolicy final : public Policy {
  public:
    enum class State { Closed, Open, HalfOpen };
    struct Callbacks {
        std::function<void()> onBreak;     ///< the circuit opened
        std::function<void()> onReset;     ///< it closed again
        std::function<void()> onHalfOpen;  ///< the trial call is let through
    };
    CircuitBreakerPolicy(std::shared_ptr<PolicyScheduler> scheduler, int failureThreshold,
                         double breakSeconds, Callbacks callbacks = {})
        : _scheduler(std::move(scheduler)),
          _threshold(failureThreshold),
          _breakSeconds(breakSeconds),
          _callbacks(std::move(callbacks)) {}
    void Execute(PolicyContext& context, const CancellationToken& token, const Action& inner,
                 Done done) override;

    /// The state as a caller would find it now (an open circuit whose time is up reads HalfOpen).
    State CurrentState() const;
    /// Calls let through to the layer below, rejections so far.
    int Calls() const;
    int Rejections() const;

  private:
    enum class Permit { Pass, Trial, Reject };
    Permit Acquire();
    void Record(const Outcome& outcome, bool trial);
    std::shared_ptr<PolicyScheduler> _scheduler;
    const int _threshold;
    const double _breakSeconds;
    const Callbacks _callbacks;
    mutable std::mutex _mutex;
    State _state = State::Closed;
    int _failuresInRow = 0;
    double _openedAt = 0;
    bool _trialInFlight = false;
    int _calls = 0, _rejections = 0;
};

}  // namespace vesk::resilience
