/*
 * Generates the JSON conversions declared in the header from each record's field list, so key
 * names are edited there, not here.
 */
#include "sdk/wire/consent_records.h"

namespace vesk {

VESK_REQUEST_JSON(GetConsentRequest, VESK_GET_CONSENT_REQUEST_FIELDS)
VESK_REQUEST_JSON(SetConsentRequest, VESK_SET_CONSENT_REQUEST_FIELDS)
VESK_ANSWER_JSON(GDPRLocalization, VESK_GDPR_LOCALIZATION_FIELDS, "consent texts")
VESK_ANSWER_JSON(GetConsentResponse, VESK_GET_CONSENT_RESPONSE_FIELDS, "get-consent")
VESK_ANSWER_JSON(SetConsentResponse, VESK_SET_CONSENT_RESPONSE_FIELDS, "set-consent")

}  // namespace vesk
