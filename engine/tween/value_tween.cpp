/*
 * Interpolates a number, vector, colour or rotation over time and hands each result to a caller's
 * setter. AddValue checks the accessors and the duration, then passes a new ValueTween to Add.
 * Startup fixes start_ and change_, and Render needs both to turn a loop index and a position
 * within the loop into a value. Blendable floats, vectors and colours write only their change
 * since the last render, so several can drive one property at once.
 */
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/tween/core.h"

namespace engine {

namespace tween_detail {

namespace {

template <class T>
T Zero() {
    return T{};
}
template <>
Color Zero<Color>() {
    return Color::Clear();
}  // Color{} is white

}  // namespace

template <class T>
ValueTween<T>::ValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, double duration,
                          bool blendable)
    : getter_(std::move(getter)),
      setter_(std::move(setter)),
      end_(end),
      duration_(duration),
      blendable_(blendable) {}

template <class T>
void ValueTween<T>::Startup() {
    if (LinkLost()) return;
    // The getter isn't read here and relative plays no part: end_ is itself the amount to add.
    if (blendable_) {
        start_ = Zero<T>();
        change_ = end_;
        applied_ = Zero<T>();
        return;
    }
    start_ = getter_();
    // For a rotation change_ holds the final rotation, not a difference, because Render slerps
    // from start_ to it.
    if constexpr (std::is_same_v<T, Quat>) {
        change_ = relative ? start_ * end_ : end_;
    } else {
        // From 2 with end_ 10, change_ is 8; when relative it is 10, so the tween ends at 12.
        change_ = relative ? end_ : end_ - start_;
    }
}

template <class T>
void ValueTween<T>::Render(int64_t loopIndex, double pos, Fire) {
    if (LinkLost()) return;
    // A near-zero duration jumps straight to the end instead of dividing by zero.
    float frac = duration_ > kTweenTimeEpsilon ? static_cast<float>(pos / duration_) : 1.0f;
    // Odd loops run backwards: a quarter of the way in, 0.25 becomes 0.75. Flipping before easing
    // retraces the same curve.
    if (loopType == LoopType::Yoyo && (loopIndex & 1)) frac = 1.0f - frac;
    const float e = EaseAt(frac);
    const bool incremental = loopType == LoopType::Incremental;
    T value;
    if constexpr (std::is_same_v<T, Quat>) {
        value = Quat::SlerpUnclamped(start_, change_, e);  // Incremental plays as Restart
    } else if constexpr (std::is_same_v<T, int>) {
        // Only the eased part is rounded, so whole loops add exactly change_: start 10, change 5,
        // loop 2 and e 0.4 give 20 + 2 = 22.
        const int64_t base = start_ + (incremental ? int64_t(change_) * loopIndex : 0);
        value = static_cast<int>(base) + Mathf::RoundToInt(static_cast<float>(change_) * e);
    } else {
        value = start_ + change_ * e;
        if (incremental) value = value + change_ * static_cast<float>(loopIndex);
    }
    if constexpr (!std::is_same_v<T, Quat> && !std::is_same_v<T, int>) {
        if (blendable_) {
            // With change 10 and e going from 0.25 to 0.5, step is 5 - 2.5 = 2.5, added to
            // whatever the getter returns now, which keeps other writers' changes.
            const T step = value - applied_;
            applied_ = value;
            setter_(getter_() + step);
            return;
        }
    }
    setter_(value);
}

// The template bodies live in this .cpp, so a new value type needs a line here and one for
// AddValue below, or it won't link.
template class ValueTween<float>;
template class ValueTween<int>;
template class ValueTween<Vec2>;
template class ValueTween<Vec3>;
template class ValueTween<Color>;
template class ValueTween<Quat>;

}  // namespace tween_detail

template <class T>
Tween Tweens::AddValue(std::function<T()> getter, std::function<void(T)> setter, T end, float duration,
                       bool blendable) {
    if (!getter || !setter) {
        Debug::LogError("Tweens::To: the getter and the setter must both be set; no tween made");
        return Tween();
    }
    // Negated so that NaN, for which >= is false, also becomes 0.
    if (!(duration >= 0)) {
        Debug::LogWarning("Tweens::To: duration " + std::to_string(duration) + " is not >= 0; using 0");
        duration = 0;
    }
    return Add(std::make_unique<tween_detail::ValueTween<T>>(std::move(getter), std::move(setter), end,
                                                             duration, blendable));
}

template Tween Tweens::AddValue<float>(std::function<float()>, std::function<void(float)>, float, float,
                                       bool);
template Tween Tweens::AddValue<int>(std::function<int()>, std::function<void(int)>, int, float, bool);
template Tween Tweens::AddValue<Vec2>(std::function<Vec2()>, std::function<void(Vec2)>, Vec2, float, bool);
template Tween Tweens::AddValue<Vec3>(std::function<Vec3()>, std::function<void(Vec3)>, Vec3, float, bool);
template Tween Tweens::AddValue<Color>(std::function<Color()>, std::function<void(Color)>, Color, float,
                                       bool);
template Tween Tweens::AddValue<Quat>(std::function<Quat()>, std::function<void(Quat)>, Quat, float, bool);

}  // namespace engine
