#pragma once
// How a wire record is written: one table per record, X(key, member, type) in the record's JSON
// key order, declares the members and gives to_json and from_json, so each key is written once.
//
//   #define VESK_GA_RESPONSE_FIELDS(X) X("t", Timestamp, OptString)
//   struct GAResponse { VESK_GA_RESPONSE_FIELDS(VESK_RECORD_MEMBER) };
//   // in the .cpp:
//   VESK_ANSWER_JSON(GAResponse, VESK_GA_RESPONSE_FIELDS, "GA")
//
// Writing is the same for every record: every member is written, an optional string that was never
// set as null. Reading follows one of two rules:
//   - a request (VESK_REQUEST_JSON): a string absent or null reads as absent; another member takes
//     its default when absent and must be of its kind when present (null included);
//   - an answer (VESK_ANSWER_JSON): the text must be a JSON object; a member absent or null keeps its
//     default. A string of the wrong kind throws under both rules.
// Failures are exceptions (nlohmann's, or std::invalid_argument naming the record); the request
// runner turns them into an error callback.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesk {

/// The SDK's JSON value: the key order of a record is part of its contract.
using Json = nlohmann::ordered_json;

using OptString = std::optional<std::string>;
/// Configuration values by key, as the configuration answer carries them.
using ConfigValues = std::map<std::string, std::string>;

namespace json {

/// Optional string to JSON: null when absent.
Json Str(const OptString& s);

/// Whether a JSON number fits the integer type T: a whole value in its range, or a finite float
/// whose whole part is (nlohmann converts 2.7 to 2, but 1e99 or NaN to an int is undefined).
template <class T>
bool FitsInteger(const Json& v) {
    using Limits = std::numeric_limits<T>;
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(Limits::max());
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if constexpr (std::is_signed_v<T>)
            return i >= static_cast<int64_t>(Limits::min()) && i <= static_cast<int64_t>(Limits::max());
        else
            return i >= 0 && static_cast<uint64_t>(i) <= static_cast<uint64_t>(Limits::max());
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        const double above = std::ldexp(1.0, Limits::digits);  // the first whole value past max
        const double below = std::is_signed_v<T> ? -above : -1.0;
        return (std::is_signed_v<T> ? d >= below : d > below) && d < above;  // false for NaN
    }
    return true;  // not a number: nlohmann's own kind check applies
}

/// Whether a JSON number is within the floating type T's range (1e99 is not a float: converted
/// it would be infinite, and written back as null).
template <class T>
bool FitsFloating(const Json& v) {
    return !v.is_number() || std::fabs(v.get<double>()) <= static_cast<double>(std::numeric_limits<T>::max());
}

/// A member's value as T. A number member that does not fit (FitsInteger, FitsFloating) throws
/// std::invalid_argument naming the record (when given) and the key, instead of wrapping,
/// converting undefinedly or becoming infinite.
template <class T>
T GetMember(const Json& v, const char* key, const char* record = nullptr) {
    bool fits = true;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) fits = FitsInteger<T>(v);
    if constexpr (std::is_floating_point_v<T>) fits = FitsFloating<T>(v);
    if (!fits)
        throw std::invalid_argument((record ? std::string(record) + " " : std::string()) + "\"" + key +
                                    "\" is out of range: " + v.dump());
    return v.template get<T>();
}
/// A string member: absent or null reads as absent; anything but a string throws.
OptString ReadStr(const Json& j, const char* key);

template <class T>
struct IsIntegerList : std::false_type {};
template <class U, class A>
struct IsIntegerList<std::vector<U, A>>
    : std::bool_constant<std::is_integral_v<U> && !std::is_same_v<U, bool>> {};

/// A whole value as T, checked as GetMember checks a member; the entries of a list of integers too.
template <class T>
T GetValue(const Json& v, const char* what) {
    if constexpr (IsIntegerList<T>::value) {
        if (v.is_array())
            for (const Json& e : v)
                if (!FitsInteger<typename T::value_type>(e))
                    throw std::invalid_argument(std::string(what) + " holds " + e.dump() + ", out of range");
    }
    return GetMember<T>(v, what);
}

/// Writes one member: an optional string via Str, values as a JSON object (null when absent),
/// anything else as nlohmann writes it.
void Write(Json& j, const char* key, const OptString& value);
void Write(Json& j, const char* key, const std::optional<ConfigValues>& values);
template <class T>
void Write(Json& j, const char* key, const T& value) {
    j[key] = value;
}
/// An optional nested record: null when absent.
template <class R>
void Write(Json& j, const char* key, const std::optional<R>& value) {
    j[key] = value ? Json(*value) : Json(nullptr);
}

/// Reads the members of a request record.
class RequestReader {
  public:
    explicit RequestReader(const Json& j) : j_(j) {}
    void operator()(const char* key, OptString& value) const { value = ReadStr(j_, key); }
    /// An optional nested record: absent or null reads as absent.
    template <class R>
    void operator()(const char* key, std::optional<R>& value) const {
        value.reset();
        if (auto it = j_.find(key); it != j_.end() && !it->is_null()) value = it->template get<R>();
    }
    /// Absent: the default stays; present: must convert (nlohmann's `value`, which also refuses
    /// a text that is not an object), an integer within its type's range.
    template <class T>
    void operator()(const char* key, T& value) const {
        if (j_.is_object()) {
            if (auto it = j_.find(key); it != j_.end()) value = GetMember<T>(*it, key);
            return;
        }
        value = j_.value(key, value);
    }

  private:
    const Json& j_;
};

/// Reads the members of an answer record; `name` says whose answer it is in error messages
/// ("GA answer is not a JSON object").
class AnswerReader {
  public:
    AnswerReader(const Json& j, const char* name);
    void operator()(const char* key, OptString& value) const { value = ReadStr(j_, key); }
    /// Values are text; numbers a service writes bare are read as their JSON text, flags as "1"
    /// or "0" (what the configuration's flag reader takes as true and false), null as the empty
    /// text.
    void operator()(const char* key, std::optional<ConfigValues>& values) const;
    /// An optional nested record: absent or null reads as absent.
    template <class R>
    void operator()(const char* key, std::optional<R>& value) const {
        value.reset();
        if (auto it = j_.find(key); it != j_.end() && !it->is_null()) value = it->template get<R>();
    }
    template <class T>
    void operator()(const char* key, T& value) const {
        if (auto it = j_.find(key); it != j_.end() && !it->is_null()) value = GetMember<T>(*it, key, name_);
    }

  private:
    const Json& j_;
    const char* name_;
};

}  // namespace json

}  // namespace vesk

/// Declares a member from a table row; members start at their type's empty value.
#define VESK_RECORD_MEMBER(key, field, type) type field{};

#define VESK_RECORD_WRITE_MEMBER(key, field, type) ::vesk::json::Write(j, key, r.field);
#define VESK_RECORD_READ_MEMBER(key, field, type) read(key, r.field);

/// to_json of a record that is only ever written.
#define VESK_RECORD_TO_JSON(Type, FIELDS)  \
    void to_json(Json& j, const Type& r) { \
        j = Json::object();                \
        FIELDS(VESK_RECORD_WRITE_MEMBER)   \
    }

/// to_json and from_json of a request record.
#define VESK_REQUEST_JSON(Type, FIELDS)            \
    VESK_RECORD_TO_JSON(Type, FIELDS)              \
    void from_json(const Json& j, Type& r) {       \
        const ::vesk::json::RequestReader read(j); \
        r = Type{};                                \
        FIELDS(VESK_RECORD_READ_MEMBER)            \
    }

/// to_json and from_json of an answer record.
#define VESK_ANSWER_JSON(Type, FIELDS, name)            \
    VESK_RECORD_TO_JSON(Type, FIELDS)                   \
    void from_json(const Json& j, Type& r) {            \
        const ::vesk::json::AnswerReader read(j, name); \
        r = Type{};                                     \
        FIELDS(VESK_RECORD_READ_MEMBER)                 \
    }
