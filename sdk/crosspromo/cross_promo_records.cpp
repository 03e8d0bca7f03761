/*
 * Generates the JSON conversions of the cross-promotion records from the header's field lists, and
 * formats an answer as one log line.
 */
#include "sdk/crosspromo/cross_promo_records.h"

#include "sdk/core/text.h"

namespace vesk {

VESK_REQUEST_JSON(GetCrossPromotionRequest, VESK_CROSS_PROMOTION_REQUEST_FIELDS)
VESK_ANSWER_JSON(GetCrossPromotionResponse, VESK_CROSS_PROMOTION_RESPONSE_FIELDS, "cross promotion")

std::string GetCrossPromotionResponse::ToString() const {
    // The vesk:: prefix is needed: inside the struct, the field Format hides the function.
    return vesk::Format(
        "GameName: {0} Url: {1} Text: {2} Format: {3} ImpUrl: {4} ClickUrl: {5} Game: {6} Text: {7} "
        "ButtonText: {8} Android Bundle: {9} Creative: {10}",
        GameName, Url, Text, Format, ImpressionUrl, ClickUrl, GameId, Text, ButtonText, AndroidBundleId,
        Creative);
}

}  // namespace vesk
