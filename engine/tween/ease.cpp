/*
 * Turns a curve choice and a normalised time into a progress value, keeping no state between
 * calls. EaseValue clamps the time, settles the optional shape parameters, then evaluates a closed
 * formula for the chosen curve; the bounce curves share one helper and the elastic curves another.
 * EaseName stands apart from the maths and maps enumerators to text.
 */
#include "engine/tween/ease.h"

#include <cmath>

#include "engine/math.h"

namespace engine {

namespace {

constexpr float kTwoPi = 2.0f * kPi;

// Four parabolas of equal steepness, each shifted to its own low point and raised so that
// neighbours meet at 1. The first gets there at t = 1 / 2.75, since 7.5625 / (2.75 * 2.75) = 1;
// the second reaches 0.5 / 2.75 either side of its centre, giving 0.25 + 0.75 = 1. Changing one
// constant alone breaks the joins.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Elastic phase shift: with amplitude 1 the wave starts at a node a quarter period in.
float ElasticShift(float amplitude, float period) {
    // Picks the shift that makes amplitude * sin(-shift * 2pi / period) equal -1, so OutElastic
    // leaves from 0. Amplitude 2 gives asin(0.5) = pi / 6, a shift of period / 12. The first
    // branch also keeps the asin argument from exceeding 1.
    return amplitude <= 1.0f ? period / 4.0f : period / kTwoPi * std::asin(1.0f / amplitude);
}

}  // namespace

float EaseValue(Ease ease, float t, float overshootOrAmplitude, float period) {
    t = Mathf::Clamp01(t);
    // One argument serves two families, so both readings are prepared here: 0.5 means an overshoot
    // of 0.5 for Back but an amplitude of 1 for Elastic. Zero and negative values select the
    // defaults.
    const float s = overshootOrAmplitude > 0 ? overshootOrAmplitude : kDefaultBackOvershoot;
    const float a = overshootOrAmplitude > 1 ? overshootOrAmplitude : 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;

        case Ease::InSine:
            return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.0f);

        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2.0f);
        case Ease::InOutQuad:
            // The InOut power curves stretch t to [0, 2] and draw one half-height piece per unit.
            // For t = 0.75 the second piece sees 0.5 and returns 0.875.
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t;
            t -= 1.0f;
            return -0.5f * (t * (t - 2.0f) - 1.0f);

        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            t -= 1.0f;
            return t * t * t + 1.0f;
        case Ease::InOutCubic:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t;
            t -= 2.0f;
            return 0.5f * (t * t * t + 2.0f);

        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            t -= 1.0f;
            return -(t * t * t * t - 1.0f);
        case Ease::InOutQuart:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t * t;
            t -= 2.0f;
            return -0.5f * (t * t * t * t - 2.0f);

        // The exponential curves never reach 0 or 1 on their own; the ends are pinned.
        case Ease::InExpo:
            return t <= 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f));
        case Ease::OutExpo:
            return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            // After the clamp t is exactly 0 or 1 here, so returning it pins both ends.
            if (t <= 0.0f || t >= 1.0f) return t;
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * std::exp2(10.0f * (t - 1.0f));
            return 0.5f * (2.0f - std::exp2(-10.0f * (t - 1.0f)));

        case Ease::InBack:
            return t * t * ((s + 1.0f) * t - s);
        case Ease::OutBack:
            t -= 1.0f;
            return t * t * ((s + 1.0f) * t + s) + 1.0f;
        case Ease::InOutBack: {
            // Each half is drawn at half height, so the overshoot is enlarged to keep the default
            // dip near 10% of the full range.
            const float s2 = s * 1.525f;
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * (t * t * ((s2 + 1.0f) * t - s2));
            t -= 2.0f;
            return 0.5f * (t * t * ((s2 + 1.0f) * t + s2) + 2.0f);
        }

        case Ease::InElastic: {
            if (t <= 0.0f || t >= 1.0f) return t;
            const float p = period > 0 ? period : 0.3f;
            const float shift = ElasticShift(a, p);
            t -= 1.0f;
            return -(a * std::exp2(10.0f * t) * std::sin((t - shift) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            if (t <= 0.0f || t >= 1.0f) return t;
            const float p = period > 0 ? period : 0.3f;
            const float shift = ElasticShift(a, p);
            return a * std::exp2(-10.0f * t) * std::sin((t - shift) * kTwoPi / p) + 1.0f;
        }
        case Ease::InOutElastic: {
            if (t <= 0.0f || t >= 1.0f) return t;
            const float p = period > 0 ? period : 0.45f;
            const float shift = ElasticShift(a, p);
            // Centres time on 0, where the two branches join: a * wave is -1 there, so both give
            // 0.5.
            t = 2.0f * t - 1.0f;
            const float wave = std::sin((t - shift) * kTwoPi / p);
            if (t < 0.0f) return -0.5f * a * std::exp2(10.0f * t) * wave;
            return 0.5f * a * std::exp2(-10.0f * t) * wave + 1.0f;
        }

        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // Each half plays a whole bounce at half height: t = 0.25 reads OutBounce(0.5) =
            // 0.765625 and returns about 0.117.
            if (t < 0.5f) return 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t));
            return 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
    }
    // Reached only by a value outside the enumerators, which then behaves as Linear.
    return t;
}

const char* EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InQuart:
            return "InQuart";
        case Ease::OutQuart:
            return "OutQuart";
        case Ease::InOutQuart:
            return "InOutQuart";
        case Ease::InExpo:
            return "InExpo";
        case Ease::OutExpo:
            return "OutExpo";
        case Ease::InOutExpo:
            return "InOutExpo";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InElastic:
            return "InElastic";
        case Ease::OutElastic:
            return "OutElastic";
        case Ease::InOutElastic:
            return "InOutElastic";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
    }
    return "?";
}

}  // namespace engine
