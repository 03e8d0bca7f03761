// The retry and circuit-breaker policies on a manual scheduler: outcome sequences in, calls let
// through and rejected out.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sdk/resilience/policy.h"

namespace {

using namespace vesk::resilience;

Failure Fail(std::string message = "down") {
    Failure f;
    f.message = std::move(message);
    return f;
}

// A call that answers at once with the next scripted outcome ('S' success, 'F' failure), or keeps
// the Done for later ('P' pending), and notes when it was made.
struct ScriptedCall {
    std::shared_ptr<ManualScheduler> clock;
    std::string script;
    size_t next = 0;
    std::vector<double> times;
    Done pending;

    Action AsAction() {
        return [this](PolicyContext&, const CancellationToken&, Done done) {
            times.push_back(clock->Now());
            const char c = next < script.size() ? script[next++] : 'F';
            if (c == 'S') return done(Outcome::Succeeded());
            if (c == 'P') {
                pending = std::move(done);
                return;
            }
            done(Outcome::Failed(Fail()));
        };
    }
};

struct BreakerCase {
    const char* name;
    // Each step: seconds to advance first, then one call. Calls let through take the script's next
    // outcome ('P': no answer yet). Expected per step: 'T' let through, 'R' rejected.
    std::vector<double> advances;
    std::string script;
    std::string expected;
    std::string log;  // 'B' break, 'H' half-open, 'C' closed, in order
};

TEST(CircuitBreakerPolicyTest, OutcomeSequences) {
    const BreakerCase cases[] = {
        {"three failures open it; rejected until the break time is up",
         {0, 0, 0, 1, 3.5, 0.5},
         "FFFS",
         "TTTRRT",
         "BHC"},
        {"a success in between resets the count", {0, 0, 0, 0, 0, 0}, "FFSFFF", "TTTTTT", "B"},
        {"a failed trial opens it again for a full break",
         {0, 0, 0, 5, 4.5, 0.5},
         "FFFFS",
         "TTTTRT",
         "BHBHC"},
        {"a success while closed logs nothing", {0, 0}, "SS", "TT", ""},
        {"a pending trial keeps every other call out", {0, 0, 0, 5, 0, 100}, "FFFP", "TTTTRR", "BH"},
    };
    for (const BreakerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<ManualScheduler>();
        std::string log;
        CircuitBreakerPolicy breaker(clock, 3, 5.0,
                                     {[&] { log += 'B'; }, [&] { log += 'C'; }, [&] { log += 'H'; }});
        ScriptedCall call{clock, c.script};
        std::string seen;
        const Action action = [&, inner = call.AsAction()](PolicyContext& ctx, const CancellationToken& t,
                                                           Done d) {
            seen += 'T';
            inner(ctx, t, std::move(d));
        };
        for (double advance : c.advances) {
            clock->Advance(advance);
            PolicyContext context;
            breaker.Execute(context, {}, action, [&](const Outcome& o) {
                if (o.kind == Outcome::Kind::Failure && o.failure.rejected) seen += 'R';
            });
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(log, c.log);
    }
}

TEST(PolicyStackTest, RetryWaitsOutAnOpenCircuitAndOnlyTheTrialReachesTheNetwork) {
    auto clock = std::make_shared<ManualScheduler>();
    std::vector<int> retryCounts;
    int rejectedRetries = 0;
    auto retry = std::make_shared<RetryPolicy>(clock, 3.0, [&](const Failure& f, int n, PolicyContext& ctx) {
        EXPECT_EQ(ctx.OperationKey, "RetryContext");
        retryCounts.push_back(n);
        rejectedRetries += f.rejected;
        // The next attempt already waits when the retry is told, so whoever is told (on whatever
        // thread the failure came) may move time on at once.
        EXPECT_EQ(clock->Pending(), 1u);
    });
    auto breaker = std::make_shared<CircuitBreakerPolicy>(clock, 3, 5.0);
    const PolicyStack stack({retry, breaker});
    ScriptedCall call{clock, "FFFFS"};
    int outcomes = 0;
    Outcome last;
    stack.Execute(PolicyContext::Make("RetryContext"), {}, call.AsAction(), [&](const Outcome& o) {
        ++outcomes;
        last = o;
    });
    clock->Advance(30);
    // Attempts at 0, 3, 6 fail and open the circuit at 6; the attempt at 9 is rejected without a
    // call; 12 is past 6 + 5, so the trial goes out (and fails: open again until 17); 15 is
    // rejected; 18 is the next trial and succeeds.
    EXPECT_EQ(call.times, (std::vector<double>{0, 3, 6, 12, 18}));
    EXPECT_EQ(rejectedRetries, 2);
    EXPECT_EQ(retryCounts, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(outcomes, 1);
    EXPECT_TRUE(last.IsSuccess());
    EXPECT_EQ(clock->Pending(), 0u);
}

TEST(PolicyStackTest, CancellationEndsARunWhereverItIs) {
    enum class At { BeforeStart, InRetryWait, DuringCall };
    for (At at : {At::BeforeStart, At::InRetryWait, At::DuringCall}) {
        SCOPED_TRACE(static_cast<int>(at));
        auto clock = std::make_shared<ManualScheduler>();
        const PolicyStack stack({std::make_shared<RetryPolicy>(clock, 3.0)});
        CancellationSource source;
        ScriptedCall call{clock, at == At::DuringCall ? "P" : "FFFF"};
        int outcomes = 0;
        Outcome::Kind kind = Outcome::Kind::Success;
        if (at == At::BeforeStart) source.Cancel();
        stack.Execute(PolicyContext::Make("RetryContext"), source.Token(), call.AsAction(),
                      [&](const Outcome& o) {
                          ++outcomes;
                          kind = o.kind;
                      });
        clock->Advance(1);  // inside the first 3 s wait
        if (at != At::BeforeStart) source.Cancel();
        if (at == At::DuringCall)
            call.pending(Outcome::Failed(Fail("CANCELLED")));  // what a cancelled RPC says
        clock->Advance(60);
        EXPECT_EQ(outcomes, 1);
        EXPECT_EQ(kind, Outcome::Kind::Cancelled);
        EXPECT_EQ(call.times.size(), at == At::BeforeStart ? 0u : 1u);
        EXPECT_EQ(clock->Pending(), 0u);
    }
}

TEST(PolicyStackTest, RetryUpToACountGivesTheLastFailure) {
    auto clock = std::make_shared<ManualScheduler>();
    const PolicyStack stack({std::make_shared<RetryPolicy>(clock, 1.0, nullptr, 2)});
    ScriptedCall call{clock, "FFFS"};
    Outcome last;
    stack.Execute(PolicyContext::Make("x"), {}, call.AsAction(), [&](const Outcome& o) { last = o; });
    clock->Advance(10);
    EXPECT_EQ(call.times.size(), 3u);
    EXPECT_EQ(last.kind, Outcome::Kind::Failure);
}

TEST(CircuitBreakerPolicyTest, ConcurrentCallersGetOneTrialAtATime) {
    auto clock = std::make_shared<ManualScheduler>();
    CircuitBreakerPolicy breaker(clock, 3, 5.0);
    const Action failing = [](PolicyContext&, const CancellationToken&, Done d) {
        d(Outcome::Failed(Fail()));
    };
    for (int i = 0; i < 3; ++i) {
        PolicyContext c;
        breaker.Execute(c, {}, failing, [](const Outcome&) {});
    }
    clock->Advance(5);
    std::atomic<int> through{0};
    std::vector<Done> held(16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            PolicyContext c;
            breaker.Execute(
                c, {},
                [&, t](PolicyContext&, const CancellationToken&, Done d) {
                    ++through;
                    held[t] = std::move(d);
                },
                [](const Outcome&) {});
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(through.load(), 1);
    EXPECT_EQ(breaker.Rejections(), 15);
    for (Done& d : held)
        if (d) d(Outcome::Succeeded());
    EXPECT_EQ(breaker.CurrentState(), CircuitBreakerPolicy::State::Closed);
}

}  // namespace
