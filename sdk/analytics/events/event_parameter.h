#pragma once
// EventParameter: one key/value pair of an event, the value already in its text form. Numbers are
// written in the invariant culture: integers in decimal, floats in the general form with a '.'
// point, no grouping and no trailing ".0" (at most 7 significant digits for a float, 15 for a
// double):
//
//   EventParameter("duration", 2.5f);   // "2.5"
//   EventParameter("level", 12);        // "12"
//   EventParameter("cost", 100.0);      // "100"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesk::analytics {

/// "1" or "0": how an event's own flags travel.
inline std::string Flag(bool value) {
    return value ? "1" : "0";
}
/// General numeric form, at most 7 significant digits.
std::string FormatFloat(float value);
/// General numeric form, at most 15 significant digits.
std::string FormatDouble(double value);
/// The double a float's text stands for: 1.783f gives 1.783, where a plain widening gives
/// 1.7829999923706055. Where a float goes out as a double, it goes out as what it reads as.
double WidenFloat(float value);

struct EventParameter {
    std::string Key;
    std::string Value;

    EventParameter(std::string key, int32_t value);
    EventParameter(std::string key, int64_t value);
    EventParameter(std::string key, float value);
    EventParameter(std::string key, double value);
    EventParameter(std::string key, std::string value);
    EventParameter(std::string key, const char* value);
    EventParameter(std::string key, std::string_view value);
};

/// A value of an extra-parameter map. monostate is a null value: it is skipped.
using ExtraValue = std::variant<std::monostate, int32_t, int64_t, float, double, bool, std::string>;
/// Extra parameters, in the order they are appended ("an ordered map"). Keys may repeat; the
/// first value of a key wins over later ones, and a fixed parameter wins over an extra one.
using ExtraParams = std::vector<std::pair<std::string, ExtraValue>>;

/// The text an extra value is sent as: numbers by their kind, booleans "True"/"False", texts
/// unchanged; null gives nothing.
std::optional<std::string> ExtraText(const ExtraValue& value);

}  // namespace vesk::analytics
