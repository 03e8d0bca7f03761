#include "emulator/contract.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

#include "emulator/services.h"
#include "sdk/wire/consent_records.h"
#include "sdk/wire/endpoints.h"
#include "sdk/wire/request_records.h"
#include "sdk/wire/stepback_records.h"

namespace vesk::emulator {

namespace {

using Json = nlohmann::ordered_json;

// [SECTION] Kinds of values

enum class Kind { Text, TextOrNull, Integer, Number, Flag, Object, ObjectOrNull, List };

// A nested record checked as a whole object (the analytics event's device, app and so on).
struct NestedRecord {};

template <class T>
struct KindOf;
template <>
struct KindOf<OptString> {
    static constexpr Kind value = Kind::TextOrNull;
};
template <>
struct KindOf<std::string> {
    static constexpr Kind value = Kind::Text;
};
template <>
struct KindOf<int32_t> {
    static constexpr Kind value = Kind::Integer;
};
template <>
struct KindOf<int64_t> {
    static constexpr Kind value = Kind::Integer;
};
template <>
struct KindOf<bool> {
    static constexpr Kind value = Kind::Flag;
};
template <>
struct KindOf<float> {
    [[maybe_unused]] static constexpr Kind value = Kind::Number;
};
template <>
struct KindOf<double> {
    static constexpr Kind value = Kind::Number;
};
template <>
struct KindOf<std::vector<std::string>> {
    [[maybe_unused]] static constexpr Kind value = Kind::List;
};
template <>
struct KindOf<std::optional<ConfigValues>> {
    [[maybe_unused]] static constexpr Kind value = Kind::ObjectOrNull;
};
template <>
struct KindOf<NestedRecord> {
    static constexpr Kind value = Kind::Object;
};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Text:
            return "a text";
        case Kind::TextOrNull:
            return "a text or null";
        case Kind::Integer:
            return "a whole number";
        case Kind::Number:
            return "a number";
        case Kind::Flag:
            return "true or false";
        case Kind::Object:
            return "an object";
        case Kind::ObjectOrNull:
            return "an object or null";
        case Kind::List:
            return "a list";
    }
    return "a value";
}

const char* ValueName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::boolean:
            return "a flag";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "a whole number";
        case Json::value_t::number_float:
            return "a fraction";
        default:
            return "a value of another kind";
    }
}

bool IsKind(const Json& value, Kind kind) {
    switch (kind) {
        case Kind::Text:
            return value.is_string();
        case Kind::TextOrNull:
            return value.is_string() || value.is_null();
        case Kind::Integer:
            return value.is_number_integer();
        case Kind::Number:
            return value.is_number();
        case Kind::Flag:
            return value.is_boolean();
        case Kind::Object:
            return value.is_object();
        case Kind::ObjectOrNull:
            return value.is_object() || value.is_null();
        case Kind::List:
            return value.is_array();
    }
    return false;
}

Json SampleValue(Kind kind) {
    switch (kind) {
        case Kind::Text:
        case Kind::TextOrNull:
            return "sample";
        case Kind::Integer:
            return 0;
        case Kind::Number:
            return 0.0;
        case Kind::Flag:
            return false;
        case Kind::Object:
        case Kind::ObjectOrNull:
            return Json::object();
        case Kind::List:
            return Json::array();
    }
    return nullptr;
}

// [SECTION] Records

struct Member {
    std::string_view key;
    Kind kind;
};
using Record = std::vector<Member>;

#define VESK_CONTRACT_MEMBER(key, field, type) Member{key, KindOf<type>::value},

// Records whose senders do not share them through the wire target yet, in the wire's
// X(key, member, type) form: a table moved there replaces its row here as it is.
#define CROSS_PROMOTION_FIELDS(X)           \
    X("idfa", UserAdvertisingId, OptString) \
    X("bundle_id", BundleId, OptString)     \
    X("locale", Locale, OptString)          \
    X("os", OperatingSystem, OptString)     \
    X("app_version", AppVersion, OptString) \
    X("sdk_version", SdkVersion, OptString) \
    X("device_id", DeviceId, OptString)     \
    X("version", Version, OptString)        \
    X("tarn_id", TarnId, OptString)
#define LTV_PREDICTION_FIELDS(X)        \
    X("user_id", UserId, OptString)     \
    X("bundle_id", BundleId, OptString) \
    X("conversion_type", ConversionType, int32_t)
#define D0_RANGE_FIELDS(X)              \
    X("user_id", UserId, OptString)     \
    X("bundle_id", BundleId, OptString) \
    X("revenue_sum", RevenueSum, double)
// One analytics event, as its push carries it: the common members every event writes.
#define ANALYTICS_EVENT_FIELDS(X)                            \
    X("event_id", Id, std::string)                           \
    X("event_timestamp", Time, int64_t)                      \
    X("event_type", EventType, std::string)                  \
    X("user_id", UserId, OptString)                          \
    X("first_event_timestamp", FirstEventTimestamp, int64_t) \
    X("device", Device, NestedRecord)                        \
    X("location", Location, NestedRecord)                    \
    X("app_info", App, NestedRecord)                         \
    X("platform", Platform, std::string)                     \
    X("attribution", Attribution, NestedRecord)              \
    X("event_data", EventData, NestedRecord)                 \
    X("user_properties", UserProperties, NestedRecord)

// Per endpoint name, the record its requests carry; endpoints without one here carry none that
// is described (their bodies are not checked).
const std::map<std::string_view, Record>& Records() {
    static const std::map<std::string_view, Record> records{
        {"GDPRGetConsent", {VESK_GET_CONSENT_REQUEST_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"GDPRSetConsent", {VESK_SET_CONSENT_REQUEST_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"GetGameConfig", {VESK_CONFIG_REQUEST_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"Analytics", {ANALYTICS_EVENT_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"CrossPromo", {CROSS_PROMOTION_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"Stepback", {VESK_GET_STEPBACK_REQUEST_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"LtvRange", {LTV_PREDICTION_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"D0Range", {D0_RANGE_FIELDS(VESK_CONTRACT_MEMBER)}},
        {"Ga", {VESK_GA_REQUEST_FIELDS(VESK_CONTRACT_MEMBER)}},
    };
    return records;
}

const Record* RecordOf(std::string_view endpoint) {
    const auto& records = Records();
    const auto it = records.find(endpoint);
    return it == records.end() ? nullptr : &it->second;
}

const vesk::Endpoint* TableRow(std::string_view endpoint) {
    for (const vesk::Endpoint& e : vesk::kEndpoints)
        if (e.name == endpoint && e.service != vesk::Service::None) return &e;
    return nullptr;
}

// [SECTION] Headers

std::string MediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

// Outside text inside a reason: bounded, one line.
std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 60;
    std::string out(text.substr(0, kShown));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + out + (text.size() > kShown ? "...\"" : "\"");
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) return words;
        start = space + 1;
    }
}

// The runner's agent: "{bundle} {version} Android {game id}".
std::optional<std::string> AgentProblem(const std::string& agent, std::string_view gameId) {
    const std::vector<std::string> words = SplitWords(agent);
    const std::string shown = "X-Vesk-Agent " + Quoted(agent);
    if (words.size() < 4) return shown + " is not \"BUNDLE VERSION Android GAMEID\"";
    if (words[0].empty()) return shown + " has no package identifier";
    if (words[1].empty()) return shown + " has no application version";
    if (words[2] != "Android") return shown + " names the platform " + Quoted(words[2]) + ", not \"Android\"";
    std::string game = words[3];
    for (size_t i = 4; i < words.size(); ++i) game += " " + words[i];
    if (game.empty()) return shown + " has no game id";
    if (!gameId.empty() && game != gameId)
        return shown + " names the game " + Quoted(game) + ", not " + Quoted(gameId);
    return std::nullopt;
}

}  // namespace

// [SECTION] Checks

std::string_view ContractModeName(ContractMode mode) {
    return mode == ContractMode::Strict ? "strict" : "lenient";
}

std::optional<ContractMode> ContractModeByName(std::string_view name) {
    if (name == "strict") return ContractMode::Strict;
    if (name == "lenient") return ContractMode::Lenient;
    return std::nullopt;
}

std::vector<std::string> CheckTransport(std::string_view endpoint, const RequestShape& shape,
                                        std::string_view gameId) {
    std::vector<std::string> out;
    const std::string name(endpoint);
    const bool getOrPost = shape.method == "GET" || shape.method == "POST";
    // Not the publisher's: the remote-config client fetches with a plain GET, or posts a record.
    if (endpoint == kRemoteConfigEndpoint) {
        if (!getOrPost) out.push_back(name + " takes GET or POST, not " + shape.method);
        return out;
    }
    const vesk::Endpoint* row = TableRow(endpoint);
    if (!row) return out;
    const bool form = row->worker == vesk::Worker::Form;
    // The form worker always posts; the raw one posts whenever a record goes out.
    const bool postOnly = form || RecordOf(endpoint) != nullptr;
    if (postOnly && shape.method != "POST") {
        out.push_back(name + " is sent with POST, not " + shape.method);
    } else if (!getOrPost) {
        out.push_back(name + " takes GET or POST, not " + shape.method);
    }

    const std::string media = MediaType(shape.contentType);
    if (form) {
        if (!shape.form) {
            out.push_back(name + " is sent as a multipart form with the field \"data\", not as " +
                          (media.empty() ? std::string("a body without a content type") : Quoted(media)));
        } else {
            for (const std::string& field : shape.formFields)
                if (field != "data")
                    out.push_back("the form has a field " + Quoted(field) + " besides \"data\"");
            if (std::count(shape.formFields.begin(), shape.formFields.end(), "data") > 1)
                out.push_back("the form has the field \"data\" more than once");
        }
    } else if (shape.form) {
        out.push_back(name + " is sent as a text/plain body, not as a multipart form");
    } else if (shape.method == "GET") {
        if (shape.hasBody) out.push_back("a GET of " + name + " carries a body");
    } else if (media != "text/plain") {
        out.push_back(name + " is sent as a text/plain body, not as " +
                      (media.empty() ? std::string("a body without a content type") : Quoted(media)));
    }

    if (!shape.agent) {
        out.push_back("no X-Vesk-Agent header (the SDK's runner sends \"BUNDLE VERSION Android GAMEID\")");
    } else if (const std::optional<std::string> problem = AgentProblem(*shape.agent, gameId)) {
        out.push_back(*problem);
    }
    return out;
}

std::vector<std::string> CheckRecord(std::string_view endpoint, const nlohmann::ordered_json& record) {
    std::vector<std::string> out;
    const Record* members = RecordOf(endpoint);
    if (!members) return out;
    const std::string name(endpoint);
    if (record.is_null()) {
        out.push_back(name + " carries a record, and this request has none");
        return out;
    }
    if (!record.is_object()) {
        out.push_back("the " + name + " record is " + ValueName(record) + ", not an object");
        return out;
    }
    // A record of a million stray keys gets a short list, not a million reasons.
    constexpr size_t kListed = 20;
    size_t unlisted = 0;
    auto add = [&](std::string reason) {
        if (out.size() < kListed) {
            out.push_back(std::move(reason));
        } else {
            ++unlisted;
        }
    };
    for (const Member& member : *members) {
        const auto it = record.find(std::string(member.key));
        if (it == record.end()) {
            add("missing key \"" + std::string(member.key) + "\"");
        } else if (!IsKind(*it, member.kind)) {
            add("\"" + std::string(member.key) + "\" is " + ValueName(*it) + ", not " +
                KindName(member.kind));
        }
    }
    for (const auto& [key, value] : record.items()) {
        const bool known = std::any_of(members->begin(), members->end(),
                                       [&key = key](const Member& m) { return m.key == key; });
        if (!known) add("unknown key " + Quoted(key));
    }
    if (unlisted > 0) out.push_back(std::to_string(unlisted) + " more problems with the record");
    return out;
}

nlohmann::ordered_json SampleRecord(std::string_view endpoint) {
    const Record* members = RecordOf(endpoint);
    if (!members) return nullptr;
    Json out = Json::object();
    for (const Member& member : *members) out[std::string(member.key)] = SampleValue(member.kind);
    return out;
}

nlohmann::ordered_json DescribeContract() {
    Json out = Json::object();
    auto describe = [](std::string_view endpoint, Json methods, Json worker, bool agent) {
        Json record = nullptr;
        if (const Record* members = RecordOf(endpoint)) {
            record = Json::object();
            for (const Member& m : *members) record[std::string(m.key)] = KindName(m.kind);
        }
        return Json{{"methods", std::move(methods)},
                    {"worker", std::move(worker)},
                    {"agent", agent},
                    {"record", std::move(record)},
                    {"sample", SampleRecord(endpoint)}};
    };
    for (const vesk::Endpoint& e : vesk::kEndpoints) {
        if (e.service == vesk::Service::None) continue;
        const bool form = e.worker == vesk::Worker::Form;
        const Json methods = form || RecordOf(e.name) ? Json::array({"POST"}) : Json::array({"GET", "POST"});
        out[std::string(e.name)] = describe(e.name, methods, form ? "form" : "raw", true);
    }
    out[std::string(kRemoteConfigEndpoint)] =
        describe(kRemoteConfigEndpoint, Json::array({"GET", "POST"}), nullptr, false);
    return out;
}

std::string SampleAgent(std::string_view gameId) {
    return "com.pinwood.sample 1.0 Android " + std::string(gameId.empty() ? "pinwood" : gameId);
}

std::string JoinViolations(const std::vector<std::string>& violations) {
    constexpr size_t kSpelledOut = 5;
    std::string out;
    for (size_t i = 0; i < violations.size() && i < kSpelledOut; ++i) {
        if (i > 0) out += "; ";
        out += violations[i];
    }
    if (violations.size() > kSpelledOut)
        out += "; and " + std::to_string(violations.size() - kSpelledOut) + " more";
    return out;
}

}  // namespace vesk::emulator
