/*
 * Finds the behaviour that answers to a handler name and turns the JSON argument into the type its
 * handler takes. Calling, probing and listing all run through Dispatch and differ only in the mode
 * of the HandlerCall they pass.
 */
#include "engine/ui/handlers.h"

#include "engine/log.h"

namespace engine {

// Goes through double, so 2.7 becomes 2. JSON true is not a number and gives 0.
template <>
int HandlerCall::Convert<int>() const {
    return arg_.is_number() ? static_cast<int>(arg_.get<double>()) : 0;
}
template <>
float HandlerCall::Convert<float>() const {
    return arg_.is_number() ? arg_.get<float>() : 0.0f;
}
template <>
bool HandlerCall::Convert<bool>() const {
    if (arg_.is_boolean()) return arg_.get<bool>();
    // Any non-zero number is true; strings, even "true", are false.
    return arg_.is_number() && arg_.get<double>() != 0;
}
template <>
std::string HandlerCall::Convert<std::string>() const {
    if (arg_.is_string()) return arg_.get<std::string>();
    // Other values arrive as their JSON text, so 3 becomes "3".
    return arg_.is_null() ? std::string() : arg_.dump();
}
template <>
Vec2 HandlerCall::Convert<Vec2>() const {
    if (arg_.is_array() && arg_.size() >= 2 && arg_[0].is_number() && arg_[1].is_number())
        return {arg_[0].get<float>(), arg_[1].get<float>()};
    return {};
}

namespace {

// The object's own operations, after its behaviours had their say.
bool ObjectHandler(GameObject* go, HandlerCall& call) {
    return call.Match("SetActive", [go](bool on) { go->SetActive(on); });
}

// The first component to accept ends the search. In List mode Match returns false, so all of them
// get to add their names.
bool Dispatch(GameObject* target, const std::string& component, HandlerCall& call) {
    if (!target) return false;
    const auto& comps = target->Components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->IsDestroying()) continue;
        if (!component.empty() && component != c->TypeName()) continue;
        if (auto* h = dynamic_cast<IHandlerTarget*>(c))
            if (h->OnHandlerCall(call)) return true;
    }
    // Naming a component rules out the object's own SetActive.
    return component.empty() && ObjectHandler(target, call);
}

}  // namespace

bool InvokeHandler(GameObject* target, const std::string& component, const std::string& handler,
                   const Json& arg) {
    HandlerCall call(handler, arg);
    if (Dispatch(target, component, call)) return true;
    Debug::LogError("UI: nothing on '" + (target ? target->Name() : std::string("(gone)")) + "' handles '" +
                    handler + "'");
    return false;
}

bool HasHandler(GameObject* target, const std::string& component, const std::string& handler) {
    // HandlerCall keeps a reference to its argument, so this must outlive the call.
    static const Json kNull;
    HandlerCall call(handler, kNull, HandlerCall::Mode::Probe);
    return Dispatch(target, component, call);
}

std::vector<std::string> HandlerNames(GameObject* target) {
    static const Json kNull;
    HandlerCall call("", kNull, HandlerCall::Mode::List);
    Dispatch(target, "", call);
    return call.Names();
}

}  // namespace engine
