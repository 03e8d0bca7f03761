#include "engine/json_reader.h"

#include <simdjson.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

namespace engine {

namespace {

// The parser kept per thread is made for documents up to this size at once (its buffers are
// about fourteen bytes for each byte, only the part a document uses ever touched), rather than
// grown as larger ones come: each growth would free the old buffers, and glibc then serves
// allocations of that size from the heap, where freed space stays with the process. Larger
// documents get a parser of their own.
constexpr size_t kKeptParserBytes = 256 * 1024;

Json Build(simdjson::dom::element e) {
    using Type = simdjson::dom::element_type;
    switch (e.type()) {
        case Type::ARRAY: {
            Json j = Json::array();
            auto& items = j.get_ref<Json::array_t&>();
            const simdjson::dom::array a = e.get_array().value_unsafe();
            items.reserve(a.size());
            for (simdjson::dom::element item : a) items.push_back(Build(item));
            return j;
        }
        case Type::OBJECT: {
            Json j = Json::object();
            auto& fields = j.get_ref<Json::object_t&>();
            const simdjson::dom::object o = e.get_object().value_unsafe();
            fields.reserve(o.size());
            for (simdjson::dom::key_value_pair field : o) {
                // A repeated key keeps its first place and takes the last value, as nlohmann reads it.
                auto placed = fields.emplace(std::string(field.key), nullptr);
                placed.first->second = Build(field.value);
            }
            return j;
        }
        case Type::INT64: {
            // nlohmann reads a number without sign as unsigned, one with a minus as signed.
            const int64_t i = e.get_int64().value_unsafe();
            return i >= 0 ? Json(static_cast<uint64_t>(i)) : Json(i);
        }
        case Type::UINT64:
            return Json(e.get_uint64().value_unsafe());
        case Type::DOUBLE:
            return Json(e.get_double().value_unsafe());
        case Type::STRING:
            return Json(std::string(e.get_string().value_unsafe()));
        case Type::BOOL:
            return Json(e.get_bool().value_unsafe());
        case Type::NULL_VALUE:
            break;
    }
    return Json();
}

// Whether the text may hold the integer "-0", which nlohmann reads as signed and simdjson gives as
// the same 0 as "0" (unsigned to nlohmann). Hits inside strings only cost the slow way.
bool MayHoldNegativeZero(std::string_view text) {
    for (size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
        const char next = at + 2 < text.size() ? text[at + 2] : ' ';
        if (next != '.' && next != 'e' && next != 'E' && (next < '0' || next > '9')) return true;
    }
    return false;
}

bool ParseWithNlohmann(std::string_view text, Json& out, std::string* error) {
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::exception& e) {
        out = Json();
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace

bool ParseJson(std::string_view text, Json& out, std::string* error) {
    thread_local simdjson::dom::parser kept;
    thread_local bool allocated = kept.allocate(kKeptParserBytes) == simdjson::SUCCESS;
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &kept;
    if (text.size() > kKeptParserBytes || !allocated) {
        own = std::make_unique<simdjson::dom::parser>();
        parser = own.get();
    }
    // The text is copied into a padded buffer: simdjson reads a little past the end.
    simdjson::dom::element root;
    if (MayHoldNegativeZero(text) ||
        parser->parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
        return ParseWithNlohmann(text, out, error);
    out = Build(root);
    return true;
}

}  // namespace engine
