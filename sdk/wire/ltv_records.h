#pragma once
// The lifetime-value records: the prediction and day-0 range requests, the answer both share, the
// acknowledge item a consumed (or refused) answer becomes, and the persisted conversion-value
// state. The SDK's analytics layer sends and keeps them (sdk/analytics/ltv_prediction.h); the
// emulator answers with the same keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/wire/record_json.h"

namespace vesk {

/// What fires the conversion step.
enum class TriggerConfig : int32_t { LevelEvent = 0, InterstitialImpression = 1, Pause = 2 };
/// Which value the prediction service is asked for.
enum class ConversionTypeConfig : int32_t {
    None = 0,
    PredictionD30 = 1,
    PredictionD07 = 2,
    PredictionD03 = 3,
    ActualD0 = 4,
};
enum class PredictionErrorCode : int32_t {
    HttpError = -1,
    Success = 0,
    UserDataMissing = 1,
    PredictionError = 2,
    InvalidTargetModel = 3,
};
enum class ConsumeErrorCode : int32_t { NotConsumed = 0, Success = 1 };

/// "HttpError", "UserDataMissing", ...; a code outside the list as its number.
std::string PredictionErrorCodeName(int32_t code);

#define VESK_LTV_PREDICTION_REQUEST_FIELDS(X) \
    X("user_id", UserId, OptString)           \
    X("bundle_id", BundleId, OptString)       \
    X("conversion_type", ConversionType, int32_t)

struct LTVPredictionRequest {
    VESK_LTV_PREDICTION_REQUEST_FIELDS(VESK_RECORD_MEMBER)
};

#define VESK_D0_RANGE_REQUEST_FIELDS(X) \
    X("user_id", UserId, OptString)     \
    X("bundle_id", BundleId, OptString) \
    X("revenue_sum", RevenueSum, double)

struct D0RangeRequest {
    VESK_D0_RANGE_REQUEST_FIELDS(VESK_RECORD_MEMBER)
};

// The answer of both calls, in its key order.
#define VESK_LTV_PREDICTION_RESPONSE_FIELDS(X)                                  \
    X("ltv_range", Range, int32_t)                                              \
    X("ltv_prediction", Prediction, double)                                     \
    X("model", Model, OptString)                                                \
    X("model_version", ModelVersion, OptString)                                 \
    X("model_response_time", ModelResponseTime, OptString)                      \
    X("prediction_timestamp", PredictionTimestamp, OptString)                   \
    X("error_code", ErrorCode, int32_t)                                         \
    X("conversion_value", ConversionValue, int32_t)                             \
    X("conversion_type", ConversionType, int32_t)                               \
    X("conversion_value_binary_format", ConversionValueBinaryFormat, OptString) \
    X("range_format", RangeFormat, OptString)                                   \
    X("processed_timestamp", ProcessedTimestamp, OptString)                     \
    X("user_id", UserId, OptString)

struct LTVPredictionResponse {
    VESK_LTV_PREDICTION_RESPONSE_FIELDS(VESK_RECORD_MEMBER)
};

#define VESK_CONVERSION_VALUE_ACK_ITEM_FIELDS(X)                                \
    X("ltv_range", Range, int32_t)                                              \
    X("ltv_prediction", Prediction, double)                                     \
    X("model", Model, OptString)                                                \
    X("model_version", ModelVersion, OptString)                                 \
    X("model_response_time", ModelResponseTime, OptString)                      \
    X("prediction_timestamp", PredictionTimestamp, OptString)                   \
    X("error_code", ErrorCode, int32_t)                                         \
    X("conversion_value", ConversionValue, int32_t)                             \
    X("conversion_type", ConversionType, int32_t)                               \
    X("conversion_value_binary_format", ConversionValueBinaryFormat, OptString) \
    X("consume_result", ConsumeResult, int32_t)                                 \
    X("consume_timestamp", ConsumeTimestamp, OptString)                         \
    X("processed_timestamp", ProcessedTimestamp, OptString)                     \
    X("user_id", UserId, OptString)                                             \
    X("bundle_id", BundleId, OptString)                                         \
    X("range_format", RangeFormat, OptString)                                   \
    X("prediction_type", PredictionType, int32_t)

/// An answer as it was consumed or refused.
struct ConversionValueAcknowledgeItem {
    VESK_CONVERSION_VALUE_ACK_ITEM_FIELDS(VESK_RECORD_MEMBER)

    /// The answer's thirteen fields, `bundleId` as the bundle; the caller sets the consume result
    /// and time.
    static ConversionValueAcknowledgeItem FromResponse(const LTVPredictionResponse& response,
                                                       const std::string& bundleId);
};

/// The body of a conversion-value acknowledgement. The request type it belongs to has no address,
/// so nothing sends it.
#define VESK_CONVERSION_VALUE_ACK_REQUEST_FIELDS(X) \
    X("data", Data, std::vector<ConversionValueAcknowledgeItem>)

struct ConversionValueAcknowledgeRequest {
    VESK_CONVERSION_VALUE_ACK_REQUEST_FIELDS(VESK_RECORD_MEMBER)
};

// The persisted state; a new record is two empty lists, nothing consumed, false and 0.
#define VESK_CONVERSION_VALUE_DATA_FIELDS(X)                                                                \
    X("Predictions", Predictions, std::vector<LTVPredictionResponse>)                                       \
    X("D0Ranges", D0Ranges, std::vector<LTVPredictionResponse>)                                             \
    X("LatestConsumedConversionValue", LatestConsumedConversionValue, std::optional<LTVPredictionResponse>) \
    X("UsedPredictionInFirstHour", UsedPredictionInFirstHour, bool)                                         \
    X("RevenueSum", RevenueSum, double)

struct ConversionValueData {
    VESK_CONVERSION_VALUE_DATA_FIELDS(VESK_RECORD_MEMBER)
};

void to_json(Json& j, const LTVPredictionRequest& r);
void from_json(const Json& j, LTVPredictionRequest& r);
void to_json(Json& j, const D0RangeRequest& r);
void from_json(const Json& j, D0RangeRequest& r);
void to_json(Json& j, const LTVPredictionResponse& r);
void from_json(const Json& j, LTVPredictionResponse& r);
void to_json(Json& j, const ConversionValueAcknowledgeItem& r);
void from_json(const Json& j, ConversionValueAcknowledgeItem& r);
void to_json(Json& j, const ConversionValueAcknowledgeRequest& r);
void from_json(const Json& j, ConversionValueAcknowledgeRequest& r);
void to_json(Json& j, const ConversionValueData& r);
void from_json(const Json& j, ConversionValueData& r);

}  // namespace vesk
