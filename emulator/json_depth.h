#pragma once
// How deep a JSON text nests, found by one flat pass over its characters. Every text from outside
// (request bodies, admin bodies, scenario files) is measured before it is parsed: a parsed
// document is copied and destroyed recursively, so a deeply nested one would overflow the stack.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::emulator {

/// The deepest nesting the emulator accepts: far beyond any record the services exchange.
inline constexpr size_t kMaxJsonDepth = 64;

/// The deepest nesting of arrays and objects in `text` (0 for a scalar), counting brackets outside
/// strings; it does not check that the text is JSON. Stops counting once past `limit`.
size_t JsonDepth(std::string_view text, size_t limit = kMaxJsonDepth);

/// Whether `text` nests no deeper than kMaxJsonDepth.
inline bool WithinJsonDepth(std::string_view text) {
    return JsonDepth(text) <= kMaxJsonDepth;
}

/// The reason given when a text nests too deep.
std::string JsonTooDeepReason();

}  // namespace vesk::emulator
