/*
 * Checks the easing curves in three ways: exact values at and beyond both ends, hand-computed
 * values inside, and agreement with the tweeny library at many points. One table lists the curves
 * for the end-point test, and a second pairs each with its tweeny counterpart. A further test
 * covers the two optional parameters that shape the Back and Elastic curves.
 */
#include <gtest/gtest.h>

#include <tweeny/easing.h>
#include <cstdint>  // tweeny's headers use fixed-width types without including it

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/tween/ease.h"

using namespace engine;

namespace {

// A curve added to the engine must be added here and to the pairs in the tweeny test, or neither
// the end-point nor the agreement test sees it.
constexpr Ease kAllEases[] = {
    Ease::Linear,     Ease::InSine,       Ease::OutSine,    Ease::InOutSine, Ease::InQuad,
    Ease::OutQuad,    Ease::InOutQuad,    Ease::InCubic,    Ease::OutCubic,  Ease::InOutCubic,
    Ease::InQuart,    Ease::OutQuart,     Ease::InOutQuart, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,  Ease::InBack,       Ease::OutBack,    Ease::InOutBack, Ease::InElastic,
    Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,   Ease::OutBounce, Ease::InOutBounce,
};

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (Ease e : kAllEases) {
        // Exact equality, since a tween that ends has to land on its end value and not merely
        // close to it.
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f) << EaseName(e) << ": time is clamped";
        EXPECT_EQ(EaseValue(e, 1.5f), 1.0f) << EaseName(e) << ": time is clamped";
    }
}

// Values worked out by hand from Penner's definitions.
TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // InBack is t^2 * ((s + 1) * t - s) with s = 1.70158: at 0.5 that is 0.25 * (1.35079 -
    // 1.70158) = -0.0876975. An Out curve mirrors its In curve as 1 - In(1 - t), so OutBack gives
    // 1.0876975. An InOut curve squeezes both into halves: InOutBounce at 0.25 is half of InBounce
    // at 0.5, 0.234375 / 2. InOutBack also widens s by 1.525, so it is not simply half of InBack.
    // Back and Elastic leave the 0 to 1 range on purpose.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, 0.5f * (1.0f - std::sqrt(0.5f))},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.5f, 0.5f},
        {Ease::OutBounce, 0.25f, 0.47265625f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 2e-6f) << EaseName(c.ease) << " at " << c.t;
}

// The third argument is the overshoot for Back and the amplitude for Elastic; the fourth is the
// Elastic period.
TEST(Ease, OvershootAndElasticParameters) {
    EXPECT_NEAR(EaseValue(Ease::OutBack, 0.5f, 3.0f), 1.25f, 1e-6f) << "(-0.5)^2 * (4 * -0.5 + 3) + 1";
    // Exact, because both calls must take the same path through the same default.
    EXPECT_EQ(EaseValue(Ease::OutBack, 0.5f, 0.0f), EaseValue(Ease::OutBack, 0.5f)) << "0 means the default";
    EXPECT_EQ(EaseValue(Ease::OutElastic, 0.3f, 0.5f), EaseValue(Ease::OutElastic, 0.3f))
        << "an amplitude below 1 counts as 1";
    float peakDefault = 0, peakWide = 0;
    // Samples 0.01 to 0.99; the ends are pinned to 0 and 1 and say nothing about the peak.
    for (int i = 1; i < 100; ++i) {
        peakDefault = std::max(peakDefault, EaseValue(Ease::OutElastic, i / 100.0f));
        // A larger amplitude must swing further past 1 than the default does.
        peakWide = std::max(peakWide, EaseValue(Ease::OutElastic, i / 100.0f, 2.0f, 0.6f));
    }
    EXPECT_GT(peakWide, peakDefault + 0.1f);
}

// An independent implementation of the same equations: tweeny's, as Debian ships it.
TEST(Ease, AgreesWithTweenyInside) {
    using E = tweeny::easing;
    // std::function gives the lambdas, each of its own type, one common type for the table.
    struct Pair {
        Ease ease;
        std::function<float(float)> tweeny;
    };
    // Running tweeny from 0 to 1 makes its result an ease value that can be compared directly. The
    // names differ between the libraries, so each row states its match.
    const Pair pairs[] = {
        {Ease::Linear, [](float t) { return E::linear.run(t, 0.0f, 1.0f); }},
        {Ease::InSine, [](float t) { return E::sinusoidalIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutSine, [](float t) { return E::sinusoidalOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutSine, [](float t) { return E::sinusoidalInOut.run(t, 0.0f, 1.0f); }},
        {Ease::InQuad, [](float t) { return E::quadraticIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutQuad, [](float t) { return E::quadraticOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutQuad, [](float t) { return E::quadraticInOut.run(t, 0.0f, 1.0f); }},
        {Ease::InCubic, [](float t) { return E::cubicIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutCubic, [](float t) { return E::cubicOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutCubic, [](float t) { return E::cubicInOut.run(t, 0.0f, 1.0f); }},
        {Ease::InQuart, [](float t) { return E::quarticIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutQuart, [](float t) { return E::quarticOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutQuart, [](float t) { return E::quarticInOut.run(t, 0.0f, 1.0f); }},
        {Ease::InExpo, [](float t) { return E::exponentialIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutExpo, [](float t) { return E::exponentialOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutExpo, [](float t) { return E::exponentialInOut.run(t, 0.0f, 1.0f); }},
        {Ease::InBack, [](float t) { return E::backIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutBack, [](float t) { return E::backOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutBack, [](float t) { return E::backInOut.run(t, 0.0f, 1.0f); }},
        {Ease::InElastic, [](float t) { return E::elasticIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutElastic, [](float t) { return E::elasticOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutElastic, [](float t) { return E::elasticInOut.run(t, 0.0f, 1.0f); }},
        {Ease::InBounce, [](float t) { return E::bounceIn.run(t, 0.0f, 1.0f); }},
        {Ease::OutBounce, [](float t) { return E::bounceOut.run(t, 0.0f, 1.0f); }},
        {Ease::InOutBounce, [](float t) { return E::bounceInOut.run(t, 0.0f, 1.0f); }},
    };
    // Catches a curve added to one table only. It compares sizes, so a repeated or mismatched row
    // is not noticed here.
    static_assert(std::size(pairs) == std::size(kAllEases));
    // Inside only: tweeny leaves the exponential curves unpinned at 0 and snaps Elastic near 1.
    for (const Pair& p : pairs)
        for (int i = 1; i < 40; ++i) {
            // Steps of 0.025 from 0.025 to 0.975. The tolerance is wider than for the known values
            // because two implementations round differently.
            const float t = i / 40.0f;
            EXPECT_NEAR(EaseValue(p.ease, t), p.tweeny(t), 1e-5f) << EaseName(p.ease) << " at " << t;
        }
}

}  // namespace
