#include "sdk/wire/tracker/tracker_wire.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

namespace vesk::tracker {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Written by walking the message's descriptor, so a field added to the schema travels in the store
// without a change here. The schema holds texts, 64-bit integers, messages and string maps only.

Json MessageToJson(const Message& m);

Json MapToJson(const Message& m, const FieldDescriptor* field) {
    const Reflection* r = m.GetReflection();
    std::map<std::string, std::string> sorted;  // entries leave a proto map in no fixed order
    for (int i = 0; i < r->FieldSize(m, field); ++i) {
        const Message& entry = r->GetRepeatedMessage(m, field, i);
        const Descriptor* d = entry.GetDescriptor();
        const Reflection* er = entry.GetReflection();
        sorted[er->GetString(entry, d->map_key())] = er->GetString(entry, d->map_value());
    }
    Json out = Json::object();
    for (auto& [k, v] : sorted) out[k] = v;
    return out;
}

Json MessageToJson(const Message& m) {
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    Json out = Json::object();
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        if (f->is_map()) {
            out[f->name()] = MapToJson(m, f);
        } else if (f->is_repeated() && f->type() == FieldDescriptor::TYPE_MESSAGE) {
            Json list = Json::array();
            for (int k = 0; k < r->FieldSize(m, f); ++k)
                list.push_back(MessageToJson(r->GetRepeatedMessage(m, f, k)));
            out[f->name()] = std::move(list);
        } else if (f->type() == FieldDescriptor::TYPE_MESSAGE) {
            out[f->name()] = MessageToJson(r->GetMessage(m, f));
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
            out[f->name()] = r->GetString(m, f);
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_INT64) {
            out[f->name()] = r->GetInt64(m, f);
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_UINT64) {
            out[f->name()] = r->GetUInt64(m, f);
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_BOOL) {
            out[f->name()] = r->GetBool(m, f);
        }
    }
    return out;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool MessageFromJson(const Json& j, Message& m, const std::string& where, std::string* error) {
    if (!j.is_object()) return Fail(error, where + " is not an object");
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        const auto it = j.find(f->name());
        if (it == j.end() || it->is_null()) continue;
        const Json& v = *it;
        const std::string at = where + "." + f->name();
        if (f->is_map()) {
            if (!v.is_object()) return Fail(error, at + " is not an object of texts");
            for (const auto& [key, value] : v.items()) {
                if (!value.is_string()) return Fail(error, at + "." + key + " is not a text");
                Message* entry = r->AddMessage(&m, f);
                const Descriptor* ed = entry->GetDescriptor();
                entry->GetReflection()->SetString(entry, ed->map_key(), key);
                entry->GetReflection()->SetString(entry, ed->map_value(), value.get<std::string>());
            }
        } else if (f->is_repeated() && f->type() == FieldDescriptor::TYPE_MESSAGE) {
            if (!v.is_array()) return Fail(error, at + " is not an array");
            for (const Json& element : v)
                if (!MessageFromJson(element, *r->AddMessage(&m, f), at + "[]", error)) return false;
        } else if (f->type() == FieldDescriptor::TYPE_MESSAGE) {
            if (!MessageFromJson(v, *r->MutableMessage(&m, f), at, error)) return false;
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
            if (!v.is_string()) return Fail(error, at + " is not a text");
            r->SetString(&m, f, v.get<std::string>());
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_INT64) {
            if (!v.is_number_integer()) return Fail(error, at + " is not a whole number");
            if (v.is_number_unsigned() &&
                v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return Fail(error, at + " is out of range");
            r->SetInt64(&m, f, v.get<int64_t>());
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_UINT64) {
            if (!v.is_number_unsigned()) return Fail(error, at + " is not a whole number of at least 0");
            r->SetUInt64(&m, f, v.get<uint64_t>());
        } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_BOOL) {
            if (!v.is_boolean()) return Fail(error, at + " is not true or false");
            r->SetBool(&m, f, v.get<bool>());
        }
    }
    return true;
}

}  // namespace

Json EventToJson(const analyticspb::Event& event) {
    return MessageToJson(event);
}

bool EventFromJson(const Json& json, analyticspb::Event& out, std::string* error) {
    out.Clear();
    if (MessageFromJson(json, out, "event", error)) return true;
    out.Clear();
    return false;
}

std::string EventsToJsonText(const std::vector<analyticspb::Event>& events) {
    Json list = Json::array();
    for (const analyticspb::Event& e : events) list.push_back(EventToJson(e));
    // Invalid UTF-8 in a text is replaced rather than losing the whole store.
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool EventsFromJsonText(const std::string& text, std::vector<analyticspb::Event>& out, std::string* error) {
    out.clear();
    const Json list = Json::parse(text, nullptr, false);
    if (list.is_discarded()) return Fail(error, "not JSON");
    if (!list.is_array()) return Fail(error, "not a JSON array");
    std::vector<analyticspb::Event> events(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        if (!EventFromJson(list[i], events[i], error)) {
            if (error) *error = "element " + std::to_string(i) + ": " + *error;
            return false;
        }
    out = std::move(events);
    return true;
}

std::string MapText(const google::protobuf::Map<std::string, std::string>& map) {
    std::map<std::string, std::string> sorted(map.begin(), map.end());
    std::string text = "{";
    for (const auto& [k, v] : sorted) {
        if (text.size() > 1) text += ", ";
        text += k;
        text += ": ";
        text += v;
    }
    text += '}';
    return text;
}

}  // namespace vesk::tracker
