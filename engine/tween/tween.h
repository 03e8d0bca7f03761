#pragma once
// Tweens: values animated over time (float, int, Vec2, Vec3, Color, Quat through a getter and a
// setter), sequences of them, loops, delayed calls, and the scheduler that advances them each
// frame. Builds on the engine core only; shortcuts over engine types are in engine/tween/shortcuts.h.
//
//   Tweens& tweens = Tweens::Get();
//   tweens.To([&] { return score; }, [&](int v) { score = v; }, 250, 0.6f).SetEase(Ease::Linear);
//   Sequence seq = CreateSequence();
//   seq.Append(ScaleTo(t, 1.2f, 0.1f)).Append(ScaleTo(t, 1.0f, 0.1f)).AppendCallback([] { Ping(); });
//   DelayedCall(1.5f, [] { ShowHint(); });  // real time: runs while the game is paused
//
// Timing rule. A tween created during a frame does not advance in that frame; from the next frame
// on it advances by each frame's delta (Time::DeltaTime, or Time::UnscaledDeltaTime after
// SetUpdate(true)) in the PostUpdate phase: after behaviours' Update and routines, before
// LateUpdate. A 0.2 s tween stepped at exact 1/60 s frames therefore ends on the 12th frame after
// the one it was created in. Time comparisons allow kTweenTimeEpsilon, so float sums of frame
// deltas never push an end to the next frame. Time left over past a delay or a loop end carries on
// into what follows in the same frame.
//
// Semantics follow the common game tween libraries:
// - The default ease of a tween is OutQuad; of a sequence, Linear.
// - Start values are read when the tween actually starts (after its delay; inside a sequence,
//   when the sequence's playhead reaches it), so "to X" starts from wherever the value is then.
// - SetRelative: the end value is an offset from the start value.
// - Loops: Restart jumps back to the start, Yoyo plays back (the ease mirrored in time),
//   Incremental carries on from the previous loop's end (rotations and sequences restart instead).
//   -1 loops forever. A delay is waited once.
// - Kill() leaves values where they are; Kill(true) and Complete() jump to the end first and fire
//   OnComplete once. For a tween looping forever, "the end" is the end of the current loop.
// - A tween linked to a GameObject (SetLink; shortcuts link automatically) is killed, without
//   writing, once that object is destroyed or being destroyed (inside a sequence it only stops
//   writing; the sequence plays on).
// - A tween added to a sequence belongs to it: it is started, completed and killed by the sequence
//   and cannot be controlled on its own any more (the calls warn and do nothing).
//
// Handles. Tween and Sequence are small id-based handles, cheap to copy. Once the tween is killed
// (including the automatic kill when it completes) a handle reads as inactive, and every call on
// it does nothing. A default-constructed handle is inactive.
//
// Everything here is main-thread only. Callbacks run inside Tweens::Update or inside the control
// call that caused them. They may create, kill or complete any tween, their own included; they
// must not replace the callback that is running, nor call Tweens::Update.
//
// Per frame the scheduler does not allocate: creating tweens and setting callbacks may, advancing
// them does not. Killed tweens are freed after the update that follows.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/tween/ease.h"

namespace engine {

class GameObject;
class Tweens;
class Tween;
class Sequence;

namespace tween_detail {
class TweenCore;
class SequenceCore;
template <class T>
inline constexpr bool kTweenable =
    std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Vec2> ||
    std::is_same_v<T, Vec3> || std::is_same_v<T, Color> || std::is_same_v<T, Quat>;
}  // namespace tween_detail

/// Slack, in seconds, when comparing a tween's time with its ends and loop boundaries.
inline constexpr double kTweenTimeEpsilon = 1e-5;

enum class LoopType : uint8_t {
    Restart,      ///< each loop starts again from the start value
    Yoyo,         ///< every other loop plays backwards (ping-pong)
    Incremental,  ///< each loop continues from the previous end (value tweens; sequences restart)
};

/// Identity of a tween inside its scheduler. Used by the tween folder to make handles.
struct TweenId {
    Tweens* owner = nullptr;
    uint32_t ownerSerial = 0;
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool operator==(const TweenId&) const = default;
};

/// What every handle can read and do. The setters live in TweenSettings so they chain with the
/// handle's own type.
class TweenHandle {
  public:
    /// Alive: not killed (a completed tween is killed unless SetAutoKill(false)).
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    /// Active, not paused and not yet complete.
    bool IsPlaying() const;
    /// Reached its end (only observable with SetAutoKill(false); otherwise it is killed).
    bool IsComplete() const;
    /// Inside a sequence.
    bool IsNested() const;
    /// Seconds of one loop, or of all loops (infinity when looping forever); delay excluded.
    float Duration(bool includeLoops = true) const;
    /// Seconds played since the tween started, delay excluded.
    float Elapsed() const;
    /// Loops finished so far.
    int CompletedLoops() const;

    /// Without completing, values stay where they are. With completing, the tween jumps to its end
    /// and fires OnComplete first (a sequence's inner callbacks are skipped, as in Complete()).
    void Kill(bool complete = false) const;
    /// Jump to the end and fire OnComplete. For sequences, the callbacks inside (AppendCallback
    /// and the nested tweens' own) fire only when withCallbacks is true.
    void Complete(bool withCallbacks = false) const;
    void Pause() const;
    void Play() const;
    void TogglePause() const;
    /// Back to the start (values included) and play again; start values are kept from the first
    /// start, so a "to" tween replays the same path.
    void Restart(bool includeDelay = true) const;
    /// Back to the start (values included) and pause.
    void Rewind() const;

    const TweenId& Id() const { return id_; }
    bool operator==(const TweenHandle& o) const { return id_ == o.id_; }

  protected:
    TweenHandle() = default;
    explicit TweenHandle(const TweenId& id) : id_(id) {}

    tween_detail::TweenCore* Core() const;
    void DoSetEase(Ease ease, float overshootOrAmplitude, float period) const;
    void DoSetEaseFunction(EaseFunction ease) const;
    void DoSetDelay(float seconds) const;
    void DoSetLoops(int count, LoopType type) const;
    void DoSetRelative(bool relative) const;
    void DoSetUpdate(bool realTime) const;
    void DoSetAutoKill(bool autoKill) const;
    void DoSetTarget(const void* target) const;
    void DoSetLink(GameObject* object) const;
    enum class Hook : uint8_t { Start, Update, StepComplete, Complete, Kill };
    void DoSetHook(Hook hook, std::function<void()> callback) const;

    TweenId id_;
};

/// The chainable settings, returning the handle's own type.
template <class Self>
class TweenSettings : public TweenHandle {
  public:
    Self SetEase(Ease ease) const {
        DoSetEase(ease, 0, 0);
        return self();
    }
    /// overshootOrAmplitude and period as in EaseValue.
    Self SetEase(Ease ease, float overshootOrAmplitude, float period = 0) const {
        DoSetEase(ease, overshootOrAmplitude, period);
        return self();
    }
    Self SetEase(EaseFunction ease) const {
        DoSetEaseFunction(ease);
        return self();
    }
    /// Wait this long before starting (and before reading start values). Before it starts only.
    Self SetDelay(float seconds) const {
        DoSetDelay(seconds);
        return self();
    }
    /// count -1 loops forever (not allowed inside a sequence: there it plays once).
    Self SetLoops(int count, LoopType type = LoopType::Restart) const {
        DoSetLoops(count, type);
        return self();
    }
    /// End value = start + the given value. Before it starts only.
    Self SetRelative(bool relative = true) const {
        DoSetRelative(relative);
        return self();
    }
    /// true: advance on real time, ignoring the time scale.
    Self SetUpdate(bool realTime) const {
        DoSetUpdate(realTime);
        return self();
    }
    /// false: stay alive (and controllable) at the end instead of being killed.
    Self SetAutoKill(bool autoKill = true) const {
        DoSetAutoKill(autoKill);
        return self();
    }
    /// Tag for Tweens::KillTarget and IsTweening (shortcuts set their transform).
    Self SetTarget(const void* target) const {
        DoSetTarget(target);
        return self();
    }
    /// Kill without writing once this object is destroyed (null unlinks).
    Self SetLink(GameObject* object) const {
        DoSetLink(object);
        return self();
    }

    /// When it starts, after its delay (start values have just been read).
    Self OnStart(std::function<void()> cb) const {
        DoSetHook(Hook::Start, std::move(cb));
        return self();
    }
    /// After each update that moved it.
    Self OnUpdate(std::function<void()> cb) const {
        DoSetHook(Hook::Update, std::move(cb));
        return self();
    }
    /// At the end of each loop (the last one included).
    Self OnStepComplete(std::function<void()> cb) const {
        DoSetHook(Hook::StepComplete, std::move(cb));
        return self();
    }
    /// Once, when it reaches its end.
    Self OnComplete(std::function<void()> cb) const {
        DoSetHook(Hook::Complete, std::move(cb));
        return self();
    }
    /// When it is killed, however that happens (completion included; not when the runtime shuts down).
    Self OnKill(std::function<void()> cb) const {
        DoSetHook(Hook::Kill, std::move(cb));
        return self();
    }

  protected:
    using TweenHandle::TweenHandle;

  private:
    Self self() const { return static_cast<const Self&>(*this); }
};

/// Handle to a tween (a value tween, a delayed call, or a sequence seen as one step).
class Tween final : public TweenSettings<Tween> {
  public:
    Tween() = default;
    explicit Tween(const TweenId& id) : TweenSettings(id) {}
};

/// Handle to a sequence: tweens, intervals and callbacks laid out on one timeline. A sequence is
/// built in the frame it is created and starts on the next; after that it can't be changed.
/// Nested tweens keep their own delay and (finite) loops inside their slot.
class Sequence final : public TweenSettings<Sequence> {
  public:
    Sequence() = default;
    explicit Sequence(const TweenId& id) : TweenSettings(id) {}
    operator Tween() const { return Tween(id_); }  // NOLINT: a sequence is a tween

    /// At the end of the timeline.
    Sequence Append(const Tween& tween) const;
    /// At the start, pushing everything else later.
    Sequence Prepend(const Tween& tween) const;
    /// At the start time of the last step added (tween, interval or callback).
    Sequence Join(const Tween& tween) const;
    /// At this time from the sequence's start (may overlap others, may extend the timeline).
    Sequence Insert(float atSeconds, const Tween& tween) const;
    Sequence AppendInterval(float seconds) const;
    Sequence PrependInterval(float seconds) const;
    /// A callback at the end of the timeline (fires once each time the playhead passes it).
    Sequence AppendCallback(std::function<void()> callback) const;
    Sequence PrependCallback(std::function<void()> callback) const;
    Sequence InsertCallback(float atSeconds, std::function<void()> callback) const;

  private:
    tween_detail::SequenceCore* Editable(const char* what) const;
    tween_detail::TweenCore* Resolve(const Tween& tween) const;
    Sequence Place(double at, const Tween& tween, const char* what, bool prepend) const;
};

/// The tween scheduler: a runtime service that advances every tween in FramePhase::PostUpdate.
/// Tests without a runtime may own one and call Update themselves.
class Tweens final : public RuntimeService {
  public:
    Tweens();
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    /// The current runtime's scheduler (created on first use).
    static Tweens& Get();

    /// Tween a value from what getter returns (when the tween starts) to end. The getter's return
    /// type picks the kind: float, int (rounded to even), Vec2, Vec3, Color or Quat (slerped).
    template <class Getter, class Setter, class V>
    Tween To(Getter getter, Setter setter, const V& end, float duration) {
        using T = std::decay_t<std::invoke_result_t<Getter&>>;
        static_assert(tween_detail::kTweenable<T>,
                      "To: the getter must return float, int, Vec2, Vec3, Color or Quat");
        return AddValue<T>(std::function<T()>(std::move(getter)), std::function<void(T)>(std::move(setter)),
                           T(end), duration, false);
    }
    /// Add `by` over the duration to whatever the value is each frame, so that several blendable
    /// tweens on one value add up (two +0.5 tweens end at start + 1). Not for Quat or int.
    template <class Getter, class Setter, class V>
    Tween BlendableBy(Getter getter, Setter setter, const V& by, float duration) {
        using T = std::decay_t<std::invoke_result_t<Getter&>>;
        static_assert(tween_detail::kTweenable<T> && !std::is_same_v<T, Quat> && !std::is_same_v<T, int>,
                      "BlendableBy: the getter must return float, Vec2, Vec3 or Color");
        return AddValue<T>(std::function<T()>(std::move(getter)), std::function<void(T)>(std::move(setter)),
                           T(by), duration, true);
    }
    /// Tween only the alpha of a colour; the other channels are read fresh each frame.
    Tween ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha,
                  float duration);
    /// An empty sequence to fill (Linear ease by default).
    Sequence CreateSequence();
    /// Call after this many seconds, on real time unless ignoreTimeScale is false. Kill the
    /// handle to cancel; SetLoops repeats it.
    Tween DelayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale = true);

    /// Kill every tween (not nested ones) whose target is `target`; returns how many.
    int KillTarget(const void* target, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(const void* target) const;
    /// Live tweens outside sequences.
    int ActiveCount() const;

    /// Advance every tween: scaledDt for normal ones, realDt for SetUpdate(true) ones.
    void Update(float scaledDt, float realDt);
    void OnFrame(FramePhase phase) override;

    // ---- used by the handles and the tween folder; not for game code ----
    static bool IsLive(const Tweens* owner, uint32_t serial);
    tween_detail::TweenCore* Resolve(const TweenId& id) const;
    Tween Add(std::unique_ptr<tween_detail::TweenCore> core);
    /// Move a top-level tween that has not started into a sequence; null when refused.
    std::unique_ptr<tween_detail::TweenCore> TakeForNesting(tween_detail::TweenCore* core);
    void KillCore(tween_detail::TweenCore* core, bool complete);
    void CompleteCore(tween_detail::TweenCore* core, bool withCallbacks);

    template <class T>
    Tween AddValue(std::function<T()> getter, std::function<void(T)> setter, T end, float duration,
                   bool blendable);

  private:
    struct Slot {
        tween_detail::TweenCore* core = nullptr;
        uint32_t generation = 1;
    };
    void Advance(float scaledDt, float realDt, int64_t skipFrame);
    void Register(tween_detail::TweenCore* core);
    void Release(tween_detail::TweenCore* core);
    void Compact();

    std::vector<std::unique_ptr<tween_detail::TweenCore>> active_;  // top level, in creation order
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    uint32_t serial_ = 0;
    bool updating_ = false;
    bool needsCompact_ = false;
};

extern template Tween Tweens::AddValue<float>(std::function<float()>, std::function<void(float)>, float,
                                              float, bool);
extern template Tween Tweens::AddValue<int>(std::function<int()>, std::function<void(int)>, int, float, bool);
extern template Tween Tweens::AddValue<Vec2>(std::function<Vec2()>, std::function<void(Vec2)>, Vec2, float,
                                             bool);
extern template Tween Tweens::AddValue<Vec3>(std::function<Vec3()>, std::function<void(Vec3)>, Vec3, float,
                                             bool);
extern template Tween Tweens::AddValue<Color>(std::function<Color()>, std::function<void(Color)>, Color,
                                              float, bool);
extern template Tween Tweens::AddValue<Quat>(std::function<Quat()>, std::function<void(Quat)>, Quat, float,
                                             bool);

// ---- the current runtime's scheduler, as game code reads it ----

template <class Getter, class Setter, class V>
Tween To(Getter getter, Setter setter, const V& end, float duration) {
    return Tweens::Get().To(std::move(getter), std::move(setter), end, duration);
}
template <class Getter, class Setter, class V>
Tween BlendableBy(Getter getter, Setter setter, const V& by, float duration) {
    return Tweens::Get().BlendableBy(std::move(getter), std::move(setter), by, duration);
}
inline Tween ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha,
                     float duration) {
    return Tweens::Get().ToAlpha(std::move(getter), std::move(setter), endAlpha, duration);
}
inline Sequence CreateSequence() {
    return Tweens::Get().CreateSequence();
}
inline Tween DelayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale = true) {
    return Tweens::Get().DelayedCall(seconds, std::move(callback), ignoreTimeScale);
}

}  // namespace engine
