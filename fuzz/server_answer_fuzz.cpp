// Every answer record of the request table as the request runner meets it: the service's text is
// decrypted under the payload key, then parsed into the request type's record. A failure anywhere
// is an exception the runner turns into its error callback; nothing else may escape, and a record
// that was read writes out as text that reads back to the same record.
//
// Inputs: the first byte picks the request type and whether the rest is the service's text as sent
// (a Base64 payload) or the plain record, which is encrypted first as the service would.
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "fuzz/fuzz_support.h"
#include "sdk/analytics/analytics_server_http.h"
#include "sdk/core/request_runner.h"
#include "sdk/crosspromo/cross_promo_records.h"
#include "sdk/crypto/crpyto.h"
#include "sdk/wire/consent_records.h"
#include "sdk/wire/ltv_records.h"
#include "sdk/wire/request_records.h"
#include "sdk/wire/stepback_records.h"

using namespace vesk;
using pinwood_fuzz::AnswerForm;
using pinwood_fuzz::AnswerKind;

namespace {

// As the runner decrypts: empty for a payload that fails its checks, an exception for a text that
// is not Base64 at all.
std::string Decrypt(std::string_view payload, const std::string& key) {
    if (payload.empty()) return {};
    const CryptoResult r = Crpyto::TryDecrypt(payload, key);
    if (r.error == CryptoError::InvalidBase64) throw std::runtime_error("The answer is not Base64 text");
    return r.text;
}

// Parses the decrypted text as the runner does; a record read once writes and reads back the same.
template <class X>
void Deliver(const std::string& decrypted) {
    X answer;
    try {
        answer = detail::ParseAnswer<X>(decrypted);
    } catch (const std::exception&) {
        return;  // the runner's error(Exception)
    }
    const std::string written = Json(answer).dump();
    const X again = Json::parse(written).get<X>();
    PINWOOD_FUZZ_CHECK(Json(again).dump() == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetStderrEnabled(false);
    Crpyto::SetLogSink([](CryptoLogKind, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    const std::string key = pinwood_fuzz::FuzzPayloadKey();
    const auto form = static_cast<AnswerForm>(in.choice / static_cast<unsigned>(AnswerKind::kCount) %
                                              static_cast<unsigned>(AnswerForm::kCount));
    std::string payload(in.text);
    if (form == AnswerForm::Plain) {
        if (in.text.empty()) return 0;
        payload = Crpyto::TryEncrypt(in.text, key).text;
        PINWOOD_FUZZ_CHECK(!payload.empty());
    }
    std::string decrypted;
    try {
        decrypted = Decrypt(payload, key);
    } catch (const std::runtime_error&) {
        return 0;  // the runner's error(Exception)
    }
    if (decrypted.empty()) return 0;  // the runner's error(DecryptionError)
    if (form == AnswerForm::Plain) PINWOOD_FUZZ_CHECK(decrypted == in.text);

    switch (in.Kind<AnswerKind>()) {
        case AnswerKind::GetConsent:
            Deliver<GetConsentResponse>(decrypted);
            break;
        case AnswerKind::SetConsent:
            Deliver<SetConsentResponse>(decrypted);
            break;
        case AnswerKind::GameConfig:
            Deliver<ConfigResponse>(decrypted);
            break;
        case AnswerKind::Analytics:
            Deliver<analytics::PushBatchResponse>(decrypted);
            break;
        case AnswerKind::IdentityGeoLocation:
            Deliver<Json>(decrypted);
            break;
        case AnswerKind::CrossPromo:
            Deliver<CrossPromotionList>(decrypted);
            break;
        case AnswerKind::Stepback:
            Deliver<StepbackConfig>(decrypted);
            break;
        case AnswerKind::LtvRange:
        case AnswerKind::D0Range:
            Deliver<LTVPredictionResponse>(decrypted);
            break;
        case AnswerKind::Ga:
            Deliver<GAResponse>(decrypted);
            break;
        case AnswerKind::kCount:
            break;
    }
    return 0;
}
