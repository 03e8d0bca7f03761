#pragma once
// Text helpers shared by the SDK: positional formatting as the SDK's log lines and records are
// written ("{0} took {1}s"), numbers in the invariant culture (a '.' decimal point whatever the
// locale), booleans as "True"/"False", and fresh GUIDs in their standard text form.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vesk {

/// Text of a value: strings as they are, numbers in the invariant culture, bools "True"/"False".
inline std::string ToText(std::string_view s) {
    return std::string(s);
}
inline std::string ToText(const char* s) {
    return s ? std::string(s) : std::string();
}
inline std::string ToText(const std::string& s) {
    return s;
}
inline std::string ToText(bool b) {
    return b ? "True" : "False";
}
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) std::string ToText(T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}
template <class T>
requires std::is_enum_v<T> std::string ToText(T value) {
    return ToText(static_cast<std::underlying_type_t<T>>(value));
}

namespace detail {
std::string FormatImpl(std::string_view pattern, const std::string* args, size_t count);
}

/// "{0} and {1}" with the arguments' texts; "{{" and "}}" are literal braces; an index without an
/// argument is left as written.
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    const std::string texts[sizeof...(Args) + 1] = {ToText(args)..., std::string()};
    return detail::FormatImpl(pattern, texts, sizeof...(Args));
}

/// A new random GUID, lower-case standard form "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string NewGuid();

/// Milliseconds since the Unix epoch: the system clock, or the source a test set.
int64_t UnixMillis();
/// Where UnixMillis reads the time (tests step a fake wall clock); null goes back to the system
/// clock. Main thread only, like the code that reads it.
void SetUnixMillisSource(int64_t (*source)());

}  // namespace vesk
