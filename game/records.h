#pragma once
// Reading the game's persisted JSON records field by field. A field that is absent keeps the
// record's value; a field of the wrong type makes the whole record unreadable, so a damaged
// record is never half applied.

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/object.h"

namespace pinwood::records {

/// Collects the first problem while fields are read.
struct Reader {
    const engine::Json& json;
    std::string error;

    bool Ok() const { return error.empty(); }

    void Int(const char* key, int32_t& out) {
        auto it = json.find(key);
        if (it == json.end() || !Ok()) return;
        if (it->is_number_integer()) {
            const auto v = it->get<int64_t>();
            if (v >= INT32_MIN && v <= INT32_MAX) {
                out = static_cast<int32_t>(v);
                return;
            }
        } else if (it->is_number_float()) {
            const double d = it->get<double>();
            if (std::isfinite(d) && d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX) {
                out = static_cast<int32_t>(d);
                return;
            }
        }
        Fail(key, "a 32-bit integer");
    }
    void Float(const char* key, float& out) {
        auto it = json.find(key);
        if (it == json.end() || !Ok()) return;
        if (it->is_number() && std::isfinite(it->get<double>())) {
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
        for (const auto& v : *it) {
            if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
                Fail(key, "a list of integers");
                return;
            }
            values.push_back(static_cast<int32_t>(v.get<int64_t>()));
        }
        out = std::move(values);
        if (present) *present = true;
    }

  private:
    void Fail(const char* key, const char* expected) {
        error = std::string("\"") + key + "\" should be " + expected + " but is " + json[key].dump();
    }
};

}  // namespace pinwood::records
