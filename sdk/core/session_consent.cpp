/*
 * Keeps the consent outcome in one function-local static; Current hands out a reference to it, so
 * later Set and Clear calls show through.
 */
#include "sdk/core/session_consent.h"

namespace vesk {

namespace {
std::optional<SessionConsentResult>& Stored() {
    static std::optional<SessionConsentResult> result;
    return result;
}
}  // namespace

const std::optional<SessionConsentResult>& SessionConsent::Current() {
    return Stored();
}

void SessionConsent::Set(const SessionConsentResult& result) {
    Stored() = result;
}

void SessionConsent::Clear() {
    Stored().reset();
}

}  // namespace vesk
