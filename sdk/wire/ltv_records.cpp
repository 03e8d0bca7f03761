/*
 * Names prediction error codes, copies a prediction answer into an acknowledge item, and generates
 * the lifetime-value records' JSON conversions from the header's field lists. The conversions
 * follow those lists, but the name switch and the copy are written by hand, so a new error code or
 * answer field has to be added to them too.
 */
#include "sdk/wire/ltv_records.h"

namespace vesk {

std::string PredictionErrorCodeName(int32_t code) {
    // The enum has a fixed int32_t base, so casting an unlisted code is well defined; it matches
    // no case and falls through to the number: -1 gives "HttpError", 7 gives "7".
    switch (static_cast<PredictionErrorCode>(code)) {
        case PredictionErrorCode::HttpError:
            return "HttpError";
        case PredictionErrorCode::Success:
            return "Success";
        case PredictionErrorCode::UserDataMissing:
            return "UserDataMissing";
        case PredictionErrorCode::PredictionError:
            return "PredictionError";
        case PredictionErrorCode::InvalidTargetModel:
            return "InvalidTargetModel";
    }
    return std::to_string(code);
}

ConversionValueAcknowledgeItem ConversionValueAcknowledgeItem::FromResponse(
    const LTVPredictionResponse& response, const std::string& bundleId) {
    ConversionValueAcknowledgeItem item;
    item.Range = response.Range;
    item.Prediction = response.Prediction;
    item.Model = response.Model;
    item.ModelVersion = response.ModelVersion;
    item.ModelResponseTime = response.ModelResponseTime;
    item.PredictionTimestamp = response.PredictionTimestamp;
    item.ErrorCode = response.ErrorCode;
    item.ConversionValue = response.ConversionValue;
    item.ConversionType = response.ConversionType;
    item.ConversionValueBinaryFormat = response.ConversionValueBinaryFormat;
    item.ProcessedTimestamp = response.ProcessedTimestamp;
    item.UserId = response.UserId;
    item.RangeFormat = response.RangeFormat;
    // The answer has no bundle field, so the caller supplies it; ConsumeResult and
    // ConsumeTimestamp are not touched here.
    item.BundleId = bundleId;
    item.PredictionType = 0;
    return item;
}

VESK_REQUEST_JSON(LTVPredictionRequest, VESK_LTV_PREDICTION_REQUEST_FIELDS)
VESK_REQUEST_JSON(D0RangeRequest, VESK_D0_RANGE_REQUEST_FIELDS)
VESK_ANSWER_JSON(LTVPredictionResponse, VESK_LTV_PREDICTION_RESPONSE_FIELDS, "LTV prediction")
VESK_ANSWER_JSON(ConversionValueAcknowledgeItem, VESK_CONVERSION_VALUE_ACK_ITEM_FIELDS, "conversion value")
VESK_REQUEST_JSON(ConversionValueAcknowledgeRequest, VESK_CONVERSION_VALUE_ACK_REQUEST_FIELDS)
VESK_ANSWER_JSON(ConversionValueData, VESK_CONVERSION_VALUE_DATA_FIELDS, "conversion value data")

}  // namespace vesk
