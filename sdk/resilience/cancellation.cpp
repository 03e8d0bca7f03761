/*
 * Keeps callbacks by number in a state that a source and its tokens share, and gives each
 * registration the number that removes its entry again. The mutex guards the flag and the map but
 * is released before callbacks run, so a callback may itself call Reset, Register or IsCancelled.
 * Registrations hold the state weakly and may outlive it.
 */
#include "sdk/resilience/cancellation.h"

#include <vector>

namespace vesk::resilience {

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& o) noexcept {
    if (this != &o) {
        Reset();
        _state = std::move(o._state);
        _id = o._id;
        o._id = 0;
    }
    return *this;
}

void CancellationRegistration::Reset() {
    // Id 0 marks an empty registration; nextId starts at 1, so no stored entry has it.
    if (_id == 0) return;
    if (const auto s = _state.lock()) {
        std::lock_guard lock(s->mutex);
        s->callbacks.erase(_id);
    }
    _id = 0;
    _state.reset();
}

bool CancellationToken::IsCancelled() const {
    if (!_state) return false;
    std::lock_guard lock(_state->mutex);
    return _state->cancelled;
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!_state) return {};
    {
        std::lock_guard lock(_state->mutex);
        if (!_state->cancelled) {
            const uint64_t id = _state->nextId++;
            _state->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(_state, id);
        }
    }
    // Already cancelled: the map will not be run again, so the callback runs here, outside the
    // lock.
    callback();
    return {};
}

void CancellationSource::Cancel() {
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->cancelled) return;
        _state->cancelled = true;
        for (auto& [id, callback] : _state->callbacks) run.push_back(std::move(callback));
        _state->callbacks.clear();
    }
    for (auto& callback : run) callback();
}

bool CancellationSource::IsCancelled() const {
    std::lock_guard lock(_state->mutex);
    return _state->cancelled;
}

}  // namespace vesk::resilience
