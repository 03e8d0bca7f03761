#pragma once
// Routines: C++20 coroutines that run across frames. A routine is started on a behaviour
// (Behaviour::StartRoutine) and runs at once until its first wait; the runtime resumes it after
// the behaviours' Update of a later frame when its wait is over. It stops when it returns, when
// stopped by handle, or when its owner is destroyed or its object deactivated.
//
//   Routine Blink(Renderer* r) {
//       for (;;) {
//           co_await WaitSeconds(0.5f);      // scaled time: stalls while the time scale is 0
//           co_await WaitRealSeconds(0.1f);  // real time: goes on regardless
//           co_await NextFrame();
//           co_await WaitUntil([&] { return ready; });
//           co_await Other();                // a nested routine; resumes here when it ends
//       }
//   }

#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/object.h"

namespace engine {

class Behaviour;

class Routine {
  public:
    enum class Wait : uint8_t { None, Frame, Scaled, Real, Until, While, Child };

    struct promise_type {
        Wait wait = Wait::None;
        int64_t waitFrame = 0;
        double until = 0;
        std::function<bool()> predicate;
        std::coroutine_handle<promise_type> child;
        std::coroutine_handle<promise_type> parent;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    /// Give up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }
    bool Valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine runs it as a child of the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

  private:
    Handle h_;
};

/// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume once this many scaled seconds have passed (never while the time scale is 0).
struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume once this many real seconds have passed, whatever the time scale.
struct WaitRealSeconds {
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume on the first later frame where the predicate holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

/// Resume on the first later frame where the predicate no longer holds.
struct WaitWhile {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

/// Names a started routine; stays valid (and harmless) after the routine ended.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t Id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const RoutineHandle&) const = default;

  private:
    uint64_t id_ = 0;
};

/// Runs the started routines; owned by the runtime.
class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();

    /// Start on an owner (may be null for runtime-owned work). Runs to the first wait now.
    RoutineHandle Start(Routine routine, Behaviour* owner);
    void Stop(RoutineHandle handle);
    void StopAll(const Behaviour* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const;

    /// Resume every routine whose wait is over; drop the ended and stopped ones.
    void Tick();
    /// Destroy every routine now.
    void Clear();

  private:
    struct Entry {
        Routine::Handle root;
        Ref<Behaviour> owner;
        bool owned = false;
        bool stopped = false;
        uint64_t id = 0;
    };
    static bool Ready(const Routine::promise_type& p);
    void Sweep();

    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    bool ticking_ = false;
};

}  // namespace engine
