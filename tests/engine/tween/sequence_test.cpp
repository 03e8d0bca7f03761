// Sequences on a hand-stepped scheduler: layout, callbacks, loops, completion, ownership.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

// Tests count in these frames: 6 of them make 0.1 s, so a 0.1 s tween is halfway on frame 3.
constexpr float kFrame = 1.0f / 60.0f;

class SequenceTest : public ::testing::Test {
  protected:
    Tweens tweens;
    // Number of updates so far. Step raises it before calling Update, so a callback that records
    // it sees the frame it runs in, counted from 1.
    int frame = 0;

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            tweens.Update(kFrame, kFrame);
        }
    }
    // Takes an absolute frame, not a count. A frame already passed gives a negative count, and the
    // loop in Step then does nothing.
    void StepTo(int lastFrame) { Step(lastFrame - frame); }
    // The getter and setter hold v by reference, so the variable must outlive the tween. Linear
    // easing keeps the expected values simple fractions of the elapsed time.
    Tween ToValue(float& v, float end, float duration) {
        return tweens.To([&v] { return v; }, [&v](float x) { v = x; }, end, duration).SetEase(Ease::Linear);
    }
};

// Where each step lands, read from the frame its OnStart fires in (a step at time 0 starts on
// the first frame; one at t on frame 60 t).
TEST_F(SequenceTest, Layout) {
    struct Case {
        const char* name;
        // The sequence is passed by value, yet the caller reads the resulting duration from its
        // own seq, so the copy must act on the same sequence.
        std::function<void(Sequence, const std::function<Tween(const char*, float)>&)> build;
        std::map<std::string, float> starts;
        float duration;
    };
    const Case cases[] = {
        {"Append adds at the end",
         [](Sequence s, auto& step) { s.Append(step("a", 0.1f)).Append(step("b", 0.1f)); },
         {{"a", 0.0f}, {"b", 0.1f}},
         0.2f},
        {"Join starts with the last step",
         [](Sequence s, auto& step) {
             // c shares b's start at 0.1 and ends at 0.2. b runs on to 0.3, so the longer of the
             // two sets the duration.
             s.Append(step("a", 0.1f)).Append(step("b", 0.2f)).Join(step("c", 0.1f));
         },
         {{"a", 0.0f}, {"b", 0.1f}, {"c", 0.1f}},
         0.3f},
        {"Join after an interval starts with the interval",
         [](Sequence s, auto& step) { s.Append(step("a", 0.1f)).AppendInterval(0.2f).Join(step("b", 0.1f)); },
         {{"a", 0.0f}, {"b", 0.1f}},
         0.3f},
        {"Insert overlaps and may extend",
         [](Sequence s, auto& step) {
             // b covers 0.05 to 0.15, beginning while a still runs. c starts at 0.3, after a gap,
             // and moves the end to 0.4.
             s.Append(step("a", 0.1f)).Insert(0.05f, step("b", 0.1f)).Insert(0.3f, step("c", 0.1f));
         },
         {{"a", 0.0f}, {"b", 0.05f}, {"c", 0.3f}},
         0.4f},
        {"Prepend pushes the rest later",
         [](Sequence s, auto& step) { s.Append(step("a", 0.1f)).Prepend(step("b", 0.2f)); },
         {{"a", 0.2f}, {"b", 0.0f}},
         0.3f},
        {"PrependInterval pushes the rest later",
         [](Sequence s, auto& step) { s.Append(step("a", 0.1f)).PrependInterval(0.1f); },
         {{"a", 0.1f}},
         0.2f},
        {"a nested tween keeps its delay and loops in its slot",
         [](Sequence s, auto& step) {
             // The delay is part of a's slot: 0.05 + 0.1 puts b at 0.15. Two loops of 0.05 put c
             // at 0.25, and its 0.1 ends the sequence at 0.35.
             s.Append(step("a", 0.1f).SetDelay(0.05f))
                 .Append(step("b", 0.05f).SetLoops(2))
                 .Append(step("c", 0.1f));
         },
         {{"a", 0.05f}, {"b", 0.15f}, {"c", 0.25f}},
         0.35f},
    };
    for (const Case& c : cases) {
        Tweens local;
        // Sized up front because the tweens keep references to the elements, and growing the
        // vector would invalidate them. A case can therefore have at most eight steps.
        std::vector<float> values(8, 0.0f);
        std::map<std::string, int> started;
        int now = 0;
        auto step = [&](const char* name, float duration) {
            // The map's size picks the next free slot, and the entry added below advances it. Step
            // names within one case must differ, or two later steps would share a value.
            float& v = values[started.size()];
            // Stays -1 if OnStart never fires, which matches no expected frame.
            started[name] = -1;
            return local.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, duration)
                .OnStart([&started, &now, name] { started[name] = now; });
        };
        Sequence seq = local.CreateSequence();
        c.build(seq, step);
        EXPECT_NEAR(seq.Duration(), c.duration, 1e-6f) << c.name;
        // The loop counter is the variable OnStart reads by reference, so it has to be this one.
        // Thirty frames are 0.5 s, past the longest case of 0.4 s.
        for (now = 1; now <= 30; ++now) local.Update(kFrame, kFrame);
        for (const auto& [name, at] : c.starts) {
            // There is no frame 0, so a step at time 0 is expected on frame 1. The others are
            // rounded because 0.05f * 60 need not be exactly 3.
            const int expected = at == 0 ? 1 : static_cast<int>(std::lround(at * 60));
            EXPECT_EQ(started[name], expected) << c.name << ": " << name;
        }
    }
}

TEST_F(SequenceTest, AppendJoinIntervalCallback) {
    float x = 0, y = 0;
    std::vector<int> calls, early, first;
    int done = 0;
    // Timeline: x and y over 0 to 0.1, the interval to 0.2, the callback at 0.2 (frame 12), then x
    // from 1 to 3 until 0.3 (frame 18). The prepended callback takes no time, so the one inserted
    // at 0.05 still fires on frame 3.
    Sequence seq = tweens.CreateSequence()
                       .Append(ToValue(x, 1.0f, 0.1f))
                       .Join(ToValue(y, 1.0f, 0.1f))
                       .AppendInterval(0.1f)
                       .AppendCallback([&] { calls.push_back(frame); })
                       .Append(ToValue(x, 3.0f, 0.1f))  // from wherever x is when it starts
                       .InsertCallback(0.05f, [&] { early.push_back(frame); })
                       .PrependCallback([&] { first.push_back(frame); })
                       .OnComplete([&] { ++done; });
    EXPECT_NEAR(seq.Duration(), 0.3f, 1e-6f);
    StepTo(3);
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_NEAR(y, 0.5f, 1e-5f);
    StepTo(6);
    // Compared exactly: a finished tween must land on its end value, not merely close to it.
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    StepTo(11);
    EXPECT_TRUE(calls.empty());
    StepTo(15);
    // Frame 15 is 0.25 s, halfway through the last tween. The value 2 shows that it started from
    // 1; a start captured at build time would have been 0.
    EXPECT_NEAR(x, 2.0f, 1e-4f);
    StepTo(17);
    EXPECT_EQ(done, 0);
    StepTo(18);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(seq.IsActive());
    // Runs on past the end, so that a callback firing a second time would show up in the lists
    // below.
    StepTo(30);
    EXPECT_EQ(calls, std::vector<int>{12});
    EXPECT_EQ(early, std::vector<int>{3});
    EXPECT_EQ(first, std::vector<int>{1});
}

TEST_F(SequenceTest, PingPongLoop) {
    float x = 0;
    std::vector<int> calls;
    int steps = 0, done = 0;
    Sequence seq = tweens.CreateSequence()
                       .Append(ToValue(x, 1.0f, 0.1f))
                       .Append(ToValue(x, 2.0f, 0.1f))
                       .InsertCallback(0.15f, [&] { calls.push_back(frame); })
                       .SetLoops(2, LoopType::Yoyo)
                       .OnStepComplete([&] { ++steps; })
                       .OnComplete([&] { ++done; });
    // One pass lasts 12 frames, so frames 13 to 24 run backwards. Frame 15 is 0.25 s, which folds
    // back to 0.15 on the timeline, halfway through the second tween: 1.5.
    const std::pair<int, float> expected[] = {{3, 0.5f},  {6, 1.0f},  {12, 2.0f}, {15, 1.5f},
                                              {18, 1.0f}, {21, 0.5f}, {24, 0.0f}};
    for (const auto& [at, value] : expected) {
        StepTo(at);
        EXPECT_NEAR(x, value, 1e-4f) << "frame " << at;
    }
    EXPECT_EQ(calls, (std::vector<int>{9, 15})) << "passed on the way out and on the way back";
    // Each direction counts as one step, while OnComplete waits for both.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, RestartLoopsGoBackToTheStart) {
    float x = 0;
    int atStart = 0, halfway = 0, steps = 0;
    tweens.CreateSequence()
        .Append(ToValue(x, 1.0f, 0.1f))
        .Append(ToValue(x, 2.0f, 0.1f))
        .PrependCallback([&] { ++atStart; })
        .InsertCallback(0.1f, [&] { ++halfway; })
        .SetLoops(3)
        .OnStepComplete([&] { ++steps; });
    StepTo(11);
    // Frame 11 is five frames into the second tween, which goes from 1 to 2 in six.
    EXPECT_NEAR(x, 1.0f + 5.0f / 6.0f, 1e-4f);
    StepTo(13);
    EXPECT_NEAR(x, 1.0f / 6.0f, 1e-4f) << "the second loop replays from the first step's start";
    // Three passes of 12 frames.
    StepTo(36);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(atStart, 3);
    EXPECT_EQ(halfway, 3) << "a restart jumps back; it does not play backwards through the callbacks";
    EXPECT_EQ(steps, 3);
}

TEST_F(SequenceTest, LoopsForever) {
    float x = 0;
    int steps = 0;
    Sequence seq = tweens.CreateSequence()
                       .Append(ToValue(x, 1.0f, 0.1f))
                       .Append(ToValue(x, 0.0f, 0.1f))
                       .SetLoops(-1)
                       .OnStepComplete([&] { ++steps; });
    Step(600);
    EXPECT_TRUE(seq.IsPlaying());
    // 600 frames at 12 a pass. The exact count means that rounding built up over ten seconds may
    // not lose or add a pass.
    EXPECT_EQ(steps, 50);
    StepTo(603);
    EXPECT_NEAR(x, 0.5f, 1e-4f);
}

TEST_F(SequenceTest, EaseRemapsTheWholeTimeline) {
    float x = 0;
    tweens.CreateSequence().Append(ToValue(x, 1.0f, 0.2f)).SetEase(Ease::InQuad);
    Step(6);
    // Frame 6 is half of 0.2 s, and InQuad turns 0.5 into 0.25. The tween itself is linear, so
    // without the sequence's ease x would be 0.5.
    EXPECT_NEAR(x, 0.25f, 1e-5f);
}

TEST_F(SequenceTest, CompleteAndKill) {
    struct Case {
        const char* name;
        std::function<void(const Sequence&)> act;
        // Expected end state: the two values, then how often the sequence's inner callback, y's
        // OnComplete and the sequence's own OnComplete ran.
        float x, y;
        int inner, childDone, done;
    };
    // Every way of finishing brings both values to 1 and completes the sequence once, but only
    // Complete(true) also fires the callbacks inside it. A plain Kill leaves x where it was.
    const Case cases[] = {
        {"Complete()", [](const Sequence& s) { s.Complete(); }, 1.0f, 1.0f, 0, 0, 1},
        {"Complete(true)", [](const Sequence& s) { s.Complete(true); }, 1.0f, 1.0f, 1, 1, 1},
        {"Kill(true)", [](const Sequence& s) { s.Kill(true); }, 1.0f, 1.0f, 0, 0, 1},
        {"Kill()", [](const Sequence& s) { s.Kill(); }, 0.5f, 0.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Tweens local;
        float x = 0, y = 0;
        int inner = 0, childDone = 0, done = 0;
        auto to = [&local](float& v) {
            return local.To([&v] { return v; }, [&v](float t) { v = t; }, 1.0f, 0.1f).SetEase(Ease::Linear);
        };
        Sequence seq = local.CreateSequence()
                           .Append(to(x))
                           .AppendCallback([&] { ++inner; })
                           .Append(to(y).OnComplete([&] { ++childDone; }))
                           .OnComplete([&] { ++done; });
        // Three frames leave x at 0.5 and y not yet started, so acting here shows what happens to
        // a running step and to a later one.
        for (int i = 0; i < 3; ++i) local.Update(kFrame, kFrame);
        c.act(seq);
        // Long enough to play out the remaining 9 frames, so a sequence that survived the action
        // would change the values or counts.
        for (int i = 0; i < 20; ++i) local.Update(kFrame, kFrame);
        EXPECT_NEAR(x, c.x, 1e-5f) << c.name;
        EXPECT_NEAR(y, c.y, 1e-5f) << c.name;
        EXPECT_EQ(inner, c.inner) << c.name;
        EXPECT_EQ(childDone, c.childDone) << c.name;
        EXPECT_EQ(done, c.done) << c.name;
        EXPECT_FALSE(seq.IsActive()) << c.name;
    }
}

TEST_F(SequenceTest, OwnsItsTweens) {
    LogCapture log;
    float x = 0, y = 0;
    int childKills = 0;
    Tween child = ToValue(x, 1.0f, 0.2f).OnKill([&] { ++childKills; });
    Sequence seq = tweens.CreateSequence().Append(child);
    EXPECT_TRUE(child.IsNested());
    // Neither call may take effect on a nested tween: it stays active here and, as x shows after
    // six more frames, keeps moving.
    child.Kill();
    child.Pause();
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "control the sequence"));
    EXPECT_TRUE(child.IsActive());
    // The refused child adds nothing, so the second sequence keeps a duration of 0.
    EXPECT_FALSE(tweens.CreateSequence().Append(child).Duration() > 0) << "one sequence at a time";
    Step(6);
    EXPECT_NEAR(x, 0.5f, 1e-5f);

    Tween running = ToValue(y, 1.0f, 0.2f);
    Step(1);
    // Drops the earlier warnings, so the next check sees only what Append logs.
    log.Clear();
    // The sequence has already been updated, so it can no longer be extended.
    seq.Append(running);
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "build it in the frame it is created"));
    EXPECT_FALSE(running.IsNested());

    seq.Kill();
    EXPECT_FALSE(child.IsActive());
    // Exactly one: the refused child.Kill() above must not have fired OnKill as well.
    EXPECT_EQ(childKills, 1);
    EXPECT_TRUE(running.IsActive()) << "refused tweens carry on by themselves";
}

TEST_F(SequenceTest, CallbackMayKillItsSequence) {
    float x = 0;
    Sequence seq = tweens.CreateSequence();
    // The kill and the start of x's tween both fall at 0.1 s. The rest of that update must not
    // touch x, which therefore stays exactly 0.
    seq.AppendInterval(0.1f).AppendCallback([&] { seq.Kill(); }).Append(ToValue(x, 1.0f, 0.1f));
    Step(20);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(x, 0.0f);
}

}  // namespace
