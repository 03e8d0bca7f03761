/*
 * Turns a playhead time into a loop number and a position inside that loop, then drives the
 * subclass through Startup, Render, LoopEnded and LoopUnwound. GotoTime does the work, and
 * completing a finite tween is just a move to Span(). Callbacks may kill or move the tween while
 * it is being moved, so a move stops once its serial is out of date.
 */
#include "engine/tween/core.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::tween_detail {

int64_t TweenCore::LoopCount() const {
    // Tested before loops, so an endless tween of no length still counts as one loop and can
    // finish.
    if (LoopDuration() <= kTweenTimeEpsilon) return 1;
    return loops < 0 ? -1 : std::max(loops, 1);
}

double TweenCore::Span() const {
    const int64_t n = LoopCount();
    if (n < 0) return std::numeric_limits<double>::infinity();
    // A delay of 0.5 and three loops of 2 s give 6.5.
    return delay + LoopDuration() * static_cast<double>(n);
}

float TweenCore::EaseAt(float t) const {
    if (easeFunction) return easeFunction(t);
    return EaseValue(ease, t, easeOvershoot, easePeriod);
}

void TweenCore::GotoTime(double t, Fire fire) {
    const uint32_t serial = ++moveSerial_;
    time = std::max(t, 0.0);
    if (!started) {
        // Still inside the delay: the playhead is stored, but nothing is rendered or fired.
        if (time + kTweenTimeEpsilon < delay) return;
        started = true;
        Startup();
        if (fire.own && !FireHook(hooks.onStart, serial)) return;
    }

    // Where the playhead is: loop k, pos seconds into it. Times within epsilon of a loop boundary
    // count as on it, so summed frame deltas land where the arithmetic says they should.
    const double d = LoopDuration();
    const int64_t n = LoopCount();
    const double e = std::max(time - delay, 0.0);
    // These defaults serve a tween of no length, which is done on arrival and skips the divisions
    // below.
    int64_t k = 0;
    double pos = d;
    bool done = true;
    if (d > kTweenTimeEpsilon) {
        const double nearest = std::round(e / d);
        if (std::fabs(e - nearest * d) <= kTweenTimeEpsilon) {
            k = static_cast<int64_t>(nearest);
            pos = 0;
        } else {
            k = static_cast<int64_t>(std::floor(e / d));
            pos = e - static_cast<double>(k) * d;
        }
        // With three loops of 0.5 s and no delay, 1.0 gives loop 2 at 0, while 1.5 gives k = 3,
        // pulled back to the end of loop 2.
        done = n >= 0 && k >= n;
        if (done) {
            k = n - 1;
            pos = d;
        }
    }

    const bool everyLoop = RendersEveryLoop();
    while (loop < k) {
        if (everyLoop) {
            Render(loop, d, fire);
            if (Interrupted(serial)) return;
        }
        LoopEnded(loop, true, fire);
        if (Interrupted(serial)) return;
        // Advanced before the hook, so a callback that moves the tween starts from the new loop.
        ++loop;
        if (fire.own && !FireHook(hooks.onStepComplete, serial)) return;
    }
    // Going back silently (rewinds) only the landing point matters.
    if (loop > k && (!everyLoop || (!fire.own && !fire.inner))) loop = k;
    while (loop > k) {
        Render(loop, 0, kFireNone);
        LoopUnwound(loop);
        --loop;
    }
    Render(k, pos, fire);
    if (Interrupted(serial)) return;
    if (fire.own && !FireHook(hooks.onUpdate, serial)) return;

    if (!done) {
        // Moving back from the end clears this, so completion can fire again.
        completed = false;
        return;
    }
    if (completed) return;
    // Set before the callbacks, so a CompleteNow from inside them returns at once.
    completed = true;
    LoopEnded(k, false, fire);
    if (Interrupted(serial)) return;
    if (fire.own && !FireHook(hooks.onStepComplete, serial)) return;
    if (fire.own) FireHook(hooks.onComplete, serial);
}

void TweenCore::CompleteNow(Fire fire) {
    // Completing fires OnUpdate, which may ask to complete again.
    if (completed || killed || completing_) return;
    completing_ = true;
    CompleteSteps(fire);
    completing_ = false;
}

void TweenCore::CompleteSteps(Fire fire) {
    if (LoopCount() >= 0) {
        GotoTime(Span(), fire);
        return;
    }
    // Looping forever: finish the loop in progress.
    GotoTime(std::max(time, double(delay)), fire);
    // Rendering here happens outside GotoTime, so it needs its own serial to notice callbacks that
    // move the tween.
    const uint32_t serial = ++moveSerial_;
    if (killed || completed) return;
    Render(loop, LoopDuration(), fire);
    if (Interrupted(serial)) return;
    completed = true;
    LoopEnded(loop, false, fire);
    if (Interrupted(serial)) return;
    if (fire.own && !FireHook(hooks.onStepComplete, serial)) return;
    if (fire.own) FireHook(hooks.onComplete, serial);
}

}  // namespace engine::tween_detail
