#pragma once
// The consent service's records: the two requests (get: does this user have to be asked; set: the
// user's ads choice), their answers, and the consent screens' texts that the get answer carries in
// the user's language. The consent flow (sdk/consent) sends them; the texts are also what it keeps
// under "Vesk.GDPR" for the screens, written back with the same keys.

#include "sdk/wire/record_json.h"

namespace vesk {

// What every consent request carries, in this order.
#define VESK_CONSENT_BASE_REQUEST_FIELDS(X)                                  \
    X("idfa", UserAdvertisingId, OptString) /* the advertising identifier */ \
    X("bundle_id", BundleId, OptString)                                      \
    X("locale", Locale, OptString) /* the device's country code */           \
    X("os", OperatingSystem, OptString)                                      \
    X("app_version", AppVersion, OptString)                                  \
    X("sdk_version", SdkVersion, OptString)                                  \
    X("device_id", DeviceId, OptString)                                      \
    X("gdpr_version", GDPRVersion, OptString)                                \
    X("tarn_id", TarnId, OptString) /* the game's id at the publisher */

#define VESK_GET_CONSENT_REQUEST_FIELDS(X) VESK_CONSENT_BASE_REQUEST_FIELDS(X)
#define VESK_SET_CONSENT_REQUEST_FIELDS(X) \
    VESK_CONSENT_BASE_REQUEST_FIELDS(X) X("ac", AdsConsent, bool) /* the user's ads choice */

struct BaseRequest {
    VESK_CONSENT_BASE_REQUEST_FIELDS(VESK_RECORD_MEMBER)
};

struct GetConsentRequest : BaseRequest {};

struct SetConsentRequest : BaseRequest {
    bool AdsConsent = false;
};

// The consent screens' texts: 49 strings, keys = member names, in this order.
#define VESK_GDPR_LOCALIZATION_FIELDS(X)                                       \
    X("lang", lang, OptString)                                                 \
    X("initial_text_title", initial_text_title, OptString)                     \
    X("initial_text_desc", initial_text_desc, OptString)                       \
    X("initial_text_information", initial_text_information, OptString)         \
    X("initial_text_privacy_policy", initial_text_privacy_policy, OptString)   \
    X("initial_text_ads_consent", initial_text_ads_consent, OptString)         \
    X("initial_text_analytics", initial_text_analytics, OptString)             \
    X("initial_text_accept_button", initial_text_accept_button, OptString)     \
    X("initial_text_tell_more", initial_text_tell_more, OptString)             \
    X("learn_more_title", learn_more_title, OptString)                         \
    X("learn_more_desc", learn_more_desc, OptString)                           \
    X("learn_more_row_2", learn_more_row_2, OptString)                         \
    X("learn_more_row_1", learn_more_row_1, OptString)                         \
    X("learn_more_row_3", learn_more_row_3, OptString)                         \
    X("learn_more_desc_2", learn_more_desc_2, OptString)                       \
    X("learn_more_accept_button", learn_more_accept_button, OptString)         \
    X("learn_more_privacy_settings", learn_more_privacy_settings, OptString)   \
    X("partners_title", partners_title, OptString)                             \
    X("partners_desc", partners_desc, OptString)                               \
    X("warning_title", warning_title, OptString)                               \
    X("warning_desc", warning_desc, OptString)                                 \
    X("warning_accept_button", warning_accept_button, OptString)               \
    X("warning_confirm", warning_confirm, OptString)                           \
    X("warning_result_title", warning_result_title, OptString)                 \
    X("warning_result_desc", warning_result_desc, OptString)                   \
    X("warning_result_accept_button", warning_result_accept_button, OptString) \
    X("warning_result_confirm", warning_result_confirm, OptString)             \
    X("privacy_title", privacy_title, OptString)                               \
    X("privacy_desc_off", privacy_desc_off, OptString)                         \
    X("privacy_desc", privacy_desc, OptString)                                 \
    X("privacy_desc_2", privacy_desc_2, OptString)                             \
    X("privacy_desc_button", privacy_desc_button, OptString)                   \
    X("privacy_button_first_phase", privacy_button_first_phase, OptString)     \
    X("privacy_button_second_phase", privacy_button_second_phase, OptString)   \
    X("privacy_row_1", privacy_row_1, OptString)                               \
    X("privacy_row_2", privacy_row_2, OptString)                               \
    X("access_modify_data", access_modify_data, OptString)                     \
    X("delete_my_data", delete_my_data, OptString)                             \
    X("am_idfa_label", am_idfa_label, OptString)                               \
    X("am_message_label", am_message_label, OptString)                         \
    X("am_email_label", am_email_label, OptString)                             \
    X("am_name_label", am_name_label, OptString)                               \
    X("am_save_btn", am_save_btn, OptString)                                   \
    X("am_back_btn", am_back_btn, OptString)                                   \
    X("am_title", am_title, OptString)                                         \
    X("am_desc", am_desc, OptString)                                           \
    X("delete_title", delete_title, OptString)                                 \
    X("delete_desc", delete_desc, OptString)                                   \
    X("banner_desc", banner_desc, OptString)

struct GDPRLocalization {
    VESK_GDPR_LOCALIZATION_FIELDS(VESK_RECORD_MEMBER)
};

#define VESK_GET_CONSENT_RESPONSE_FIELDS(X)                                              \
    X("needs_consent", NeedsConsent, bool)           /* the user must be asked */        \
    X("has_consent", HasConsent, bool)               /* a choice is already on record */ \
    X("ads_consent", AdsConsent, bool)               /* the recorded ads choice */       \
    X("text", Text, std::optional<GDPRLocalization>) /* absent: no texts sent */

struct GetConsentResponse {
    VESK_GET_CONSENT_RESPONSE_FIELDS(VESK_RECORD_MEMBER)
};

#define VESK_SET_CONSENT_RESPONSE_FIELDS(X) X("acknowledged", Acknowledged, bool)

struct SetConsentResponse {
    VESK_SET_CONSENT_RESPONSE_FIELDS(VESK_RECORD_MEMBER)
};

void to_json(Json& j, const GetConsentRequest& r);
void from_json(const Json& j, GetConsentRequest& r);
void to_json(Json& j, const SetConsentRequest& r);
void from_json(const Json& j, SetConsentRequest& r);
/// Reading follows the answer rule: an object, absent or null members stay absent.
void to_json(Json& j, const GDPRLocalization& r);
void from_json(const Json& j, GDPRLocalization& r);
void to_json(Json& j, const GetConsentResponse& r);
void from_json(const Json& j, GetConsentResponse& r);
void to_json(Json& j, const SetConsentResponse& r);
void from_json(const Json& j, SetConsentResponse& r);

}  // namespace vesk
