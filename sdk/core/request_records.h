#pragma once
// Records of the request runner: methods, why a request failed, and the two request records the
// SDK core sends itself (configuration, GA time). JSON keys are exactly as the services expect;
// every field is written, strings that were never set as null.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/object.h"  // engine::Json

namespace vesk {

using Json = engine::Json;

enum class HttpMethod : int32_t { Get = 0, Post = 1 };

/// Why a request failed; values travel as integers.
enum class SDKError : int32_t {
    EncryptionError = 0,         ///< the encrypted request body came out empty
    DecryptionError = 1,         ///< the decrypted response body came out empty
    InvalidRequestURL = 2,       ///< the request type has no URL, or the URL is empty
    JSONSerializationError = 3,  ///< serialising the request record threw
    JSONNoDataError = 4,         ///< the serialised request body is empty
    Exception = 5,               ///< decrypting or parsing the answer, or the success callback, threw
    RequestError = 6,            ///< transport failure or a status other than 200
};

const char* SDKErrorName(SDKError error);
const char* HttpMethodName(HttpMethod method);

struct HttpError {
    int32_t StatusCode = 0;  ///< the response's HTTP status; 0 when none arrived
    std::string Message;
};

struct RequestError {
    std::optional<HttpError> Error;  ///< absent for failures found before sending
    vesk::SDKError SDKError = vesk::SDKError::RequestError;
};

/// A request body that is already JSON text: sent as it is (an empty text is JSONNoDataError).
struct RawJson {
    std::string text;
};

/// The body of a request that sends none (GET).
struct NoData {};

using OptString = std::optional<std::string>;

struct ConfigRequest {
    OptString AdvertisingId;  ///< "advertising_id"
    OptString BundleId;       ///< "app_bundle_id"
    OptString Os;             ///< "os"
    OptString BuildNumber;    ///< "build_number"
    OptString BundleVersion;  ///< "app_bundle_version"
    OptString SdkVersion;     ///< "sdk_version"
    OptString DeviceId;       ///< "device_id"
    OptString GameId;         ///< "game_id"
    OptString UserId;         ///< "user_id"
};

struct ConfigResponse {
    /// "data": configuration values by key; absent when the answer carries none.
    std::optional<std::map<std::string, std::string>> Data;
};

struct GARequest {
    OptString Idfv;           ///< "idfv"
    OptString BundleId;       ///< "bundle_id"
    OptString Fot;            ///< "fot": Unix milliseconds in decimal
    OptString AdvertisingId;  ///< "a"
    OptString Os;             ///< "os"
};

struct GAResponse {
    OptString Timestamp;  ///< "t"
};

void to_json(Json& j, const HttpError& e);
void to_json(Json& j, const ConfigRequest& r);
void from_json(const Json& j, ConfigRequest& r);
void to_json(Json& j, const ConfigResponse& r);
void from_json(const Json& j, ConfigResponse& r);
void to_json(Json& j, const GARequest& r);
void from_json(const Json& j, GARequest& r);
void to_json(Json& j, const GAResponse& r);
void from_json(const Json& j, GAResponse& r);

namespace json {
/// Optional string to JSON: null when absent.
Json Str(const OptString& s);
/// A string member: absent or null reads as absent; anything but a string throws.
OptString ReadStr(const Json& j, const char* key);
}  // namespace json

}  // namespace vesk
