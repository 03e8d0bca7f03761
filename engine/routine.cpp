/*
 * Drives coroutines across frames: a started routine runs to its first wait, and each wait object
 * records in the promise what must hold before the next resume. Tick follows the child links from
 * each root entry to the innermost waiting frame, tests it with Ready and resumes it, then climbs
 * back through the parents of frames that finished. The scheduler owns only the root frames; a
 * nested frame belongs to the Routine being awaited. Stopping marks an entry, and Sweep destroys
 * marked frames once no pass is running.
 */
#include "engine/routine.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {

namespace {
void SetWait(Routine::Handle h, Routine::Wait wait, double until = 0) {
    auto& p = h.promise();
    p.wait = wait;
    p.until = until;
    p.waitFrame = Time::FrameCount();
}
}  // namespace

// The exception ends here: the coroutine goes on to its final suspend and counts as done, so an
// awaiting parent resumes as if the child had returned.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        Debug::LogException("Routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// The child runs at once inside the parent's co_await. The links are set first so that, if it
// suspends, Tick can find it below the parent.
bool Routine::await_suspend(Handle parent) {
    h_.promise().parent = parent;
    parent.promise().child = h_;
    parent.promise().wait = Wait::Child;
    h_.resume();
    if (h_.done()) {
        parent.promise().child = nullptr;
        parent.promise().wait = Wait::None;
        return false;  // ended at once: carry on in the parent
    }
    return true;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    SetWait(h, Routine::Wait::Frame);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    SetWait(h, Routine::Wait::Scaled, Time::TimeSinceStart() + seconds);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    SetWait(h, Routine::Wait::Real, Time::UnscaledTime() + seconds);
}

void WaitUntil::await_suspend(Routine::Handle h) {
    SetWait(h, Routine::Wait::Until);
    h.promise().predicate = std::move(predicate);
}

void WaitWhile::await_suspend(Routine::Handle h) {
    SetWait(h, Routine::Wait::While);
    h.promise().predicate = std::move(predicate);
}

// ---- scheduler ----

RoutineScheduler::RoutineScheduler() {
    entries_.reserve(256);
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Behaviour* owner) {
    if (!routine.Valid()) return {};
    Routine::Handle h = routine.Release();
    const uint64_t id = nextId_++;
    h.resume();  // run to the first wait
    if (h.done()) {
        // A routine without waits never gets an entry; its handle has an id, but IsRunning says
        // false.
        h.destroy();
        return RoutineHandle(id);
    }
    Entry e;
    e.root = h;
    e.owner = owner;
    // Remembered apart from the Ref, which turns null when the owner dies and would then look like
    // runtime-owned work.
    e.owned = owner != nullptr;
    e.id = id;
    entries_.push_back(std::move(e));
    return RoutineHandle(id);
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (Entry& e : entries_)
        if (e.id == handle.Id()) e.stopped = true;
    // During Tick the stopped frame may be the one executing, so destroying it is left to the
    // Sweep that ends the pass.
    if (!ticking_) Sweep();
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
    bool any = false;
    for (Entry& e : entries_)
        if (e.owned && (e.owner.Get() == owner || !e.owner)) {
            e.stopped = true;
            any = true;
        }
    if (any && !ticking_) Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.id == handle.Id() && !e.stopped && !e.root.done(); });
}

size_t RoutineScheduler::Count() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const Entry& e) { return !e.stopped && !e.root.done(); }));
}

bool RoutineScheduler::Ready(const Routine::promise_type& p) {
    const Runtime::TimeState& t = Runtime::Get().TimeData();
    if (t.frameCount <= p.waitFrame) return false;  // never resume in the frame that started the wait
    switch (p.wait) {
        case Routine::Wait::None:
        case Routine::Wait::Frame:
            return true;
        case Routine::Wait::Scaled:
            // The slack accepts a deadline missed only by rounding in the summed time.
            return t.time + 1e-9 >= p.until;
        case Routine::Wait::Real:
            return t.unscaledTime + 1e-9 >= p.until;
        case Routine::Wait::Until:
            // An empty predicate never ends this wait, while it ends a While wait on the next
            // frame.
            return p.predicate && p.predicate();
        case Routine::Wait::While:
            return !p.predicate || !p.predicate();
        case Routine::Wait::Child:
            return false;
    }
    return false;
}

void RoutineScheduler::Tick() {
    ticking_ = true;
    const size_t count = entries_.size();  // routines started during this pass wait for the next
    // Indexed, since a resumed routine may start another and reallocate entries_.
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].stopped) continue;
        if (entries_[i].owned) {
            Behaviour* owner = entries_[i].owner.Get();
            if (!owner || owner->IsDestroying() || !owner->gameObject()->ActiveInHierarchy()) {
                entries_[i].stopped = true;
                continue;
            }
        }
        Routine::Handle leaf = entries_[i].root;
        while (leaf.promise().child) leaf = leaf.promise().child;
        if (!Ready(leaf.promise())) continue;
        // Cleared before the resume, because the body may install a new predicate for its next
        // wait.
        leaf.promise().predicate = nullptr;
        leaf.resume();
        // A finished child hands control back to its parent in the same frame.
        while (leaf.done() && leaf.promise().parent && !entries_[i].stopped) {
            // Read first, as the resume may free the leaf. If A awaits B and B awaits C, the end
            // of C can finish B and continue A within this one pass.
            Routine::Handle parent = leaf.promise().parent;
            parent.promise().child = nullptr;
            parent.promise().wait = Routine::Wait::None;
            parent.resume();  // the parent's co_await returns and frees the child
            leaf = parent;
        }
    }
    ticking_ = false;
    Sweep();
}

void RoutineScheduler::Sweep() {
    auto dead = [](const Entry& e) { return e.stopped || e.root.done(); };
    for (Entry& e : entries_)
        if (dead(e)) {
            // Entries hold plain handles, so erasing one frees nothing; the frame has to be
            // destroyed by hand first.
            e.root.destroy();
            e.root = nullptr;
        }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.root; }),
                   entries_.end());
}

// Frames are destroyed at once without a mark, so call this only while no routine is executing.
void RoutineScheduler::Clear() {
    for (Entry& e : entries_)
        if (e.root) e.root.destroy();
    entries_.clear();
}

}  // namespace engine
