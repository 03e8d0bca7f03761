#pragma once
// Easing curves: Robert Penner's equations over normalised time. Each maps t in [0, 1] to a
// progress value that is 0 at t = 0 and 1 at t = 1; Back and Elastic overshoot in between.

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

/// A caller-supplied curve; a plain function so that evaluating it never allocates.
using EaseFunction = float (*)(float t);

/// How far Back eases pull past their ends by default (about 10% overshoot).
inline constexpr float kDefaultBackOvershoot = 1.70158f;

/// Progress at normalised time t (clamped to [0, 1]).
/// overshootOrAmplitude: Back's overshoot, or Elastic's amplitude (values below 1 count as 1);
/// 0 means the curve's default. period: Elastic's period as a fraction of the duration; 0 means
/// the default (0.3, or 0.45 for InOutElastic). Other curves ignore both.
float EaseValue(Ease ease, float t, float overshootOrAmplitude = 0, float period = 0);

/// The enumerator's name ("OutQuad"), for logs and debug panels.
const char* EaseName(Ease ease);

}  // namespace engine
