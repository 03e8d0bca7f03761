/*
 * Measures nesting by counting brackets outside string literals, with no recursion and no check
 * that brackets match in kind.
 */
#include "emulator/json_depth.h"

namespace vesk::emulator {

size_t JsonDepth(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // Past the limit the answer is limit + 1.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::string JsonTooDeepReason() {
    return "the JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

}  // namespace vesk::emulator
