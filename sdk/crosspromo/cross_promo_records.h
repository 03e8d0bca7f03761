#pragma once
// The cross-promotion service's records: the request for the list of games and one game of its
// answer (the answer is a JSON array of them, best first). The chosen game is stored in the same
// JSON form.

#include <string>
#include <vector>

#include "sdk/wire/record_json.h"

namespace vesk {

#define VESK_CROSS_PROMOTION_REQUEST_FIELDS(X) \
    X("idfa", UserAdvertisingId, std::string)  \
    X("bundle_id", BundleId, std::string)      \
    X("locale", Locale, std::string)           \
    X("os", OperatingSystem, std::string)      \
    X("app_version", AppVersion, std::string)  \
    X("sdk_version", SdkVersion, std::string)  \
    X("device_id", DeviceId, std::string)      \
    X("version", Version, std::string)         \
    X("tarn_id", TarnId, std::string)

struct GetCrossPromotionRequest {
    VESK_CROSS_PROMOTION_REQUEST_FIELDS(VESK_RECORD_MEMBER)
};
void to_json(Json& j, const GetCrossPromotionRequest& r);
void from_json(const Json& j, GetCrossPromotionRequest& r);

#define VESK_CROSS_PROMOTION_RESPONSE_FIELDS(X)          \
    X("android_bundle_id", AndroidBundleId, std::string) \
    X("app_store_id", AppStoreId, std::string)           \
    X("button_text", ButtonText, std::string)            \
    X("format", Format, int32_t)                         \
    X("text", Text, std::string)                         \
    X("url", Url, std::string)                           \
    X("impression_url", ImpressionUrl, std::string)      \
    X("click_url", ClickUrl, std::string)                \
    X("game_id", GameId, std::string)                    \
    X("game_name", GameName, std::string)                \
    X("creative", Creative, std::string)

struct GetCrossPromotionResponse {
    VESK_CROSS_PROMOTION_RESPONSE_FIELDS(VESK_RECORD_MEMBER)

    /// The record as the logs show it.
    std::string ToString() const;
};
void to_json(Json& j, const GetCrossPromotionResponse& r);
void from_json(const Json& j, GetCrossPromotionResponse& r);

using CrossPromotionList = std::vector<GetCrossPromotionResponse>;

}  // namespace vesk
