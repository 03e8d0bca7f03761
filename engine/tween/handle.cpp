/*
 * Reads and controls a tween through its id. Each call first turns the id into a core with Core(),
 * and a null core makes it do nothing or return false or zero. Control calls then pass TopLevel,
 * which refuses nested tweens, and settings that affect a sequence's layout or clock pass
 * LayoutFree; the remaining settings also work on nested tweens. Kill and Complete are handed to
 * the scheduler, while the others change the core directly.
 */
#include <algorithm>
#include <limits>
#include <string>

#include "engine/log.h"
#include "engine/tween/core.h"

namespace engine {

using tween_detail::TweenCore;

namespace {

// Controls on a nested tween would fight its sequence, which owns its timeline.
TweenCore* TopLevel(TweenCore* core, const char* what) {
    // A null core passes through without a warning, so calls on an inactive handle stay silent.
    if (core && core->parent) {
        Debug::LogWarning(std::string("Tween::") + what +
                          ": the tween belongs to a sequence; control the sequence instead");
        return nullptr;
    }
    return core;
}

// Delay and loops fix a nested tween's slot on its sequence's timeline.
bool LayoutFree(TweenCore* core, const char* what) {
    // Reads core at once, so callers must rule out null first.
    if (core->parent) {
        Debug::LogWarning(std::string("Tween::") + what +
                          ": the tween is already in a sequence; set it before Append/Join/Insert");
        return false;
    }
    return true;
}

}  // namespace

TweenCore* TweenHandle::Core() const {
    // The owner pointer may outlive its scheduler, so it is checked before being dereferenced. The
    // serial tells apart a later scheduler placed at the same address.
    if (!id_.owner || !Tweens::IsLive(id_.owner, id_.ownerSerial)) return nullptr;
    return id_.owner->Resolve(id_);
}

// ---- reading ----

bool TweenHandle::IsActive() const {
    return Core() != nullptr;
}

bool TweenHandle::IsPlaying() const {
    const TweenCore* c = Core();
    // A tween still waiting out its delay counts as playing, since only these two flags are
    // tested.
    return c && !c->paused && !c->completed;
}

bool TweenHandle::IsComplete() const {
    const TweenCore* c = Core();
    return c && c->completed;
}

bool TweenHandle::IsNested() const {
    const TweenCore* c = Core();
    return c && c->parent;
}

float TweenHandle::Duration(bool includeLoops) const {
    const TweenCore* c = Core();
    if (!c) return 0;
    if (!includeLoops) return static_cast<float>(c->LoopDuration());
    const int64_t n = c->LoopCount();
    // A negative count stands for endless looping and must not reach the multiplication below.
    if (n < 0) return std::numeric_limits<float>::infinity();
    return static_cast<float>(c->LoopDuration() * static_cast<double>(n));
}

float TweenHandle::Elapsed() const {
    const TweenCore* c = Core();
    // time includes the delay, so with a delay of 0.5 a time of 0.3 reads as 0 and a time of 0.7
    // as 0.2.
    return c ? static_cast<float>(std::max(c->time - c->delay, 0.0)) : 0.0f;
}

int TweenHandle::CompletedLoops() const {
    const TweenCore* c = Core();
    if (!c) return 0;
    if (!c->completed) return static_cast<int>(c->loop);
    const int64_t n = c->LoopCount();
    // An endless tween that was completed ended inside loop index loop, so that loop is counted
    // too: index 2 gives 3.
    return static_cast<int>(n < 0 ? c->loop + 1 : n);
}

// ---- control ----

void TweenHandle::Kill(bool complete) const {
    if (TweenCore* c = TopLevel(Core(), "Kill")) id_.owner->KillCore(c, complete);
}

void TweenHandle::Complete(bool withCallbacks) const {
    if (TweenCore* c = TopLevel(Core(), "Complete")) id_.owner->CompleteCore(c, withCallbacks);
}

void TweenHandle::Pause() const {
    if (TweenCore* c = TopLevel(Core(), "Pause")) c->paused = true;
}

void TweenHandle::Play() const {
    if (TweenCore* c = TopLevel(Core(), "Play")) c->paused = false;
}

void TweenHandle::TogglePause() const {
    if (TweenCore* c = TopLevel(Core(), "TogglePause")) c->paused = !c->paused;
}

void TweenHandle::Restart(bool includeDelay) const {
    TweenCore* c = TopLevel(Core(), "Restart");
    if (!c) return;
    // Going back to the start writes values, so a tween whose linked object is gone is killed
    // before GotoTime can run.
    if (c->LinkLost()) {
        id_.owner->KillCore(c, false);
        return;
    }
    // Before the start no start value has been read, so there is nothing to put back.
    if (c->started) c->GotoTime(0, tween_detail::kFireNone);
    // GotoTime can run the caller's setter, which may kill this very tween; it must not be revived
    // below.
    if (c->killed) return;
    c->completed = false;
    // Time counts from before the delay, so beginning at delay skips the wait: with a delay of
    // 0.5, 0 waits again and 0.5 starts at once.
    c->time = includeDelay ? 0.0 : c->delay;
    c->paused = false;
}

void TweenHandle::Rewind() const {
    TweenCore* c = TopLevel(Core(), "Rewind");
    if (!c) return;
    if (c->LinkLost()) {
        id_.owner->KillCore(c, false);
        return;
    }
    if (c->started) c->GotoTime(0, tween_detail::kFireNone);
    if (c->killed) return;
    c->completed = false;
    c->time = 0;
    c->paused = true;
}

// ---- settings ----

void TweenHandle::DoSetEase(Ease ease, float overshootOrAmplitude, float period) const {
    if (TweenCore* c = Core()) {
        c->ease = ease;
        c->easeOvershoot = overshootOrAmplitude;
        c->easePeriod = period;
        // A named ease replaces a custom curve. DoSetEaseFunction leaves the named ease and its
        // parameters stored.
        c->easeFunction = nullptr;
    }
}

void TweenHandle::DoSetEaseFunction(EaseFunction ease) const {
    if (TweenCore* c = Core()) c->easeFunction = ease;
}

void TweenHandle::DoSetDelay(float seconds) const {
    TweenCore* c = Core();
    if (!c || !LayoutFree(c, "SetDelay")) return;
    // time already contains the delay, so changing it now would shift the position reached.
    if (c->started) {
        Debug::LogWarning("Tween::SetDelay: the tween has already started; delay unchanged");
        return;
    }
    c->delay = std::max(0.0f, seconds);
}

void TweenHandle::DoSetLoops(int count, LoopType type) const {
    TweenCore* c = Core();
    if (!c || !LayoutFree(c, "SetLoops")) return;
    // Any negative count becomes -1 and 0 becomes 1, so -5 is endless and 0 plays once.
    c->loops = count < 0 ? -1 : std::max(count, 1);
    c->loopType = type;
}

void TweenHandle::DoSetRelative(bool relative) const {
    TweenCore* c = Core();
    if (!c) return;
    if (c->started) {
        Debug::LogWarning("Tween::SetRelative: the tween has already read its start value; unchanged");
        return;
    }
    c->relative = relative;
}

void TweenHandle::DoSetUpdate(bool realTime) const {
    TweenCore* c = Core();
    if (!c || !LayoutFree(c, "SetUpdate")) return;
    c->realTime = realTime;
}

void TweenHandle::DoSetAutoKill(bool autoKill) const {
    if (TweenCore* c = Core()) c->autoKill = autoKill;
}

void TweenHandle::DoSetTarget(const void* target) const {
    if (TweenCore* c = Core()) c->target = target;
}

void TweenHandle::DoSetLink(GameObject* object) const {
    if (TweenCore* c = Core()) {
        c->link = Ref<GameObject>(object);
        // Remembers that an object was given, which the weak reference alone can't tell once the
        // object is gone.
        c->linked = object != nullptr;
    }
}

// Each hook holds one callback: setting it again replaces the former one, and an empty function
// clears it. The assignment destroys the old callable, which is why a running callback must not
// replace itself.
void TweenHandle::DoSetHook(Hook hook, std::function<void()> callback) const {
    TweenCore* c = Core();
    if (!c) return;
    switch (hook) {
        case Hook::Start:
            c->hooks.onStart = std::move(callback);
            break;
        case Hook::Update:
            c->hooks.onUpdate = std::move(callback);
            break;
        case Hook::StepComplete:
            c->hooks.onStepComplete = std::move(callback);
            break;
        case Hook::Complete:
            c->hooks.onComplete = std::move(callback);
            break;
        case Hook::Kill:
            c->hooks.onKill = std::move(callback);
            break;
    }
}

}  // namespace engine
