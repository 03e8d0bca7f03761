#pragma once
// Cancellation: a source that cancels once, and the tokens it hands out. A token tells whether its
// source was cancelled and runs registered callbacks at the cancellation, on the cancelling thread
// (at once, when registered after it). Safe for use from any thread.
//
//   CancellationSource source;
//   CancellationRegistration r = source.Token().Register([] { /* stop waiting */ });
//   source.Cancel();   // runs the callback; later Cancel calls do nothing

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vesk::resilience {

namespace detail {
struct CancellationState {
    std::mutex mutex;
    bool cancelled = false;
    uint64_t nextId = 1;
    std::map<uint64_t, std::function<void()>> callbacks;
};
}  // namespace detail

/// Unregisters its callback when it goes (or at Reset); a callback already running finishes.
class CancellationRegistration {
  public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, uint64_t id)
        : _state(std::move(state)), _id(id) {}
    ~CancellationRegistration() { Reset(); }
    CancellationRegistration(CancellationRegistration&& o) noexcept
        : _state(std::move(o._state)), _id(o._id) {
        o._id = 0;
    }
    CancellationRegistration& operator=(CancellationRegistration&& o) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    void Reset();

  private:
    std::weak_ptr<detail::CancellationState> _state;
    uint64_t _id = 0;
};

class CancellationToken {
  public:
    /// A token that is never cancelled.
    CancellationToken() = default;
    bool IsCancelled() const;
    /// Runs `callback` when the source is cancelled (now, when it is already).
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

  private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> s) : _state(std::move(s)) {}
    std::shared_ptr<detail::CancellationState> _state;
};

class CancellationSource {
  public:
    CancellationSource() : _state(std::make_shared<detail::CancellationState>()) {}
    CancellationToken Token() const { return CancellationToken(_state); }
    /// Cancels once: the registered callbacks run now, on this thread.
    void Cancel();
    bool IsCancelled() const;

  private:
    std::shared_ptr<detail::CancellationState> _state;
};

}  // namespace vesk::resilience
