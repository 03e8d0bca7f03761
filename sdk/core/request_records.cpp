/*
 * Turns the request and answer records to and from JSON, and gives the text names of the error and
 * method enums. Conversions to JSON pass optional strings through json::Str, and those from JSON
 * fetch them through json::ReadStr, so both directions share one rule for unset values. The two
 * answer readers demand an object and throw otherwise, which the request runner reports as an
 * error of its own.
 */
#include "sdk/core/request_records.h"

namespace vesk {

const char* SDKErrorName(SDKError error) {
    switch (error) {
        case SDKError::EncryptionError:
            return "EncryptionError";
        case SDKError::DecryptionError:
            return "DecryptionError";
        case SDKError::InvalidRequestURL:
            return "InvalidRequestURL";
        case SDKError::JSONSerializationError:
            return "JSONSerializationError";
        case SDKError::JSONNoDataError:
            return "JSONNoDataError";
        case SDKError::Exception:
            return "Exception";
        case SDKError::RequestError:
            return "RequestError";
    }
    // Reached by an integer outside the enum, such as 7 cast to SDKError. The switch has no
    // default, so a compiler can warn when a new enumerator lacks a name.
    return "Unknown";
}

const char* HttpMethodName(HttpMethod method) {
    return method == HttpMethod::Get ? "Get" : "Post";
}

namespace json {
Json Str(const OptString& s) {
    return s ? Json(*s) : Json(nullptr);
}

OptString ReadStr(const Json& j, const char* key) {
    // On a non-object, find gives end(), so the field reads as absent rather than throwing.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();  // throws for a non-string, as a strict reader must
}
}  // namespace json

void to_json(Json& j, const HttpError& e) {
    j = Json{{"StatusCode", e.StatusCode}, {"Message", e.Message}};
}

void to_json(Json& j, const ConfigRequest& r) {
    j = Json::object();
    j["advertising_id"] = json::Str(r.AdvertisingId);
    j["app_bundle_id"] = json::Str(r.BundleId);
    j["os"] = json::Str(r.Os);
    j["build_number"] = json::Str(r.BuildNumber);
    j["app_bundle_version"] = json::Str(r.BundleVersion);
    j["sdk_version"] = json::Str(r.SdkVersion);
    j["device_id"] = json::Str(r.DeviceId);
    j["game_id"] = json::Str(r.GameId);
    j["user_id"] = json::Str(r.UserId);
}

void from_json(const Json& j, ConfigRequest& r) {
    r.AdvertisingId = json::ReadStr(j, "advertising_id");
    r.BundleId = json::ReadStr(j, "app_bundle_id");
    r.Os = json::ReadStr(j, "os");
    r.BuildNumber = json::ReadStr(j, "build_number");
    r.BundleVersion = json::ReadStr(j, "app_bundle_version");
    r.SdkVersion = json::ReadStr(j, "sdk_version");
    r.DeviceId = json::ReadStr(j, "device_id");
    r.GameId = json::ReadStr(j, "game_id");
    r.UserId = json::ReadStr(j, "user_id");
}

void to_json(Json& j, const ConfigResponse& r) {
    j = Json::object();
    if (r.Data) {
        Json data = Json::object();
        // An empty map gives {} here, while an absent one gives null, so the two stay distinct on
        // a round trip.
        for (const auto& [k, v] : *r.Data) data[k] = v;
        j["data"] = std::move(data);
    } else {
        j["data"] = nullptr;
    }
}

void from_json(const Json& j, ConfigResponse& r) {
    if (!j.is_object()) throw std::invalid_argument("configuration answer is not a JSON object");
    // Clears what an earlier read left, so an answer without "data" can't show old values.
    r.Data.reset();
    auto it = j.find("data");
    if (it == j.end() || it->is_null()) return;
    if (!it->is_object()) throw std::invalid_argument("configuration \"data\" is not an object");
    // Filled aside and moved in at the end: a bad value halfway throws with r.Data still absent,
    // never half full.
    std::map<std::string, std::string> data;
    for (auto e = it->begin(); e != it->end(); ++e) {
        // Values are text; numbers and flags a service writes bare are read as their JSON text.
        const Json& v = e.value();
        // A string is taken without its JSON quotes. A bare 30 becomes "30" and true becomes
        // "true"; null keeps its key with an empty text, and a nested object or array throws.
        if (v.is_string())
            data[e.key()] = v.get<std::string>();
        else if (v.is_number() || v.is_boolean())
            data[e.key()] = v.dump();
        else if (v.is_null())
            data[e.key()] = "";
        else
            throw std::invalid_argument("configuration value of " + e.key() + " is not text");
    }
    r.Data = std::move(data);
}

void to_json(Json& j, const GARequest& r) {
    j = Json::object();
    j["idfv"] = json::Str(r.Idfv);
    j["bundle_id"] = json::Str(r.BundleId);
    j["fot"] = json::Str(r.Fot);
    j["a"] = json::Str(r.AdvertisingId);
    j["os"] = json::Str(r.Os);
}

void from_json(const Json& j, GARequest& r) {
    r.Idfv = json::ReadStr(j, "idfv");
    r.BundleId = json::ReadStr(j, "bundle_id");
    r.Fot = json::ReadStr(j, "fot");
    r.AdvertisingId = json::ReadStr(j, "a");
    r.Os = json::ReadStr(j, "os");
}

void to_json(Json& j, const GAResponse& r) {
    j = Json{{"t", json::Str(r.Timestamp)}};
}

void from_json(const Json& j, GAResponse& r) {
    // Without this check an array or a bare number would pass as an answer with no timestamp.
    if (!j.is_object()) throw std::invalid_argument("GA answer is not a JSON object");
    r.Timestamp = json::ReadStr(j, "t");
}

}  // namespace vesk
