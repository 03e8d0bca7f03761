/*
 * Turns numbers, flags and texts into the text a parameter carries. Floats and doubles share one
 * routine that differs only in its digit count, and integers go through a plain decimal writer.
 * The constructors convert once, so Value needs no later formatting, and ExtraText applies the
 * same formatters to the variant of an extra parameter.
 */
#include "sdk/analytics/events/event_parameter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vesk::analytics {

namespace {

// The general form at `digits` significant digits: fixed notation while the exponent lies in
// [-4, digits), scientific ("1E+15") beyond, trailing zeros and a bare point dropped. to_chars is
// locale-independent, so the point is '.' whatever LC_NUMERIC says.
std::string General(double value, int digits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";  // -0 too
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    if (ec != std::errc()) return "0";
    // to_chars writes a small 'e': 0.00001 comes out as "1e-05" and leaves as "1E-05". Fixed
    // notation holds no 'e' and passes unchanged.
    for (char* p = buf; p != end; ++p)
        if (*p == 'e') *p = 'E';
    return std::string(buf, end);
}

}  // namespace

std::string FormatFloat(float value) {
    // Widening is exact, so the rounding to 7 digits hides the float's binary tail: 0.1f gives
    // "0.1", where 15 digits would give "0.100000001490116".
    return General(static_cast<double>(value), 7);
}

std::string FormatDouble(double value) {
    return General(value, 15);
}

double WidenFloat(float value) {
    // NaN and the infinities skip the round trip through text.
    if (!std::isfinite(value)) return static_cast<double>(value);
    // The shortest text that reads back as this float, read as a double.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double wide = 0;
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, wide).ec != std::errc())
        return static_cast<double>(value);
    return wide;
}

namespace {
template <class T>
std::string Decimal(T value) {
    // The longest value, INT64_MIN, takes 20 characters with its sign.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}
}  // namespace

EventParameter::EventParameter(std::string key, int32_t value) : Key(std::move(key)), Value(Decimal(value)) {}
EventParameter::EventParameter(std::string key, int64_t value) : Key(std::move(key)), Value(Decimal(value)) {}
EventParameter::EventParameter(std::string key, float value)
    : Key(std::move(key)), Value(FormatFloat(value)) {}
EventParameter::EventParameter(std::string key, double value)
    : Key(std::move(key)), Value(FormatDouble(value)) {}
EventParameter::EventParameter(std::string key, std::string value)
    : Key(std::move(key)), Value(std::move(value)) {}
// A null pointer becomes an empty value, since building a std::string from null is undefined.
// Without this overload a literal would be ambiguous between std::string and std::string_view.
EventParameter::EventParameter(std::string key, const char* value)
    : Key(std::move(key)), Value(value ? value : "") {}
EventParameter::EventParameter(std::string key, std::string_view value) : Key(std::move(key)), Value(value) {}

std::optional<std::string> ExtraText(const ExtraValue& value) {
    struct Visitor {
        // Null gives no text at all, which callers can tell from an empty string's "".
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        std::optional<std::string> operator()(int32_t v) const { return Decimal(v); }
        std::optional<std::string> operator()(int64_t v) const { return Decimal(v); }
        std::optional<std::string> operator()(float v) const { return FormatFloat(v); }
        std::optional<std::string> operator()(double v) const { return FormatDouble(v); }
        std::optional<std::string> operator()(bool v) const { return std::string(v ? "True" : "False"); }
        std::optional<std::string> operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace vesk::analytics
