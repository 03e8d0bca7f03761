#pragma once
// Records of the request runner: methods, why a request failed, and the two request records the
// SDK core sends itself (configuration, GA time), with their answers. JSON keys are exactly as the
// services expect, in the order of each record's table (sdk/wire/record_json.h says how a table
// reads and writes).

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/wire/record_json.h"

namespace vesk {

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

// key, member, type.
#define VESK_HTTP_ERROR_FIELDS(X)                                                              \
    X("StatusCode", StatusCode, int32_t) /* the response's HTTP status; 0 when none arrived */ \
    X("Message", Message, std::string)

struct HttpError {
    VESK_HTTP_ERROR_FIELDS(VESK_RECORD_MEMBER)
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

#define VESK_CONFIG_REQUEST_FIELDS(X)                 \
    X("advertising_id", AdvertisingId, OptString)     \
    X("app_bundle_id", BundleId, OptString)           \
    X("os", Os, OptString)                            \
    X("build_number", BuildNumber, OptString)         \
    X("app_bundle_version", BundleVersion, OptString) \
    X("sdk_version", SdkVersion, OptString)           \
    X("device_id", DeviceId, OptString)               \
    X("game_id", GameId, OptString)                   \
    X("user_id", UserId, OptString)

struct ConfigRequest {
    VESK_CONFIG_REQUEST_FIELDS(VESK_RECORD_MEMBER)
};

#define VESK_CONFIG_RESPONSE_FIELDS(X) \
    X("data", Data, std::optional<ConfigValues>) /* absent when the answer carries none */

struct ConfigResponse {
    VESK_CONFIG_RESPONSE_FIELDS(VESK_RECORD_MEMBER)
};

#define VESK_GA_REQUEST_FIELDS(X)                               \
    X("idfv", Idfv, OptString)                                  \
    X("bundle_id", BundleId, OptString)                         \
    X("fot", Fot, OptString) /* Unix milliseconds in decimal */ \
    X("a", AdvertisingId, OptString)                            \
    X("os", Os, OptString)

struct GARequest {
    VESK_GA_REQUEST_FIELDS(VESK_RECORD_MEMBER)
};

#define VESK_GA_RESPONSE_FIELDS(X) X("t", Timestamp, OptString)

struct GAResponse {
    VESK_GA_RESPONSE_FIELDS(VESK_RECORD_MEMBER)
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

}  // namespace vesk
