#pragma once
// Reading the game's persisted JSON records field by field. A field that is absent keeps the
// record's value; a field of the wrong type makes the whole record unreadable, so a damaged
// record is never half applied.

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/player_prefs.h"

namespace pinwood::records {

/// Collects the first problem while fields are read.
struct Reader {
    const engine::Json& json;
    std::string error;

    bool Ok() const { return error.empty(); }

    void Int(const char* key, int32_t& out) {
        auto it = json.find(key);
        if (it == json.end() || !Ok()) return;
        if (!ToInt32(*it, out)) Fail(key, "a 32-bit integer");
    }
    void Float(const char* key, float& out) {
        auto it = json.find(key);
        if (it == json.end() || !Ok()) return;
        // Beyond the float range a value would read as infinity, which writes out as null: the
        // record would not read back.
        if (it->is_number() && std::isfinite(it->get<double>()) &&
            std::fabs(it->get<double>()) <= std::numeric_limits<float>::max()) {
            out = it->get<float>();
            return;
        }
        Fail(key, "a number");
    }
    void Bool(const char* key, bool& out) {
        auto it = json.find(key);
        if (it == json.end() || !Ok()) return;
        if (it->is_boolean()) {
            out = it->get<bool>();
            return;
        }
        Fail(key, "true or false");
    }
    void String(const char* key, std::string& out) {
        auto it = json.find(key);
        if (it == json.end() || !Ok()) return;
        if (it->is_string()) {
            out = it->get<std::string>();
            return;
        }
        Fail(key, "a string");
    }
    /// A list of ints; null reads as "none" (present = false).
    void IntList(const char* key, std::vector<int32_t>& out, bool* present = nullptr) {
        auto it = json.find(key);
        if (it == json.end() || !Ok()) return;
        if (it->is_null()) {
            out.clear();
            if (present) *present = false;
            return;
        }
        if (!it->is_array()) {
            Fail(key, "a list of integers");
            return;
        }
        std::vector<int32_t> values;
        // Entries read as single fields do: 3.0 is 3.
        for (const auto& v : *it) {
            int32_t value = 0;
            if (!ToInt32(v, value)) {
                Fail(key, "a list of integers");
                return;
            }
            values.push_back(value);
        }
        out = std::move(values);
        if (present) *present = true;
    }

    /// A JSON number that is a whole 32-bit value (3 or 3.0); false for anything else.
    static bool ToInt32(const engine::Json& v, int32_t& out) {
        if (v.is_number_integer()) {
            // Unsigned values above INT64_MAX read as negative through int64_t: check them apart.
            if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT32_MAX)) return false;
            const auto i = v.get<int64_t>();
            if (i < INT32_MIN || i > INT32_MAX) return false;
            out = static_cast<int32_t>(i);
            return true;
        }
        if (v.is_number_float()) {
            const double d = v.get<double>();
            if (!std::isfinite(d) || d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return false;
            out = static_cast<int32_t>(d);
            return true;
        }
        return false;
    }

  private:
    void Fail(const char* key, const char* expected) {
        error = std::string("\"") + key + "\" should be " + expected + " but is " + json[key].dump();
    }
};

/// Keeps a stored record that can't be used under "<key>.unreadable", then "<key>.unreadable.2", .3 ...:
/// a kept record is never overwritten, so a second bad record does not cost the first. The same text
/// already kept is not kept twice (a record that stays bad is not copied at every start). Returns the
/// key it is kept under.
inline std::string KeepAside(const std::string& key, const std::string& text) {
    constexpr int kMaxSlots = 1000;  // past this a store is being flooded; the first ones are kept
    const std::string base = key + ".unreadable";
    for (int n = 1; n <= kMaxSlots; ++n) {
        const std::string slot = n == 1 ? base : base + "." + std::to_string(n);
        if (!engine::PlayerPrefs::HasKey(slot) && engine::PlayerPrefs::StoredKind(slot).empty()) {
            engine::PlayerPrefs::SetString(slot, text);
            engine::PlayerPrefs::Save();
            return slot;
        }
        if (engine::PlayerPrefs::StoredText(slot) == text) return slot;
    }
    engine::Debug::LogError("records: " + std::to_string(kMaxSlots) + " unreadable " + key +
                            " records are kept already; this one is not");
    return "";
}

/// The record's JSON text under key; "" when none is stored. A value of another kind (an int, a float,
/// a blob the store could not load) is no record: it is kept aside (KeepAside) with one error line,
/// and "" is returned so that the caller starts afresh.
inline std::string ReadStoredRecord(const std::string& key, const char* fallback) {
    const std::string kind = engine::PlayerPrefs::StoredKind(key);
    if (kind.empty()) return "";
    if (kind == "string") return engine::PlayerPrefs::GetString(key, "");
    const std::string text = engine::PlayerPrefs::StoredText(key);
    const std::string slot = KeepAside(key, text);
    engine::Debug::LogError(key + ": the stored record is not text but " +
                            (kind == "skipped" ? std::string("a value the store can't load")
                                               : (kind == "int" ? "an " : "a ") + kind) +
                            " (" + text.substr(0, 80) + "); it is kept under \"" + slot + "\" and " +
                            fallback);
    return "";
}

}  // namespace pinwood::records
