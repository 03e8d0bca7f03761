// The scheduler on its own: a Tweens instance stepped by hand, no runtime.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Scheduler : public ::testing::Test {
  protected:
    Tweens tweens;

    // Passes the same step as scaled and real time, as at time scale 1.
    void Step(int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) tweens.Update(dt, dt);
    }
    // The tween holds a reference, so v must outlive the last Update. Linear replaces the default
    // ease, so values follow directly from the frame count.
    Tween ToValue(float& v, float end, float duration) {
        return tweens.To([&v] { return v; }, [&v](float x) { v = x; }, end, duration).SetEase(Ease::Linear);
    }
};

TEST_F(Scheduler, EndsOnTheFrameTheArithmeticSays) {
    struct Case {
        float dt, delay;
        int lastFrame;
    };
    // The last frame is (delay + 0.2) / dt, rounded up: 0.3 s at 1/60 is 18. With 0.07 two frames
    // reach 0.14 and the third 0.21, past the end, yet the value must land on 1 exactly.
    const Case cases[] = {
        {1.0f / 60.0f, 0.0f, 12},
        {0.01666666f, 0.0f, 12},  // a hair short of 1/60: twelve of them still make
                                  // 0.2 s
        {1.0f / 60.0f, 0.1f, 18},
        {0.01666666f, 0.1f, 18},
        {1.0f / 30.0f, 0.0f, 6},
        {0.07f, 0.0f, 3},
    };
    for (const Case& c : cases) {
        // A fresh scheduler for each case, so no tween is left holding references to an earlier
        // case's variables.
        Tweens local;
        float v = 0;
        int completes = 0;
        Tween t = local.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f)
                      .SetDelay(c.delay)
                      .OnComplete([&] { ++completes; });
        const std::string label = "dt " + std::to_string(c.dt) + " delay " + std::to_string(c.delay);
        // Stops one frame early to show that the tween has not ended too soon.
        for (int f = 1; f < c.lastFrame; ++f) local.Update(c.dt, c.dt);
        EXPECT_TRUE(t.IsActive()) << label;
        EXPECT_LT(v, 1.0f) << label;
        local.Update(c.dt, c.dt);
        EXPECT_EQ(completes, 1) << label;
        EXPECT_EQ(v, 1.0f) << label;
        EXPECT_FALSE(t.IsActive()) << label;
    }
}

TEST_F(Scheduler, DefaultEaseIsOutQuad) {
    float v = 0;
    tweens.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f);
    Step(6);
    // 1 - 0.5^2 at half time; a linear ease would give 0.5.
    EXPECT_NEAR(v, 0.75f, 1e-5f);
}

TEST_F(Scheduler, StartValueIsReadWhenTheDelayEnds) {
    float v = 0;
    int starts = 0;
    ToValue(v, 10.0f, 0.2f).SetDelay(0.1f).OnStart([&] { ++starts; });
    Step(3);
    EXPECT_EQ(v, 0.0f) << "nothing written during the delay";
    v = 5.0f;  // something else moves the value meanwhile
    // The sixth frame uses up the 0.1 s delay. The tween starts there and reads 5, but has no time
    // left over to move.
    Step(3);
    EXPECT_EQ(starts, 1);
    EXPECT_FLOAT_EQ(v, 5.0f);
    Step(6);
    // 5 + (10 - 5) * 0.5.
    EXPECT_NEAR(v, 7.5f, 1e-4f) << "half way from 5, not from 0";
    Step(6);
    EXPECT_EQ(v, 10.0f);
    EXPECT_EQ(starts, 1);
}

TEST_F(Scheduler, RelativeEndIsAnOffsetFromTheStart) {
    float v = 2.0f;
    Vec3 p{1, 1, 1};
    ToValue(v, 3.0f, 0.1f).SetRelative();
    tweens.To([&] { return p; }, [&](Vec3 x) { p = x; }, Vec3{0, 2, -1}, 0.1f).SetRelative();
    Step(6);
    EXPECT_EQ(v, 5.0f);
    // The offset is added per component: (1,1,1) + (0,2,-1).
    EXPECT_EQ(p, (Vec3{1, 3, 0}));
}

TEST_F(Scheduler, ValueKinds) {
    int score = 0;
    Color c = Color::FromBytes(255, 0, 0);
    Color faded{0.2f, 0.4f, 0.6f, 1.0f};
    Quat q{};
    tweens.To([&] { return score; }, [&](int x) { score = x; }, 10, 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return c; }, [&](Color x) { c = x; }, Color{0, 0, 1, 1}, 1.0f).SetEase(Ease::Linear);
    // Only the alpha is animated. The colour has to be read afresh for each write, otherwise the
    // change to green below would be overwritten.
    tweens.ToAlpha([&] { return faded; }, [&](Color x) { faded = x; }, 0.0f, 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return q; }, [&](Quat x) { q = x; }, Quat::AngleAxis(90, {0, 0, 1}), 1.0f)
        .SetEase(Ease::Linear);

    Step(20);  // a third of the way
    // 10 * 20/60 is 3.33.
    EXPECT_EQ(score, 3) << "counters round to whole numbers";
    Step(10);
    EXPECT_NEAR(c.r, 0.5f, 1e-4f);
    EXPECT_NEAR(c.b, 0.5f, 1e-4f);
    EXPECT_NEAR(faded.a, 0.5f, 1e-4f);
    faded.g = 0.9f;  // the other channels are not the tween's
    // Half of the 90 degree turn.
    EXPECT_NEAR(Quat::Angle(Quat{}, q), 45.0f, 0.05f);
    Step(30);
    EXPECT_EQ(score, 10);
    EXPECT_EQ(c, (Color{0, 0, 1, 1}));
    EXPECT_EQ(faded, (Color{0.2f, 0.9f, 0.6f, 0.0f}));
    EXPECT_NEAR(Quat::Angle(Quat::AngleAxis(90, {0, 0, 1}), q), 0.0f, 0.05f);
}

TEST_F(Scheduler, Loops) {
    struct Case {
        LoopType type;
        int loops;
        std::vector<std::pair<int, float>> frameValues;  // 0.1 s loops, 6 frames each
    };
    // Frame 9 is the middle of the second loop and tells the types apart: Restart is at 0.5 going
    // up again, Yoyo at 0.5 going down, Incremental at 1 + 0.5. A Yoyo with an even number of
    // loops ends at the start value, with an odd number at the end value.
    const Case cases[] = {
        {LoopType::Restart, 2, {{3, 0.5f}, {9, 0.5f}, {12, 1.0f}}},
        {LoopType::Yoyo, 2, {{3, 0.5f}, {6, 1.0f}, {9, 0.5f}, {12, 0.0f}}},
        {LoopType::Yoyo, 3, {{9, 0.5f}, {15, 0.5f}, {18, 1.0f}}},
        {LoopType::Incremental, 3, {{3, 0.5f}, {9, 1.5f}, {15, 2.5f}, {18, 3.0f}}},
    };
    for (const Case& c : cases) {
        Tweens local;
        float v = 0;
        int steps = 0, completes = 0;
        Tween t = local.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.1f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completes; });
        int frame = 0;
        for (const auto& [at, expected] : c.frameValues) {
            // The frame counter carries over between checks, so each step only covers the gap to
            // the next one.
            for (; frame < at; ++frame) local.Update(kFrame, kFrame);
            EXPECT_NEAR(v, expected, 1e-4f)
                << "type " << int(c.type) << " loops " << c.loops << " frame " << at;
        }
        // The last loop counts as a step too, in addition to the one completion.
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(Scheduler, YoyoPlaysTheEaseBackwards) {
    float v = 0;
    std::vector<float> seen;
    tweens.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.1f)
        .SetEase(Ease::OutCubic)
        .SetLoops(2, LoopType::Yoyo)
        .OnUpdate([&] { seen.push_back(v); });
    Step(12);
    ASSERT_EQ(seen.size(), 12u);
    // seen[5] is frame 6, the turning point, and entries at equal distance from it must match. k
    // stops at 5, where seen[0] meets seen[10]; a 6 would index before the start.
    for (int k = 1; k < 6; ++k)
        EXPECT_NEAR(seen[5 - k], seen[5 + k], 1e-5f) << "frames " << 6 - k << ", " << 6 + k;
}

TEST_F(Scheduler, LoopingForeverUntilKilledWithCompletion) {
    float v = 0;
    int steps = 0, completes = 0;
    Tween t =
        ToValue(v, 1.0f, 0.1f).SetLoops(-1, LoopType::Yoyo).OnStepComplete([&] { ++steps; }).OnComplete([&] {
            ++completes;
        });
    Step(1000);
    EXPECT_TRUE(t.IsPlaying());
    // 1000 / 6 gives 166 whole loops with 4 frames over. A tween without end passes step after
    // step but does not complete by itself.
    EXPECT_EQ(steps, 166);
    EXPECT_EQ(t.CompletedLoops(), 166);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(std::isinf(t.Duration()));
    t.Kill(true);  // loop 166 plays forwards: its end is the end value
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(Scheduler, KillAndComplete) {
    struct Case {
        const char* name;
        int framesBefore;
        bool autoKill;
        std::function<void(const Tween&)> act;
        float value;
        int completes, kills;
        bool active;
    };
    // Six frames are half of the 0.2 s, so a plain kill leaves 0.5, while completing jumps to 1.
    // With auto-kill, completing also kills; without it the handle stays active and OnKill waits.
    const Case cases[] = {
        {"Kill()", 6, true, [](const Tween& t) { t.Kill(); }, 0.5f, 0, 1, false},
        {"Kill(true)", 6, true, [](const Tween& t) { t.Kill(true); }, 1.0f, 1, 1, false},
        {"Complete()", 6, true, [](const Tween& t) { t.Complete(); }, 1.0f, 1, 1, false},
        {"Complete() kept alive", 6, false, [](const Tween& t) { t.Complete(); }, 1.0f, 1, 0, true},
        {"Kill(true) before it starts", 0, true, [](const Tween& t) { t.Kill(true); }, 1.0f, 1, 1, false},
        {"Kill() before it starts", 0, true, [](const Tween& t) { t.Kill(); }, 0.0f, 0, 1, false},
    };
    for (const Case& c : cases) {
        Tweens local;
        float v = 0;
        int completes = 0, kills = 0;
        Tween t = local.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f)
                      .SetEase(Ease::Linear)
                      .SetAutoKill(c.autoKill)
                      .OnComplete([&] { ++completes; })
                      .OnKill([&] { ++kills; });
        for (int i = 0; i < c.framesBefore; ++i) local.Update(kFrame, kFrame);
        c.act(t);
        // Longer than the whole tween, so one that had wrongly survived would reach 1 and show up
        // in the value.
        for (int i = 0; i < 20; ++i) local.Update(kFrame, kFrame);
        EXPECT_NEAR(v, c.value, 1e-5f) << c.name;
        EXPECT_EQ(completes, c.completes) << c.name;
        EXPECT_EQ(kills, c.kills) << c.name;
        EXPECT_EQ(t.IsActive(), c.active) << c.name;
        // Ends the tween that was kept alive and, for the others, checks that a second completion
        // is not reported.
        t.Kill(true);
        EXPECT_EQ(completes, c.completes) << c.name << ": OnComplete fires once at most";
        EXPECT_FALSE(t.IsActive()) << c.name;
    }
}

TEST_F(Scheduler, PauseRestartRewind) {
    float v = 0;
    int completes = 0;
    // Without auto-kill off, the tween would be gone after completing and could not be restarted.
    Tween t = ToValue(v, 1.0f, 0.2f).SetAutoKill(false).OnComplete([&] { ++completes; });
    Step(3);
    t.Pause();
    Step(10);
    // 3 of 12 frames; the ten paused ones do not count, so nine more finish it.
    EXPECT_NEAR(v, 0.25f, 1e-5f);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    Step(9);
    EXPECT_EQ(v, 1.0f);
    EXPECT_TRUE(t.IsComplete());
    t.Restart();
    // Checked before any step: restarting writes the start value at once.
    EXPECT_EQ(v, 0.0f);
    Step(12);
    EXPECT_EQ(v, 1.0f);
    // Each full run reports its own completion.
    EXPECT_EQ(completes, 2);
    t.Rewind();
    Step(5);
    EXPECT_EQ(v, 0.0f) << "a rewound tween waits, paused";
}

TEST_F(Scheduler, HandlesOfKilledTweensDoNothing) {
    float a = 0, b = 0;
    Tween old = ToValue(a, 1.0f, 0.2f);
    old.Kill();
    Tween fresh = ToValue(b, 1.0f, 0.2f);  // may reuse the old one's slot
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old == fresh);
    // The setters can still be chained on a dead handle. None of them may reach the new tween,
    // which the value below confirms: a delay or pause would have kept b at 0.
    old.SetDelay(5).SetLoops(3).Pause();
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
    Step(6);
    EXPECT_NEAR(b, 0.5f, 1e-5f);

    Tween orphan;
    {
        Tweens gone;
        // The handle is copied out of the block, and its scheduler is destroyed at the brace.
        orphan = gone.DelayedCall(1.0f, [] {});
    }
    EXPECT_FALSE(orphan.IsActive()) << "a handle outliving its scheduler reads as dead";
    orphan.Kill(true);
    EXPECT_FALSE(Tween().IsActive());
}

TEST_F(Scheduler, CallbacksMayKillAndCreateTweens) {
    float a = 0, b = 0, c = 0;
    Tween tc;
    Tween tb;
    int frame = 0;
    // The callback refers to ta, tb and tc, so they are declared outside it and filled in before
    // the first Step. In frame 2 it kills another tween and its own, then adds a third, all while
    // the scheduler is walking its tweens.
    Tween ta = ToValue(a, 1.0f, 1.0f).OnUpdate([&] {
        if (++frame != 2) return;
        tb.Kill();
        ta.Kill();
        tc = ToValue(c, 1.0f, 1.0f);
    });
    tb = ToValue(b, 1.0f, 1.0f);
    Step(2);
    // Read after the step, so the test does not depend on whether tb had already moved in the
    // frame it was killed.
    const float bAtKill = b;
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    EXPECT_EQ(tc.Elapsed(), 0.0f) << "created during the update: advances from the next one";
    Step(3);
    EXPECT_EQ(b, bAtKill);
    EXPECT_NEAR(tc.Elapsed(), 3 * kFrame, 1e-6f);
    EXPECT_EQ(tweens.ActiveCount(), 1);

    // Completing from inside its own callbacks, and killing others from OnKill.
    float d = 0, e = 0;
    Tween te = ToValue(e, 1.0f, 1.0f);
    Tween td = ToValue(d, 1.0f, 1.0f);
    // A chain inside one update: completing writes the end value, auto-kill then ends td, and its
    // OnKill ends te.
    td.OnUpdate([&] { td.Complete(); }).OnKill([&] { te.Kill(); });
    Step(1);
    EXPECT_EQ(d, 1.0f);
    EXPECT_FALSE(td.IsActive());
    EXPECT_FALSE(te.IsActive());
}

TEST_F(Scheduler, TargetsAndKillAll) {
    float a = 0, b = 0, c = 0;
    // Targets are compared by address only, so any object will do; the values are not used.
    int piece = 0, other = 0;
    Tween ta = ToValue(a, 1.0f, 0.2f).SetTarget(&piece);
    Tween tb = ToValue(b, 1.0f, 0.2f).SetTarget(&piece);
    Tween tc = ToValue(c, 1.0f, 0.2f).SetTarget(&other);
    EXPECT_TRUE(tweens.IsTweening(&piece));
    Step(6);
    // Returns how many were killed, and true completes them first, which takes both from half way
    // to 1.
    EXPECT_EQ(tweens.KillTarget(&piece, true), 2);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_FALSE(tweens.IsTweening(&piece));
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    EXPECT_TRUE(tc.IsActive());
    // Without completion the remaining tween keeps its half-way value.
    EXPECT_EQ(tweens.KillAll(), 1);
    EXPECT_NEAR(c, 0.5f, 1e-5f);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(Scheduler, RealTimeTweensIgnoreTheTimeScale) {
    float scaled = 0, real = 0;
    int realCalls = 0, scaledCalls = 0;
    ToValue(scaled, 1.0f, 0.2f);
    ToValue(real, 1.0f, 0.2f).SetUpdate(true);
    tweens.DelayedCall(0.5f, [&] { ++realCalls; });
    tweens.DelayedCall(
        0.5f, [&] { ++scaledCalls; }, false);
    // The first argument is scaled time, the second real time. 29 frames are 0.483 s, just under
    // the delay.
    for (int i = 0; i < 29; ++i) tweens.Update(0.0f, kFrame);  // time scale 0
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_EQ(real, 1.0f);
    EXPECT_EQ(realCalls, 0);
    tweens.Update(0.0f, kFrame);
    EXPECT_EQ(realCalls, 1) << "0.5 s of real time is the 30th frame";
    // Now both times run. The scaled call gets its first 0.5 s here, while the real one has fired
    // and must not repeat.
    Step(60);
    EXPECT_EQ(realCalls, 1);
    EXPECT_EQ(scaledCalls, 1);
}

TEST_F(Scheduler, BlendableTweensAddUp) {
    float v = 1.0f;
    // Both tweens share this getter and setter, so each must add only its own change since its
    // last write and leave the other's part alone.
    auto get = [&] { return v; };
    auto set = [&](float x) { v = x; };
    tweens.BlendableBy(get, set, 0.5f, 0.2f);
    tweens.BlendableBy(get, set, 0.5f, 0.1f).SetEase(Ease::InBack);
    Step(6);
    // The first is half way: 0.5 * 0.75 = 0.375. The second has finished its 0.5, so v is 1.875.
    // InBack goes below zero on the way, and that dip must cancel out.
    EXPECT_NEAR(v, 1.0f + 0.5f * EaseValue(Ease::OutQuad, 0.5f) + 0.5f, 1e-5f);
    Step(6);
    EXPECT_NEAR(v, 2.0f, 1e-5f);
}

TEST_F(Scheduler, MisuseWarnsAndNamesTheFix) {
    LogCapture log;
    float v = 0;
    Tween t = ToValue(v, 1.0f, 0.2f);
    // One frame starts the tween, since it has no delay, and from then on a delay comes too late.
    Step(1);
    t.SetDelay(1.0f);
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "already started"));
    // An empty setter would throw when called, so creation is refused up front: an error is logged
    // and the returned handle is dead.
    Tween bad = tweens.To([] { return 0.0f; }, std::function<void(float)>(), 1.0f, 1.0f);
    EXPECT_FALSE(bad.IsActive());
    EXPECT_TRUE(log.Contains(LogChannel::Error, "getter and the setter"));
}

}  // namespace
