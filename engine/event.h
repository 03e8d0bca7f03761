#pragma once
// Multicast callbacks: subscribers are called in the order they subscribed. Subscribing or
// unsubscribing from inside a callback is safe; a callback removed mid-call is not called later
// in that same call.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
  public:
    using Callback = std::function<void(Args...)>;
    using Token = uint64_t;

    /// Subscribe; keep the token to unsubscribe.
    Token Add(Callback callback) {
        const Token t = next_++;
        entries_.push_back({t, std::move(callback)});
        return t;
    }
    Token operator+=(Callback callback) { return Add(std::move(callback)); }
    void Remove(Token token) {
        for (auto& e : entries_)
            if (e.token == token) e.token = 0;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : entries_) e.token = 0;
        if (depth_ == 0) Compact();
    }
    bool Empty() const {
        for (const auto& e : entries_)
            if (e.token) return false;
        return true;
    }
    size_t Count() const {
        size_t n = 0;
        for (const auto& e : entries_) n += e.token ? 1 : 0;
        return n;
    }

    void Invoke(Args... args) {
        ++depth_;
        const size_t n = entries_.size();  // late subscribers wait for the next call
        for (size_t i = 0; i < n; ++i)
            if (entries_[i].token && entries_[i].callback) {
                // Copy: the callback may unsubscribe itself, which must not destroy it mid-call.
                Callback cb = entries_[i].callback;
                cb(args...);
            }
        if (--depth_ == 0) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

  private:
    struct Entry {
        Token token;
        Callback callback;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return e.token == 0; });
    }
    std::vector<Entry> entries_;
    Token next_ = 1;
    int depth_ = 0;
};

}  // namespace engine
