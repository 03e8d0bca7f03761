// Advancing tweens must not allocate once they exist. Counts every operator new in this test
// binary while a window is open.
#include <gtest/gtest.h>

#include "engine/tween/tween.h"
#include "tests/support/alloc_counter.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(TweenAllocation, SteadyStateUpdatesAllocateNothing) {
    Tweens tweens;
    float floats[64] = {};
    Vec3 vecs[64] = {};
    Color colors[16] = {};
    int counters[16] = {};
    int callbacks = 0, targetA = 0, targetB = 0;
    // Loops of -1 keep these tweens alive through the whole window, so they are still in the final
    // count.
    for (float& f : floats)
        tweens.To([&f] { return f; }, [&f](float v) { f = v; }, 1.0f, 0.3f).SetLoops(-1, LoopType::Yoyo);
    for (Vec3& v : vecs)
        tweens.To([&v] { return v; }, [&v](Vec3 x) { v = x; }, Vec3{1, 2, 3}, 0.25f)
            .SetEase(Ease::OutBack)
            .SetLoops(-1, LoopType::Incremental)
            .OnUpdate([&] { ++callbacks; });
    for (Color& c : colors)
        tweens.BlendableBy([&c] { return c; }, [&c](Color x) { c = x; }, Color{0.1f, 0.1f, 0.1f, 0.1f}, 0.2f)
            .SetLoops(-1, LoopType::Yoyo);
    for (int i = 0; i < 16; ++i) {
        int& n = counters[i];
        // Captures end by value because the parameter is gone when the callback runs; n refers to
        // the array element, which lives on.
        auto step = [&n](int end) { return [&n, end] { n = end; }; };
        Sequence inner = tweens.CreateSequence()
                             .Append(tweens.To([&n] { return n; }, [&n](int x) { n = x; }, 100, 0.1f))
                             .AppendCallback(step(7));
        tweens.CreateSequence()
            .Append(inner)
            .Join(tweens.To([&n] { return n; }, [&n](int x) { n = x; }, 10, 0.2f))
            .AppendInterval(0.05f)
            .InsertCallback(0.12f, [&] { ++callbacks; })
            .SetLoops(-1, i % 2 ? LoopType::Yoyo : LoopType::Restart);
    }
    for (int i = 0; i < 8; ++i) tweens.DelayedCall(0.07f, [&] { ++callbacks; }).SetLoops(-1);
    // Finite ones that finish, or are killed, inside the window.
    for (int i = 0; i < 32; ++i)
        tweens
            .To([&floats, i] { return floats[i]; }, [&floats, i](float v) { floats[i] = v; }, 5.0f,
                0.5f + i * 0.1f)
            .SetTarget(i % 2 ? &targetA : &targetB)
            .OnComplete([&] { ++callbacks; });

    // Work done on the first updates happens before counting. Ten frames are about 0.17 s, so even
    // the shortest finite tween, at 0.5 s, is still running when the window opens.
    for (int i = 0; i < 10; ++i) tweens.Update(kFrame, kFrame);
    const long long before = pinwood_test::Allocations();
    pinwood_test::SetCounting(true);
    for (int i = 0; i < 600; ++i) {
        // Real time stands still on every third frame, so scaled and real-time tweens advance by
        // different amounts.
        tweens.Update(kFrame, i % 3 ? kFrame : 0.0f);
        // By now 111 updates, 1.85 s, have passed. Of targetA's tweens, those up to 1.8 s have
        // finished and those from 2.0 s on are completed here, so both ways of ending fall inside
        // the window.
        if (i == 100) tweens.KillTarget(&targetA, true);
    }
    // Stop counting before the assertions, which may allocate themselves.
    pinwood_test::SetCounting(false);
    EXPECT_EQ(pinwood_test::Allocations() - before, 0);
    EXPECT_GT(callbacks, 0);
    // The floats, vectors, colours, outer sequences and delayed calls. Tweens inside a sequence
    // are not counted on their own, and the finite ones are gone: the longest lasts 3.6 s.
    EXPECT_EQ(tweens.ActiveCount(), 64 + 64 + 16 + 16 + 8);
}

}  // namespace
