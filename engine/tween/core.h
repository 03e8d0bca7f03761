#pragma once
// Internal to the tween folder: the state behind a handle, and the timeline arithmetic shared by
// value tweens, delayed calls and sequences. Game code includes tween.h instead.
//
// A tween's playhead `time` runs from 0 through its delay and then through its loops. GotoTime
// moves it anywhere in that range; a subclass only renders a position inside one loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object.h"
#include "engine/tween/tween.h"

namespace engine::tween_detail {

/// Which callbacks a move fires: the tween's own hooks, and those inside it (a sequence's
/// callbacks and its children's hooks).
struct Fire {
    bool own = true;
    bool inner = true;
};
inline constexpr Fire kFireAll{true, true};
inline constexpr Fire kFireNone{false, false};

class SequenceCore;

class TweenCore {
  public:
    TweenCore() = default;
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    /// Seconds of one loop.
    virtual double LoopDuration() const = 0;
    virtual SequenceCore* AsSequence() { return nullptr; }
    /// Whether every loop crossed in one move must be rendered (sequences: their callbacks and
    /// children), or only where the playhead lands (value tweens).
    virtual bool RendersEveryLoop() const { return false; }

    /// Loops to play: -1 forever. A tween of no length plays once.
    int64_t LoopCount() const;
    /// Delay plus every loop; infinity when looping forever.
    double Span() const;

    /// Move the playhead (delay included) to t, applying values and firing callbacks on the way.
    void GotoTime(double t, Fire fire);
    /// Jump to the end, or to the end of the current loop when looping forever.
    void CompleteNow(Fire fire);

    /// Linked to an object that is gone or going: never write through it again.
    bool LinkLost() const { return linked && (!link || link->IsDestroying()); }
    float EaseAt(float t) const;

    struct Hooks {
        std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
    };

    // ---- settings ----
    Ease ease = Ease::OutQuad;
    float easeOvershoot = 0;
    float easePeriod = 0;
    EaseFunction easeFunction = nullptr;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool relative = false;
    bool realTime = false;
    bool autoKill = true;
    const void* target = nullptr;
    Ref<GameObject> link;
    bool linked = false;
    Hooks hooks;

    // ---- identity ----
    TweenId id;
    SequenceCore* parent = nullptr;
    int64_t bornFrame = -1;  // runtime frame it was created in, -1 between frames

    // ---- state ----
    double time = 0;   // playhead, delay included
    int64_t loop = 0;  // loop last rendered
    bool started = false;
    bool completed = false;
    bool killed = false;
    bool paused = false;

  protected:
    /// Read start values (called once, when the playhead first passes the delay).
    virtual void Startup() {}
    /// Show position pos (0..LoopDuration) of loop `loop`.
    virtual void Render(int64_t loop, double pos, Fire fire) = 0;
    /// A loop has been played to its end; wraps when another loop follows.
    virtual void LoopEnded(int64_t /*loop*/, bool /*wraps*/, Fire /*fire*/) {}
    /// Moving back from the start of `loop` into the end of the previous one.
    virtual void LoopUnwound(int64_t /*loop*/) {}

    /// Each GotoTime gets a new serial, so code that fired a callback can tell whether that
    /// callback killed or moved this tween and must stop.
    uint32_t MoveSerial() const { return moveSerial_; }
    bool Interrupted(uint32_t serial) const { return killed || moveSerial_ != serial; }
    bool FireHook(const std::function<void()>& hook, uint32_t serial) {
        if (hook) hook();
        return !Interrupted(serial);
    }

  private:
    void CompleteSteps(Fire fire);

    uint32_t moveSerial_ = 0;
    bool completing_ = false;
};

/// A tween that only waits (delayed calls): `call` runs at the end of each loop.
class DelayCore final : public TweenCore {
  public:
    DelayCore(double seconds, std::function<void()> call) : seconds_(seconds), call_(std::move(call)) {}
    double LoopDuration() const override { return seconds_; }

  protected:
    void Render(int64_t, double, Fire) override {}
    void LoopEnded(int64_t, bool, Fire fire) override {
        if (fire.own && call_) call_();
    }

  private:
    double seconds_;
    std::function<void()> call_;
};

/// Tweens and callbacks on one timeline, driven by the sequence's (eased) playhead.
class SequenceCore final : public TweenCore {
  public:
    struct Item {
        double at = 0;    // start on the timeline
        double span = 0;  // the tween's delay and loops
        std::unique_ptr<TweenCore> tween;
        std::function<void()> callback;
    };

    SequenceCore() { ease = Ease::Linear; }
    double LoopDuration() const override { return duration; }
    SequenceCore* AsSequence() override { return this; }
    bool RendersEveryLoop() const override { return true; }

    /// Keeps items ordered by start time; equal starts keep the order they were added in.
    void Insert(double at, std::unique_ptr<TweenCore> tween);
    void InsertCallback(double at, std::function<void()> callback);
    /// Push everything later (Prepend).
    void Shift(double seconds);

    std::vector<Item> items;
    double duration = 0;
    double lastStepStart = 0;  // where Join places the next tween

  protected:
    void Render(int64_t loop, double pos, Fire fire) override;
    void LoopEnded(int64_t loop, bool wraps, Fire fire) override;
    void LoopUnwound(int64_t loop) override;

  private:
    void MovePlayhead(double p, bool fireInner);

    double playhead_ = 0;
    // Callbacks exactly at the playhead fire when moving forward from here (a fresh start or a
    // restarted loop), but not after a ping-pong turn that already fired them.
    bool inclusiveStart_ = true;
};

/// A value driven through a getter and a setter.
template <class T>
class ValueTween final : public TweenCore {
  public:
    ValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, double duration,
               bool blendable);
    double LoopDuration() const override { return duration_; }

  protected:
    void Startup() override;
    void Render(int64_t loop, double pos, Fire fire) override;

  private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T end_;  // as given: absolute, or an offset when relative / blendable
    T start_{};
    T change_{};   // end - start (for Quat: the end rotation)
    T applied_{};  // blendable: the part of `end_` already added
    double duration_;
    bool blendable_;
};

}  // namespace engine::tween_detail
