/*
 * Runs work at set times from a multimap sorted by due time, on a thread of its own or inside
 * Advance. Both take the earliest timer out under the mutex, unlock, run it and lock again, so
 * work may call After, Cancel or Now. Timers due at the same time run in the order they were
 * added.
 */
#include "sdk/resilience/scheduler.h"

#include <chrono>

namespace vesk::resilience {

namespace {

template <class Map>
bool EraseTimer(Map& timers, PolicyScheduler::TimerId id) {
    // The key is the due time, so an id takes a linear search. A timer already taken out to run is
    // not found, which gives Cancel its false.
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->second.first == id) {
            timers.erase(it);
            return true;
        }
    return false;
}

}  // namespace

// ---- ThreadScheduler ----

ThreadScheduler::ThreadScheduler() : _thread([this] { Loop(); }) {}

ThreadScheduler::~ThreadScheduler() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _timers.clear();
    }
    _wake.notify_all();
    // Waits for work already running to end. If that work calls After, it gets an id, but
    // _stopping keeps the timer from being stored.
    _thread.join();
}

double ThreadScheduler::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

PolicyScheduler::TimerId ThreadScheduler::After(double seconds, std::function<void()> work) {
    std::lock_guard lock(_mutex);
    const TimerId id = _next++;
    if (_stopping) return id;
    _timers.emplace(Now() + seconds, std::make_pair(id, std::move(work)));
    // The new timer may be due before the one the loop sleeps for: asleep until 10, it must wake
    // to run one due at 4.
    _wake.notify_all();
    return id;
}

bool ThreadScheduler::Cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    return EraseTimer(_timers, id);
}

void ThreadScheduler::Loop() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (_timers.empty()) {
            _wake.wait(lock);
            continue;
        }
        const double due = _timers.begin()->first;
        const double now = Now();
        if (due > now) {
            // The wait can end early, through a new timer or for no reason, so the loop looks at
            // everything afresh.
            _wake.wait_for(lock, std::chrono::duration<double>(due - now));
            continue;
        }
        std::function<void()> work = std::move(_timers.begin()->second.second);
        _timers.erase(_timers.begin());
        lock.unlock();
        work();
        lock.lock();
    }
}

// ---- ManualScheduler ----

double ManualScheduler::Now() const {
    std::lock_guard lock(_mutex);
    return _now;
}

PolicyScheduler::TimerId ManualScheduler::After(double seconds, std::function<void()> work) {
    std::lock_guard lock(_mutex);
    const TimerId id = _next++;
    _timers.emplace(_now + seconds, std::make_pair(id, std::move(work)));
    return id;
}

bool ManualScheduler::Cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    return EraseTimer(_timers, id);
}

void ManualScheduler::Advance(double seconds) {
    std::unique_lock lock(_mutex);
    const double end = _now + seconds;
    // The map is read again each round, so timers added by the work count too. From 0 with a timer
    // at 3 that sets another 3 s on, Advance(7) runs them at 3 and 6, leaves the one at 9 and ends
    // at 7.
    while (!_timers.empty() && _timers.begin()->first <= end) {
        const double due = _timers.begin()->first;
        // Keeps time from going back for a timer set with a negative delay.
        if (due > _now) _now = due;
        std::function<void()> work = std::move(_timers.begin()->second.second);
        _timers.erase(_timers.begin());
        lock.unlock();
        work();
        lock.lock();
    }
    _now = end;
}

size_t ManualScheduler::Pending() const {
    std::lock_guard lock(_mutex);
    return _timers.size();
}

}  // namespace vesk::resilience
