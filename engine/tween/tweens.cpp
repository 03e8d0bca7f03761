#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/time.h"
#include "engine/tween/core.h"

namespace engine {

using tween_detail::DelayCore;
using tween_detail::SequenceCore;
using tween_detail::TweenCore;

namespace {

// Schedulers alive now, so that a handle outliving its runtime reads as inactive instead of
// touching freed memory. Serials tell apart a new scheduler built at a freed one's address.
struct LiveScheduler {
    const Tweens* owner;
    uint32_t serial;
};
std::vector<LiveScheduler>& LiveSchedulers() {
    static std::vector<LiveScheduler> live;
    return live;
}
uint32_t gLastSerial = 0;

// Frees the slots first, so that every handle already reads as dead inside OnKill.
void FireKillHooks(TweenCore* core) {
    if (SequenceCore* seq = core->AsSequence())
        for (SequenceCore::Item& item : seq->items)
            if (item.tween) FireKillHooks(item.tween.get());
    if (core->hooks.onKill) core->hooks.onKill();
}

}  // namespace

Tweens::Tweens() : serial_(++gLastSerial) {
    LiveSchedulers().push_back({this, serial_});
    active_.reserve(64);
    slots_.reserve(64);
    freeSlots_.reserve(64);
}

// No callbacks here: the runtime tears down the scene before its services.
Tweens::~Tweens() {
    auto& live = LiveSchedulers();
    live.erase(
        std::remove_if(live.begin(), live.end(), [this](const LiveScheduler& s) { return s.owner == this; }),
        live.end());
}

Tweens& Tweens::Get() {
    return Runtime::Get().Service<Tweens>();
}

bool Tweens::IsLive(const Tweens* owner, uint32_t serial) {
    for (const LiveScheduler& s : LiveSchedulers())
        if (s.owner == owner && s.serial == serial) return true;
    return false;
}

tween_detail::TweenCore* Tweens::Resolve(const TweenId& id) const {
    if (id.owner != this || id.ownerSerial != serial_ || id.slot >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.slot];
    return slot.generation == id.generation ? slot.core : nullptr;
}

// ---- creating ----

void Tweens::Register(TweenCore* core) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
        freeSlots_.reserve(slots_.size());  // so that killing never allocates
    }
    slots_[index].core = core;
    core->id = TweenId{this, serial_, index, slots_[index].generation};
}

Tween Tweens::Add(std::unique_ptr<TweenCore> core) {
    Runtime* rt = Runtime::Current();
    core->bornFrame = rt && rt->InFrame() ? Time::FrameCount() : -1;
    Register(core.get());
    const Tween handle(core->id);
    active_.push_back(std::move(core));
    return handle;
}

Tween Tweens::ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha,
                      float duration) {
    if (!getter || !setter) {
        Debug::LogError("Tweens::ToAlpha: the getter and the setter must both be set; no tween made");
        return Tween();
    }
    auto get = [getter] { return getter().a; };
    auto set = [getter, setter](float a) {
        Color c = getter();
        c.a = a;
        setter(c);
    };
    return AddValue<float>(get, set, endAlpha, duration, false);
}

Sequence Tweens::CreateSequence() {
    return Sequence(Add(std::make_unique<SequenceCore>()).Id());
}

Tween Tweens::DelayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale) {
    auto core = std::make_unique<DelayCore>(std::max(0.0f, seconds), std::move(callback));
    core->realTime = ignoreTimeScale;
    core->ease = Ease::Linear;
    return Add(std::move(core));
}

std::unique_ptr<TweenCore> Tweens::TakeForNesting(TweenCore* core) {
    if (core->parent || core->started || core->time > 0 || core->killed) return nullptr;
    for (auto it = active_.rbegin(); it != active_.rend(); ++it) {
        if (it->get() != core) continue;
        needsCompact_ = true;
        return std::move(*it);  // leaves a null entry, so an update in progress keeps its place
    }
    return nullptr;
}

// ---- killing and completing ----

void Tweens::Release(TweenCore* core) {
    core->killed = true;
    Slot& slot = slots_[core->id.slot];
    slot.core = nullptr;
    ++slot.generation;
    freeSlots_.push_back(core->id.slot);
    if (SequenceCore* seq = core->AsSequence())
        for (SequenceCore::Item& item : seq->items)
            if (item.tween) Release(item.tween.get());
}

void Tweens::KillCore(TweenCore* core, bool complete) {
    if (!core || core->killed) return;
    if (complete && !core->completed && !core->LinkLost()) {
        core->CompleteNow({true, false});
        if (core->killed) return;  // its OnComplete killed it
    }
    Release(core);
    needsCompact_ = true;
    FireKillHooks(core);
}

void Tweens::CompleteCore(TweenCore* core, bool withCallbacks) {
    if (!core || core->killed) return;
    if (core->LinkLost()) {
        KillCore(core, false);
        return;
    }
    core->CompleteNow({true, withCallbacks});
    if (!core->killed && core->completed && core->autoKill) KillCore(core, false);
}

int Tweens::KillTarget(const void* target, bool complete) {
    if (!target) return 0;
    int count = 0;
    // Only the tweens alive now: ones their OnComplete starts on the same target live on.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenCore* core = active_[i].get();
        if (!core || core->killed || core->target != target) continue;
        KillCore(core, complete);
        ++count;
    }
    return count;
}

int Tweens::KillAll(bool complete) {
    int count = 0;
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenCore* core = active_[i].get();
        if (!core || core->killed) continue;
        KillCore(core, complete);
        ++count;
    }
    return count;
}

bool Tweens::IsTweening(const void* target) const {
    if (!target) return false;
    for (const auto& core : active_)
        if (core && !core->killed && !core->completed && core->target == target) return true;
    return false;
}

int Tweens::ActiveCount() const {
    int count = 0;
    for (const auto& core : active_)
        if (core && !core->killed) ++count;
    return count;
}

// ---- advancing ----

void Tweens::Update(float scaledDt, float realDt) {
    Advance(scaledDt, realDt, -1);
}

void Tweens::OnFrame(FramePhase phase) {
    if (phase == FramePhase::PostUpdate)
        Advance(Time::DeltaTime(), Time::UnscaledDeltaTime(), Time::FrameCount());
}

// Walks the list by index up to its size at the start: tweens created by callbacks are appended
// and wait for the next update; killed ones stay in place, marked, until the compaction below.
void Tweens::Advance(float scaledDt, float realDt, int64_t skipFrame) {
    if (updating_) {
        Debug::LogError("Tweens::Update: called again from inside a tween callback; ignored");
        return;
    }
    updating_ = true;
    const double scaled = std::max(0.0f, scaledDt);
    const double real = std::max(0.0f, realDt);
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenCore* core = active_[i].get();
        if (!core || core->killed || core->paused || core->completed) continue;
        if (skipFrame >= 0 && core->bornFrame == skipFrame) continue;  // created earlier this frame
        if (core->LinkLost()) {
            KillCore(core, false);
            continue;
        }
        const double dt = core->realTime ? real : scaled;
        if (dt <= 0 && core->started) continue;
        core->GotoTime(core->time + dt, tween_detail::kFireAll);
        if (!core->killed && core->completed && core->autoKill) KillCore(core, false);
    }
    updating_ = false;
    if (needsCompact_) Compact();
}

// Destroying a tween destroys its callbacks' captures, which may create or kill tweens; hence
// indices, a live size, and the flag cleared first.
void Tweens::Compact() {
    needsCompact_ = false;
    size_t kept = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        if (active_[i] && !active_[i]->killed) {
            if (kept != i) active_[kept] = std::move(active_[i]);
            ++kept;
        } else {
            std::unique_ptr<TweenCore> dead = std::move(active_[i]);
        }
    }
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(kept), active_.end());
}

}  // namespace engine
