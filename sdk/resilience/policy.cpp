/*
 * Builds one nested call out of the policy layers and carries its outcome back up through chained
 * Done callbacks. The retry keeps a shared Run alive across attempts and timers, while the breaker
 * asks Acquire before a call and hands the outcome to Record after it. Run's mutex guards
 * finishing and the timer id, the breaker's mutex its state and counters. Both are released before
 * outside callbacks run, since those may come back into the same objects.
 */
#include "sdk/resilience/policy.h"

namespace vesk::resilience {

// ---- PolicyStack ----

void PolicyStack::Execute(std::shared_ptr<PolicyContext> context, const CancellationToken& token, Action call,
                          Done done) const {
    Action action = std::move(call);
    // The last layer wraps first, so the first ends up outermost: {retry, breaker} gives
    // retry(breaker(call)). Without layers the call runs bare.
    for (auto it = _layers.rbegin(); it != _layers.rend(); ++it) {
        action = [layer = *it, inner = std::move(action)](PolicyContext& c, const CancellationToken& t,
                                                          Done d) {
            layer->Execute(c, t, inner, std::move(d));
        };
    }
    PolicyContext& c = *context;
    // Layers get the context only by reference, and RetryPolicy keeps a raw pointer to it across
    // waits; the copy captured here is what keeps it alive.
    action(c, token, [context, done = std::move(done)](const Outcome& o) { done(o); });
}

// ---- RetryPolicy ----

struct RetryPolicy::Run {
    std::shared_ptr<PolicyScheduler> scheduler;
    double wait = 0;
    OnRetry onRetry;
    int maxRetries = kForever;
    PolicyContext* context = nullptr;  // alive until done has run
    CancellationToken token;
    Action inner;
    Done done;

    std::mutex mutex;
    bool finished = false;
    int retries = 0;
    PolicyScheduler::TimerId timer = 0;
    CancellationRegistration registration;

    void Finish(const Outcome& o) {
        {
            // An attempt's outcome and a cancellation can arrive on two threads at once; whoever
            // sets the flag first reports, the other returns.
            std::lock_guard lock(mutex);
            if (finished) return;
            finished = true;
        }
        // Also drops the Run that the registered callback holds. Run holds the token and so the
        // cancellation state, and an entry left there would keep both alive.
        registration.Reset();
        Done d = std::move(done);
        d(o);
    }
};

void RetryPolicy::Execute(PolicyContext& context, const CancellationToken& token, const Action& inner,
                          Done done) {
    auto run = std::make_shared<Run>();
    run->scheduler = _scheduler;
    run->wait = _wait;
    run->onRetry = _onRetry;
    run->maxRetries = _maxRetries;
    run->context = &context;
    run->token = token;
    // Copied because `inner` sits in a closure that is gone once PolicyStack::Execute returns,
    // while later attempts still need it.
    run->inner = inner;
    run->done = std::move(done);
    Attempt(run);
}

void RetryPolicy::Attempt(const std::shared_ptr<Run>& run) {
    if (run->token.IsCancelled()) return run->Finish(Outcome::Cancelled());
    run->inner(*run->context, run->token, [run](const Outcome& o) {
        if (o.kind != Outcome::Kind::Failure) return run->Finish(o);
        if (run->token.IsCancelled()) return run->Finish(Outcome::Cancelled());
        // With maxRetries 2, the first two failures are retried and the third is reported: three
        // attempts in all.
        if (run->maxRetries != kForever && run->retries >= run->maxRetries) return run->Finish(o);
        int retry = 0;
        {
            std::lock_guard lock(run->mutex);
            if (run->finished) return;
            retry = ++run->retries;
        }
        const PolicyScheduler::TimerId timer = run->scheduler->After(run->wait, [run] {
            {
                std::lock_guard lock(run->mutex);
                if (run->finished) return;
            }
            Attempt(run);
        });
        {
            std::lock_guard lock(run->mutex);
            run->timer = timer;
        }
        // Told once the wait is set: whoever acts on the retry (a test moving time on, say) finds
        // the next attempt already waiting. The failure may come on another thread than theirs.
        if (run->onRetry) run->onRetry(o.failure, retry, *run->context);
        // A cancellation during the wait ends the run now, without another attempt. Registered
        // after the timer so that a token cancelled in between still stops it.
        CancellationRegistration r = run->token.Register([run] {
            PolicyScheduler::TimerId t = 0;
            {
                std::lock_guard lock(run->mutex);
                t = run->timer;
            }
            run->scheduler->Cancel(t);
            run->Finish(Outcome::Cancelled());
        });
        std::lock_guard lock(run->mutex);
        // A token cancelled before Register ran the callback inside it, so the run may be finished
        // already and `r` is just dropped. Otherwise the assignment removes the previous wait's
        // entry. An entry stays registered after its wait, so a cancellation during a later
        // attempt ends the run too.
        if (!run->finished) run->registration = std::move(r);
    });
}

// ---- CircuitBreakerPolicy ----

CircuitBreakerPolicy::Permit CircuitBreakerPolicy::Acquire() {
    bool halfOpened = false;
    Permit permit = Permit::Reject;
    {
        std::lock_guard lock(_mutex);
        // No timer ends the break; the first call after it does. With a 5 s break opened at 10, a
        // call at 14 is rejected and one at 15 finds the circuit half-open.
        if (_state == State::Open && _scheduler->Now() >= _openedAt + _breakSeconds) {
            _state = State::HalfOpen;
            _trialInFlight = false;
            halfOpened = true;
        }
        if (_state == State::Closed) {
            permit = Permit::Pass;
        } else if (_state == State::HalfOpen && !_trialInFlight) {
            _trialInFlight = true;
            permit = Permit::Trial;
        }
        if (permit == Permit::Reject)
            ++_rejections;
        else
            ++_calls;
    }
    // Called without the lock, so that a callback can read CurrentState or the counters; the mutex
    // is not recursive.
    if (halfOpened && _callbacks.onHalfOpen) _callbacks.onHalfOpen();
    return permit;
}

void CircuitBreakerPolicy::Record(const Outcome& outcome, bool trial) {
    bool opened = false, closed = false;
    {
        std::lock_guard lock(_mutex);
        if (outcome.kind == Outcome::Kind::Cancelled) {
            // Says nothing about the far end; a cancelled trial leaves the next call to decide.
            if (trial) _trialInFlight = false;
            return;
        }
        if (outcome.IsSuccess()) {
            _failuresInRow = 0;
            if (_state != State::Closed) {
                _state = State::Closed;
                _trialInFlight = false;
                closed = true;
            }
        } else if (trial) {
            // One failed trial is enough, whatever the threshold, and the break starts over at its
            // full length.
            _state = State::Open;
            _openedAt = _scheduler->Now();
            _trialInFlight = false;
            opened = true;
        } else if (_state == State::Closed && ++_failuresInRow >= _threshold) {
            // Failures count only while the circuit is closed, so late ones from calls let through
            // earlier do not prolong the break. With threshold 3, two failures, a success and two
            // more failures leave it closed; a third in a row opens it.
            _state = State::Open;
            _openedAt = _scheduler->Now();
            _failuresInRow = 0;
            opened = true;
        }
    }
    if (opened && _callbacks.onBreak) _callbacks.onBreak();
    if (closed && _callbacks.onReset) _callbacks.onReset();
}

void CircuitBreakerPolicy::Execute(PolicyContext& context, const CancellationToken& token,
                                   const Action& inner, Done done) {
    const Permit permit = Acquire();
    if (permit == Permit::Reject) {
        Failure f;
        f.message = "The circuit is now open and is not allowing calls.";
        f.rejected = true;
        return done(Outcome::Failed(std::move(f)));
    }
    const bool trial = permit == Permit::Trial;
    inner(context, token, [this, trial, done = std::move(done)](const Outcome& o) {
        Record(o, trial);
        done(o);
    });
}

CircuitBreakerPolicy::State CircuitBreakerPolicy::CurrentState() const {
    std::lock_guard lock(_mutex);
    // Only a view: the stored state stays Open until Acquire changes it, so asking neither takes
    // the trial nor fires onHalfOpen.
    if (_state == State::Open && _scheduler->Now() >= _openedAt + _breakSeconds) return State::HalfOpen;
    return _state;
}

int CircuitBreakerPolicy::Calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
}

int CircuitBreakerPolicy::Rejections() const {
    std::lock_guard lock(_mutex);
    return _rejections;
}

}  // namespace vesk::resilience
