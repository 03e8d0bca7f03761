/*
 * Exercises coroutine routines and work posted to the main thread, with a manual clock so that
 * time passes only when a test steps frames. The fixture builds a runtime and then one host
 * object. Each test starts routines on a behaviour, steps frames, and compares counters or logs
 * that the coroutines write through references. The last test builds its own runtime and checks
 * that posts from several threads wait for the next frame.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/log.h"
#include "engine/routine.h"
#include "engine/runtime.h"

using namespace engine;

namespace {

struct Host : Behaviour {};

class RoutineTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so the runtime exists before host's object is
    // created.
    Runtime rt{std::make_unique<ManualClock>()};
    Host* host = GameObject::Create("Host")->AddComponent<Host>();
};

// The coroutine keeps a reference, so the int must outlive the routine. The loop has no exit, so
// the routine ends only when it is stopped; until then n is 1 plus the frames stepped.
Routine CountFrames(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

Routine Waits(std::vector<std::string>& log) {
    log.push_back("begin");
    co_await WaitSeconds(1.0f);
    log.push_back("scaled");
    co_await WaitRealSeconds(1.0f);
    log.push_back("real");
}

TEST_F(RoutineTest, RunsAtOnceThenOncePerFrame) {
    int n = 0;
    RoutineHandle h = host->StartRoutine(CountFrames(n));
    EXPECT_EQ(n, 1) << "runs until its first wait when started";
    rt.StepFrames(3);
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(rt.Routines().IsRunning(h));
    host->StopRoutine(h);
    rt.StepFrames(3);
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(rt.Routines().IsRunning(h));
}

TEST_F(RoutineTest, ScaledWaitStallsAtTimeScaleZeroRealWaitGoesOn) {
    std::vector<std::string> log;
    host->StartRoutine(Waits(log));
    // The routine has already run up to its first wait, so "begin" is logged before time stops.
    Time::SetTimeScale(0);
    rt.StepFrames(600);  // ten real seconds
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    Time::SetTimeScale(1);
    // 59 frames give 59/60 s of scaled time, just short of the wait.
    rt.StepFrames(59);
    EXPECT_EQ(log.size(), 1u);
    rt.StepFrame();
    EXPECT_EQ(log.back(), "scaled") << "1 s at 60 fps is the 60th frame";

    // The real wait began in the frame that logged "scaled", so 60 frames at scale zero are enough
    // to end it.
    Time::SetTimeScale(0);
    rt.StepFrames(60);
    EXPECT_EQ(log.back(), "real");
}

TEST_F(RoutineTest, StoppedWithItsOwner) {
    int destroyedCount = 0, deactivatedCount = 0;
    Host* other = GameObject::Create("Other")->AddComponent<Host>();
    other->StartRoutine(CountFrames(destroyedCount));
    host->StartRoutine(CountFrames(deactivatedCount));
    Destroy(other->gameObject());
    host->gameObject()->SetActive(false);
    // Each counter must stay at the 1 it got when started, so neither routine may resume even in
    // the first frame after the stop.
    rt.StepFrames(5);
    EXPECT_EQ(destroyedCount, 1);
    EXPECT_EQ(deactivatedCount, 1);
    EXPECT_EQ(rt.Routines().Count(), 0u);

    // Disabling only the behaviour does not stop its routines.
    host->gameObject()->SetActive(true);
    // One run at the start plus two frames makes 3, although the behaviour is disabled.
    int disabledCount = 0;
    host->StartRoutine(CountFrames(disabledCount));
    host->SetEnabled(false);
    rt.StepFrames(2);
    EXPECT_EQ(disabledCount, 3);

    // An inactive object can't start one.
    LogCapture capture;
    host->gameObject()->SetActive(false);
    EXPECT_FALSE(host->StartRoutine(CountFrames(disabledCount)));
    EXPECT_TRUE(capture.Contains(LogChannel::Error, "inactive"));
}

Routine Inner(std::vector<int>& trace) {
    trace.push_back(2);
    co_await NextFrame();
    trace.push_back(3);
}

Routine Outer(std::vector<int>& trace, bool& flag) {
    trace.push_back(1);
    // The child runs at once up to its own wait, which is why starting the parent already traces
    // 1, 2. When the child ends, 3 and 4 arrive in the same frame.
    co_await Inner(trace);
    trace.push_back(4);
    co_await WaitUntil([&] { return flag; });
    trace.push_back(5);
}

TEST_F(RoutineTest, NestedRoutinesAndPredicates) {
    std::vector<int> trace;
    bool flag = false;
    host->StartRoutine(Outer(trace, flag));
    EXPECT_EQ(trace, (std::vector<int>{1, 2}));
    rt.StepFrame();
    EXPECT_EQ(trace, (std::vector<int>{1, 2, 3, 4})) << "the parent resumes as soon as the child ends";
    rt.StepFrames(10);
    EXPECT_EQ(trace.size(), 4u);
    flag = true;
    rt.StepFrame();
    EXPECT_EQ(trace.back(), 5);
    EXPECT_EQ(rt.Routines().Count(), 0u);
}

Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    LogCapture capture;
    int n = 0;
    host->StartRoutine(Throws());
    host->StartRoutine(CountFrames(n));
    rt.StepFrames(2);
    EXPECT_TRUE(capture.Contains(LogChannel::Exception, "boom"));
    // 1 at the start plus two frames: the throw in the first of them did not disturb this routine.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rt.Routines().Count(), 1u);
}

TEST(MainThreadTest, WorkFromOtherThreadsRunsAtTheNextFrame) {
    Runtime rt(std::make_unique<ManualClock>());
    std::atomic<int> posted{0};
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                MainThread::Post([&ran] { ++ran; });  // ran is only touched on the main thread
                ++posted;
            }
        });
    // Joining first means all 4 x 250 posts are queued before the frame that must run them.
    for (auto& th : threads) th.join();
    EXPECT_EQ(ran, 0) << "nothing runs until a frame";
    rt.StepFrame();
    EXPECT_EQ(ran, 1000);
    EXPECT_EQ(posted.load(), 1000);
}

}  // namespace
