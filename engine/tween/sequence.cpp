/*
 * Lays out child tweens and callbacks on one timeline, then plays them by moving a playhead along
 * it. Building calls pass Editable, which refuses a started or nested sequence; Place takes a
 * tween over from the scheduler and stores it in items, kept sorted by start time. duration tells
 * Append where the end is and lastStepStart tells Join where the last step began, so building
 * steps keep both current. During play, Render maps a loop position to a timeline position and
 * MovePlayhead brings the items up to it.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/tween/core.h"

namespace engine {

namespace tween_detail {

namespace {
// Finds the place after all items with the same start, so ties keep the order they were added:
// with starts 0, 1, 1, 2, a new item at 1 goes in fourth.
auto UpperBound(std::vector<SequenceCore::Item>& items, double at) {
    return std::upper_bound(items.begin(), items.end(), at,
                            [](double t, const SequenceCore::Item& item) { return t < item.at; });
}
}  // namespace

void SequenceCore::Insert(double at, std::unique_ptr<TweenCore> tween) {
    Item item;
    item.at = at;
    // The span is fixed from here on, which is why LayoutFree refuses later changes to delay or
    // loops.
    item.span = tween->Span();
    tween->parent = this;
    item.tween = std::move(tween);
    // The timeline only grows: with 2 s laid out, a 0.5 s tween at 1 leaves 2, while one at 1.8
    // makes it 2.3.
    duration = std::max(duration, at + item.span);
    items.insert(UpperBound(items, at), std::move(item));
}

void SequenceCore::InsertCallback(double at, std::function<void()> callback) {
    Item item;
    item.at = at;
    item.callback = std::move(callback);
    duration = std::max(duration, at);
    items.insert(UpperBound(items, at), std::move(item));
}

// Moves every item by the same amount, so the sort order holds. lastStepStart is left to the
// caller.
void SequenceCore::Shift(double seconds) {
    for (Item& item : items) item.at += seconds;
    duration += seconds;
}

void SequenceCore::Render(int64_t loopIndex, double pos, Fire fire) {
    const double d = duration;
    const bool backward = loopType == LoopType::Yoyo && (loopIndex & 1);
    double p;
    if (ease == Ease::Linear && !easeFunction) {
        p = backward ? d - pos : pos;  // exact, so callbacks land on their frame
    } else {
        // A sequence of practically no length counts as finished, which avoids dividing by zero.
        const double frac = d > kTweenTimeEpsilon ? pos / d : 1.0;
        p = d * EaseAt(static_cast<float>(backward ? 1.0 - frac : frac));
    }
    // Back and Elastic eases leave [0, 1], but the timeline has nothing beyond its ends.
    MovePlayhead(std::clamp(p, 0.0, d), fire.inner);
}

void SequenceCore::LoopEnded(int64_t, bool wraps, Fire) {
    // Rewinds silently, which restores the children's values and re-arms callbacks at 0 for the
    // next loop. Yoyo loops meet at the same end, so no jump is needed.
    if (wraps && loopType != LoopType::Yoyo) MovePlayhead(0, false);
}

void SequenceCore::LoopUnwound(int64_t) {
    if (loopType != LoopType::Yoyo) MovePlayhead(duration, false);
}

// Forward, items are visited in start order so that a later step reads the values an earlier
// one left; backward (ping-pong, rewinds), in reverse so the earliest start values win.
void SequenceCore::MovePlayhead(double p, bool fireInner) {
    const uint32_t serial = MoveSerial();
    const double from = playhead_;
    const Fire childFire{fireInner, fireInner};
    constexpr double eps = kTweenTimeEpsilon;
    if (p >= from) {
        const bool inclusive = inclusiveStart_;
        for (Item& item : items) {
            if (item.at > p + eps) break;
            if (item.tween) {
                TweenCore& child = *item.tween;
                // Limits the position to the child's slot: a child at 1 with span 0.5 gets 0.5
                // when p is 2, so a large step still finishes it.
                const double local = std::clamp(p - item.at, 0.0, item.span);
                // A child that has not started goes on even at local 0, because GotoTime has yet
                // to start it.
                if (child.started && local == child.time) continue;
                child.GotoTime(local, childFire);
            } else if (fireInner && item.callback) {
                // Normally fires callbacks after from and up to p, so one at 1 fires when moving 0
                // to 1 and not again from 1 to 2. The inclusive case adds from itself, without
                // which a callback at 0 would be missed.
                if (inclusive ? item.at < from - eps : item.at <= from + eps) continue;
                playhead_ = item.at;  // a callback that moves this sequence starts from here
                inclusiveStart_ = false;
                item.callback();
            } else {
                continue;
            }
            // A child or callback may have moved or killed this sequence. Returning here keeps the
            // stale p from overwriting playhead_.
            if (Interrupted(serial)) return;
        }
        if (fireInner || p > eps) inclusiveStart_ = false;
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            Item& item = *it;
            if (item.tween) {
                TweenCore& child = *item.tween;
                // A child the playhead has not reached has changed nothing, so there is nothing to
                // undo.
                if (!child.started) continue;
                const double local = std::clamp(p - item.at, 0.0, item.span);
                if (local == child.time) continue;
                child.GotoTime(local, childFire);
            } else if (fireInner && item.callback) {
                // Backward the range includes p but not from: going from 2 to 1 fires a callback
                // at 1, while one at 2 already fired on the way there.
                if (item.at < p - eps || item.at >= from - eps) continue;
                playhead_ = item.at;
                item.callback();
            } else {
                continue;
            }
            if (Interrupted(serial)) return;
        }
        // A silent return to the start lets callbacks at 0 fire on the next pass; a firing one has
        // just run them.
        if (p <= eps) inclusiveStart_ = !fireInner;
    }
    playhead_ = p;
}

}  // namespace tween_detail

// ---- building a sequence through its handle ----

using tween_detail::SequenceCore;
using tween_detail::TweenCore;

SequenceCore* Sequence::Editable(const char* what) const {
    TweenCore* core = Core();
    if (!core) return nullptr;
    SequenceCore* seq = core->AsSequence();
    if (!seq) return nullptr;
    if (seq->started || seq->parent) {
        Debug::LogWarning(
            std::string("Sequence::") + what +
            ": the sequence has already started or is nested; build it in the frame it is created");
        return nullptr;
    }
    return seq;
}

// Shared by the calls that add a tween. The checks come before TakeForNesting, since after it the
// sequence owns the tween.
Sequence Sequence::Place(double at, const Tween& tween, const char* what, bool prepend) const {
    SequenceCore* seq = Editable(what);
    if (!seq) return *this;
    TweenCore* child = Resolve(tween);
    if (!child) {
        Debug::LogWarning(std::string("Sequence::") + what + ": the tween is not active; nothing added");
        return *this;
    }
    if (child == seq) {
        Debug::LogWarning(std::string("Sequence::") + what + ": a sequence can't contain itself");
        return *this;
    }
    // An endless tween has no finite span to reserve on the timeline.
    if (child->loops < 0) {
        Debug::LogWarning(std::string("Sequence::") + what +
                          ": a tween looping forever can't be nested; it will play once");
        child->loops = 1;
    }
    std::unique_ptr<TweenCore> owned = id_.owner->TakeForNesting(child);
    if (!owned) {
        Debug::LogWarning(std::string("Sequence::") + what +
                          ": the tween has already started or belongs to another sequence; add tweens in the "
                          "frame they are created");
        return *this;
    }
    if (prepend) {
        // Measured first, as everything else must move by the new tween's length: prepending 0.5 s
        // turns starts 0 and 1 into 0.5 and 1.5.
        const double span = owned->Span();
        seq->Shift(span);
        at = 0;
    }
    seq->lastStepStart = at;
    seq->Insert(at, std::move(owned));
    return *this;
}

TweenCore* Sequence::Resolve(const Tween& tween) const {
    // Ownership moves within one scheduler, so a tween from another one is treated as inactive.
    if (!tween.Id().owner || tween.Id().owner != id_.owner ||
        !Tweens::IsLive(id_.owner, tween.Id().ownerSerial))
        return nullptr;
    return id_.owner->Resolve(tween.Id());
}

Sequence Sequence::Append(const Tween& tween) const {
    SequenceCore* seq = Editable("Append");
    // Editable is needed here to read duration. When it refuses, Place is skipped, so the warning
    // appears once.
    return seq ? Place(seq->duration, tween, "Append", false) : *this;
}

Sequence Sequence::Prepend(const Tween& tween) const {
    return Place(0, tween, "Prepend", true);
}

Sequence Sequence::Join(const Tween& tween) const {
    SequenceCore* seq = Editable("Join");
    return seq ? Place(seq->lastStepStart, tween, "Join", false) : *this;
}

Sequence Sequence::Insert(float atSeconds, const Tween& tween) const {
    return Place(std::max(0.0f, atSeconds), tween, "Insert", false);
}

Sequence Sequence::AppendInterval(float seconds) const {
    if (SequenceCore* seq = Editable("AppendInterval")) {
        // An interval counts as a step but stores no item. On a 1 s timeline, adding 0.5 makes a
        // following Join start at 1 and a following Append at 1.5.
        seq->lastStepStart = seq->duration;
        seq->duration += std::max(0.0f, seconds);
    }
    return *this;
}

Sequence Sequence::PrependInterval(float seconds) const {
    if (SequenceCore* seq = Editable("PrependInterval")) {
        seq->Shift(std::max(0.0f, seconds));
        seq->lastStepStart = 0;
    }
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> callback) const {
    if (SequenceCore* seq = Editable("AppendCallback")) {
        seq->lastStepStart = seq->duration;
        seq->InsertCallback(seq->duration, std::move(callback));
    }
    return *this;
}

Sequence Sequence::PrependCallback(std::function<void()> callback) const {
    if (SequenceCore* seq = Editable("PrependCallback")) {
        seq->lastStepStart = 0;
        // A callback takes no time, so nothing is shifted to make room.
        seq->InsertCallback(0, std::move(callback));
    }
    return *this;
}

Sequence Sequence::InsertCallback(float atSeconds, std::function<void()> callback) const {
    if (SequenceCore* seq = Editable("InsertCallback")) {
        const double at = std::max(0.0f, atSeconds);
        seq->lastStepStart = at;
        seq->InsertCallback(at, std::move(callback));
    }
    return *this;
}

}  // namespace engine
