#pragma once
// VeskBehaviour: the base of every SDK scene behaviour. It holds no state; it gives the SDK's
// assertion operations, which hand the check, its text and this behaviour to AssertionUtility.

#include <string>
#include <string_view>

#include "engine/object.h"
#include "sdk/core/assertions.h"

namespace vesk {

class VeskBehaviour : public engine::Behaviour {
  public:
    /// `value` is anything that tests as a pointer (raw pointer, Ref, smart pointer, function).
    template <class P>
    void AssertNotNull(const P& value, std::string_view fieldName) const {
        AssertionUtility::Check(static_cast<bool>(value), std::string(fieldName) + " is not set", this);
    }
    void Assert(bool condition, std::string_view message) const {
        AssertionUtility::Check(condition, message, this);
    }
    /// Editor-time twins: checked only while AssertionUtility's editor checks are on.
    template <class P>
    void EditorAssertNotNull(const P& value, std::string_view fieldName) const {
        AssertionUtility::Check(static_cast<bool>(value), std::string(fieldName) + " is not set", this, true);
    }
    void EditorAssert(bool condition, std::string_view message) const {
        AssertionUtility::Check(condition, message, this, true);
    }
};

}  // namespace vesk
