#pragma once
// Calls by name, so that a layout file can wire a control to a behaviour's operation: the file
// says "this button calls OnShopButton on the object at HUD", the behaviour says which names it
// answers to. A behaviour opts in by implementing IHandlerTarget:
//
//   bool OnHandlerCall(HandlerCall& call) override {
//       return call.Match("OnShopButton", [this] { OnShopButton(); }) ||
//              call.Match("OnStarPressed", [this](int i) { OnStarPressed(i); }) ||
//              UIElement::OnHandlerCall(call);   // the base's names too
//   }
//
// A handler takes no argument or one int, float, bool, string or Vec2; the layout gives the
// argument ("arg"), or the event passes its own (a link's id, a scroll position). Calls reach a
// behaviour whether or not it is enabled: screens are wired to Activate while they are disabled.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class HandlerCall {
  public:
    enum class Mode : uint8_t {
        Invoke,  ///< call the matching handler
        Probe,   ///< only say whether one matches
        List,    ///< collect every name offered (error messages)
    };
    HandlerCall(std::string_view name, const Json& arg, Mode mode = Mode::Invoke)
        : name_(name), arg_(arg), mode_(mode) {}

    std::string_view Name() const { return name_; }
    const Json& Arg() const { return arg_; }
    const std::vector<std::string>& Names() const { return names_; }

    /// Offer one handler; true (and called, in Invoke mode) when the name is the one asked for.
    template <class F>
    bool Match(std::string_view name, F&& handler) {
        if (mode_ == Mode::List) {
            names_.emplace_back(name);
            return false;
        }
        if (name != name_) return false;
        if (mode_ == Mode::Probe) return true;
        CallWith(handler, &std::decay_t<F>::operator());
        return true;
    }

  private:
    template <class F, class C, class R>
    void CallWith(F& f, R (C::*)() const) {
        f();
    }
    template <class F, class C, class R, class A>
    void CallWith(F& f, R (C::*)(A) const) {
        f(Convert<std::decay_t<A>>());
    }
    template <class F, class C, class R>
    void CallWith(F& f, R (C::*)()) {
        f();
    }
    template <class F, class C, class R, class A>
    void CallWith(F& f, R (C::*)(A)) {
        f(Convert<std::decay_t<A>>());
    }
    template <class T>
    T Convert() const;

    std::string_view name_;
    const Json& arg_;
    Mode mode_;
    std::vector<std::string> names_;
};

template <>
int HandlerCall::Convert<int>() const;
template <>
float HandlerCall::Convert<float>() const;
template <>
bool HandlerCall::Convert<bool>() const;
template <>
std::string HandlerCall::Convert<std::string>() const;
template <>
Vec2 HandlerCall::Convert<Vec2>() const;

/// Implemented by behaviours whose operations layouts may call by name.
class IHandlerTarget {
  public:
    virtual ~IHandlerTarget() = default;
    virtual bool OnHandlerCall(HandlerCall& call) = 0;
};

/// One wired call of a control: which object, which handler, which argument.
struct PersistentCall {
    Ref<GameObject> target;
    std::string component;  ///< registered type name to ask only, or "" for every behaviour
    std::string handler;
    Json arg;  ///< null: the event's own argument, if it has one
};

/// Call a handler by name on the first matching component of target (then the object's own
/// "SetActive"). False (with an error line) when nothing answers.
bool InvokeHandler(GameObject* target, const std::string& component, const std::string& handler,
                   const Json& arg);
/// Whether something on target answers to the name (no call is made).
bool HasHandler(GameObject* target, const std::string& component, const std::string& handler);
/// Every handler name the object's behaviours offer (for messages).
std::vector<std::string> HandlerNames(GameObject* target);

namespace ui_detail {
inline Json ToJson() {
    return nullptr;
}
inline Json ToJson(const std::string& s) {
    return s;
}
inline Json ToJson(int v) {
    return v;
}
inline Json ToJson(float v) {
    return v;
}
inline Json ToJson(bool v) {
    return v;
}
inline Json ToJson(Vec2 v) {
    return Json::array({v.x, v.y});
}
}  // namespace ui_detail

/// A control's event: calls wired in the layout (first, in file order) and listeners added in code.
template <class... Args>
class UIEvent {
  public:
    using Token = typename Event<Args...>::Token;

    Token AddListener(std::function<void(Args...)> listener) { return listeners_.Add(std::move(listener)); }
    void RemoveListener(Token token) { listeners_.Remove(token); }
    /// Drops the code listeners; wired calls stay (they belong to the layout).
    void RemoveAllListeners() { listeners_.Clear(); }
    void AddPersistent(PersistentCall call) { persistent_.push_back(std::move(call)); }
    const std::vector<PersistentCall>& Persistent() const { return persistent_; }
    size_t ListenerCount() const { return listeners_.Count(); }

    void Invoke(Args... args) {
        const size_t n = persistent_.size();  // a handler may add calls; they wait for the next time
        for (size_t i = 0; i < n && i < persistent_.size(); ++i) {
            const PersistentCall& c = persistent_[i];
            GameObject* go = c.target.Get();
            if (!go) continue;
            const Json arg = c.arg.is_null() ? ui_detail::ToJson(args...) : c.arg;
            InvokeHandler(go, c.component, c.handler, arg);
        }
        listeners_.Invoke(args...);
    }

  private:
    Event<Args...> listeners_;
    std::vector<PersistentCall> persistent_;
};

}  // namespace engine
